import { describe, expect, it } from "vitest";
import { sampleSettings } from "../../test/settings";
import type { ShopSettings } from "./calls";
import { acrossKey, isDirty, numberOf, paperName, refusedSettingsKey, reseeded } from "./settingsForm";

describe("the working copy", () => {
  const loaded = sampleSettings();
  const refetched = sampleSettings({ idle_minutes: 15 });

  it("is dirty only while it differs from the loaded record as a whole", () => {
    expect(isDirty(sampleSettings(), loaded)).toBe(false);
    expect(isDirty(sampleSettings({ phone: "1" }), loaded)).toBe(true);
    expect(isDirty(null, loaded)).toBe(false);
  });

  it("takes a refetched record while unedited and keeps typed edits otherwise", () => {
    expect(reseeded(null, undefined, loaded)).toBe(loaded);
    expect(reseeded(sampleSettings(), loaded, refetched)).toBe(refetched);
    const edited = sampleSettings({ shop_name: "Sree Medicals & Surgicals" });
    expect(reseeded(edited, loaded, refetched)).toBe(edited);
  });
});

describe("field helpers", () => {
  it.each([
    ["12", 12],
    [" 40 ", 40],
    ["abc", 0],
    ["", 0],
    ["1e2", 100],
  ])("number field %j writes %d", (typed, n) => expect(numberOf(typed)).toBe(n));

  it("edits sheet columns on A4 paper and roll columns otherwise", () => {
    expect(acrossKey({ label_paper: "a4" })).toBe("label_sheet_columns");
    expect(acrossKey({ label_paper: "roll" })).toBe("label_columns");
  });

  it("names the bill paper, showing an unknown value unchanged", () => {
    expect(paperName("dot_matrix_half")).toBe("Dot matrix — half sheet");
    expect(paperName("legal")).toBe("legal");
  });
});

describe("a refused save goes to the field it is about", () => {
  const cases: [name: string, message: string, over: Partial<ShopSettings>, key: string | null][] = [
    ["blank shop name", "Shop name is required", {}, "shop_name"],
    ["prefix", "Bill number prefix: 1-4 letters or digits", {}, "invoice_prefix"],
    ["state code", "GST state code is 2 digits, e.g. 32 for Kerala", {}, "state_code"],
    ["GSTIN shape", "GSTIN must be 15 characters, like 32ABCDE1234F1Z5", {}, "gstin"],
    ["GSTIN state", "GSTIN's first two digits must match the shop's state code", {}, "gstin"],
    ["GSTIN missing", "Enter the GSTIN, or choose 'Not registered for GST'", {}, "gstin"],
    ["GSTIN kept while not registered has no row", "GSTIN must be 15 characters, like 32ABCDE1234F1Z5", { gst_mode: "unregistered" }, null],
    ["UPI shape", "UPI ID looks wrong — it should look like shopname@okaxis", {}, "upi_vpa"],
    ["UPI for the QR", "Enter the UPI ID to print a payment QR", {}, "upi_vpa"],
    ["label height", "Labels: 20–120 mm wide, 10–80 mm tall, 1–4 across a roll, gap up to 10 mm", { label_height_mm: 0 }, "label_height_mm"],
    ["label gap", "Labels: 20–120 mm wide, 10–80 mm tall, 1–4 across a roll, gap up to 10 mm", { label_gap_mm: 11 }, "label_gap_mm"],
    ["labels across on A4", "Labels: 20–120 mm wide, 10–80 mm tall, 1–4 across a roll, gap up to 10 mm", { label_paper: "a4", label_sheet_columns: 9 }, "label_sheet_columns"],
    ["a key edited on another screen", "Auto-lock must be between 1 and 60 minutes", {}, null],
    ["a failure that is no check", "database is locked", {}, null],
  ];
  it.each(cases)("%s", (_name, message, over, key) => expect(refusedSettingsKey(message, sampleSettings(over))).toBe(key));
});
