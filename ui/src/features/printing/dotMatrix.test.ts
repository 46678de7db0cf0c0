import { describe, expect, it } from "vitest";
import { dotMatrixCopies, dotMatrixLines, dotMatrixQty, fitNumber } from "./dotMatrix";
import { billPrint, printLine } from "./testPayload";

const centred = (s: string) => " ".repeat(Math.floor((80 - s.length) / 2)) + s;

describe("the dot-matrix text bill", () => {
  it("keeps every line within 80 columns and the heading exactly 80", () => {
    const lines = dotMatrixLines(billPrint());
    expect(lines.every((l) => l.length <= 80)).toBe(true);
    const heading = lines.find((l) => l.includes("Medicine"))!;
    expect(heading).toHaveLength(80);
    expect(lines[0]!.trim()).toBe("SREE MEDICALS");
    expect(lines).toContain(centred("DL 20B: KL-20B  21B: KL-21B"));
  });

  it.each([
    ["a fitting name", "Dolo 650 Tablet", "none", 1],
    ["a long scheduled name goes on", "Azithromycin 500 Tablet", "h", 2],
  ] as const)("%s", (_case, name, schedule, rows) => {
    const lines = dotMatrixLines(billPrint({}, {}, [printLine({ name, schedule })]));
    const at = lines.findIndex((l) => l.startsWith("  1 "));
    expect(lines[at]!.slice(4, 26)).toBe(`${name}${schedule === "h" ? " [H]" : ""}`.slice(0, 22).padEnd(22));
    if (rows === 2) expect(lines[at + 1]).toBe("    t [H]");
    else expect(lines[at + 1]).toMatch(/^-+$/);
  });

  it.each([
    ["fits", "9,999.00", 10, "  9,999.00"],
    ["drops the commas first", "10,00,000.00", 10, "1000000.00"],
    ["never cuts a digit", "1,00,00,000.00", 10, "10000000.00"],
  ])("numbers: %s", (_case, text, width, out) => expect(fitNumber(text, width)).toBe(out));

  it("borrows the width of a wide amount from the medicine column", () => {
    const big = printLine({ mrp: 1_000_000_00, units: 15, calc: { gross: 10_000_000_00, discount: 0, taxable: 0, cgst: 0, sgst: 0, igst: 0, total: 10_000_000_00 } });
    const line = dotMatrixLines(billPrint({}, {}, [big])).find((l) => l.startsWith("  1 "))!;
    expect(line).toHaveLength(80);
    expect(line.endsWith(" 10000000.00")).toBe(true);
    expect(line).toContain("1000000.00");
  });

  it.each([
    [45, 15, "3 strip"],
    [20, 15, "20 tab"],
    [4, 1, "4 strip"],
  ])("%i units of %i print as %s", (units, pack, out) =>
    expect(dotMatrixQty({ units, pack_size: pack, pack_unit: "strip", loose_unit: "tab" })).toBe(out));

  it("starts pads with blank lines and marks copies", () => {
    const padded = dotMatrixLines(billPrint({ dot_matrix_hide_header: true, bill_content_offset_mm: 30, drug_licence_20b: "", drug_licence_21b: "", gstin: "" }));
    expect(padded.slice(0, 8)).toEqual(["", "", "", "", "", "", "", expect.stringContaining("TAX INVOICE")]);
    const three = dotMatrixCopies(billPrint({ dot_matrix_copies: 3 }));
    expect(three.map((c) => c.split("\n").at(-1)!.trim())).toEqual(["Original", "Duplicate", "Duplicate"]);
    expect(dotMatrixCopies(billPrint({ dot_matrix_copies: 5 }))).toHaveLength(3);
    expect(dotMatrixCopies(billPrint({ dot_matrix_copies: 1 }))[0]).not.toMatch(/Original/);
    expect(dotMatrixLines(billPrint({}, { status: "cancelled" }))).toContain(centred("TAX INVOICE - CANCELLED"));
  });
});
