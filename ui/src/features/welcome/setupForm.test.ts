import { describe, expect, it } from "vitest";
import { EMPTY_SETUP, refusedField, type SetupForm } from "./setupForm";

const filled: SetupForm = {
  ...EMPTY_SETUP,
  shop_name: "Sree Medicals",
  address: "Aluva",
  drug_licence_21b: "KL-EKM-123/21B",
  pharmacist_name: "Anitha Raj",
  pharmacist_reg_no: "KSPC 12345",
  display_name: "Asha Menon",
};

describe("refusedField", () => {
  const cases: [name: string, message: string, form: SetupForm, field: keyof SetupForm | null][] = [
    ["username format", "username: 3-32 letters, digits, . or _", filled, "username"],
    ["short login password", "password must be at least 8 characters", filled, "password"],
    ["short backup password", "Backup password must be at least 10 characters", filled, "backup_password"],
    ["backup same as login", "Use a different password for backups than for login", filled, "backup_password"],
    ["GSTIN shape", "GSTIN must be 15 characters, like 32ABCDE1234F1Z5", filled, "gstin"],
    ["blank name of the owner", "Shop name and your name are required", { ...filled, display_name: "  " }, "display_name"],
    ["blank shop name first", "Shop name and your name are required", { ...filled, shop_name: " ", display_name: "" }, "shop_name"],
    ["a licence counts when either is filled", "Fill in to finish setup: Registered pharmacist's name", { ...filled, pharmacist_name: " " }, "pharmacist_name"],
    ["neither licence", "Fill in to finish setup: Drug licence number (20B / 21B)", { ...filled, drug_licence_21b: " " }, "drug_licence_20b"],
    ["GSTIN of a registered shop", "Fill in to finish setup: GSTIN", { ...filled, gst_mode: "regular" }, "gstin"],
    ["a sentence about no field", "integrity check failed: already set up", filled, null],
  ];
  it.each(cases)("%s", (_name, message, form, field) => {
    expect(refusedField(message, form)).toBe(field);
  });
});
