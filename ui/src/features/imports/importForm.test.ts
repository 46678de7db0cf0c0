import { describe, expect, it } from "vitest";
import { importLabel, missingFields, movedFields, problemCsv, resultSentence, setColumn, sourceAfterPreview } from "./importForm";

describe("stock-list wizard rules", () => {
  it("gives a column to one field at a time and lists what is still needed", () => {
    let map = setColumn([], "name", 0);
    map = setColumn(map, "qty", 3);
    expect(missingFields(map, false)).toEqual([]);
    map = setColumn(map, "manufacturer", 0);
    expect(missingFields(map, false)).toEqual(["Medicine name"]);
    expect(missingFields(map, true)).toEqual(["Medicine name", "Batch number", "Expiry", "MRP per pack"]);
    expect(setColumn(map, "qty", null).some((m) => m.field === "qty")).toBe(false);
  });

  it("names the fields moved off their column by anything but the user's own pick", () => {
    const map = setColumn(setColumn([], "name", 0), "batch", 5);
    // Expiry takes the batch column: batch's select was changed by the page, not by a pick.
    expect(movedFields(map, setColumn(map, "expiry", 5), "expiry")).toEqual(["batch"]);
    expect(movedFields(map, setColumn(map, "expiry", 2), "expiry")).toEqual([]);
    // A new reading of the file changes every field whose column differs.
    expect(movedFields(map, [{ field: "name", column: 0 }, { field: "qty", column: 3 }], null)).toEqual(["batch", "qty"]);
  });

  it("writes every issue quoted, CR LF between lines and none after the last", () => {
    const csv = problemCsv([
      { line: 4, level: "error", name: 'Dolo "650"', message: "No MRP" },
      { line: 9, level: "skipped", name: "=HYPERLINK(1)", message: "Total line" },
    ]);
    expect(csv).toBe(
      'Line,Status,Medicine,Problem\r\n"4","Needs fixing","Dolo ""650""","No MRP"\r\n"9","Left out","=HYPERLINK(1)","Total line"',
    );
  });

  it("words the counts", () => {
    expect(resultSentence({ import_id: "", new_medicines: 1, batches: 0, units: 0, left_out: 0 })).toBe("1 new medicine.");
    expect(resultSentence({ import_id: "", new_medicines: 48, batches: 1, units: 9, left_out: 2 })).toBe(
      "48 new medicines and 1 batch of stock. 2 lines were left out — fix them in the file and import it again; what's already in is skipped.",
    );
    const plan = { new_medicines: 0, batches: 0 };
    expect(importLabel(plan)).toBeNull();
    expect(importLabel({ ...plan, new_medicines: 2, batches: 1 })).toBe("Import 2 medicines and 1 batch");
  });
});

describe("the source a new preview starts with", () => {
  it.each([
    ["a layout remembered with its source", "Busy", "Marg", "Busy"],
    ["nothing remembered, after an earlier file's source", null, "Marg", ""],
    ["a layout remembered without a source", "a previous import", "Marg", "Marg"],
  ])("%s", (_, remembered, typed, expected) => {
    expect(sourceAfterPreview(remembered, typed)).toBe(expected);
  });
});
