import type { SetupInput } from "./calls";

/** The form holds what setup sends, plus the two confirmations that never leave the screen. */
export interface SetupForm extends SetupInput {
  password2: string;
  backup_password2: string;
}

export const EMPTY_SETUP: SetupForm = {
  shop_name: "",
  address: "",
  phone: "",
  drug_licence_20b: "",
  drug_licence_21b: "",
  pharmacist_name: "",
  pharmacist_reg_no: "",
  gst_mode: "unregistered",
  gstin: "",
  display_name: "",
  username: "admin",
  password: "",
  password2: "",
  backup_password: "",
  backup_password2: "",
};

/** A confirmation is wrong once something is typed in it and it differs. */
export const mismatch = (pw: string, confirm: string) => confirm !== "" && confirm !== pw;

export function toSetupInput(f: SetupForm): SetupInput {
  return {
    shop_name: f.shop_name,
    display_name: f.display_name,
    username: f.username,
    password: f.password,
    backup_password: f.backup_password,
    address: f.address,
    phone: f.phone,
    drug_licence_20b: f.drug_licence_20b,
    drug_licence_21b: f.drug_licence_21b,
    pharmacist_name: f.pharmacist_name,
    pharmacist_reg_no: f.pharmacist_reg_no,
    gst_mode: f.gst_mode,
    // A GSTIN typed before switching back to "Not registered" is not sent.
    gstin: f.gst_mode === "unregistered" ? "" : f.gstin,
  };
}

// The core refuses setup with a sentence; its opening says which field it is about.
const REFUSAL_FIELDS: [start: string, field: keyof SetupForm][] = [
  ["username:", "username"],
  ["password must be", "password"],
  ["Backup password must be", "backup_password"],
  ["Use a different password for backups", "backup_password"],
  ["Shop name is required", "shop_name"],
  ["GSTIN", "gstin"],
  ["Enter the GSTIN", "gstin"],
];

// Refusals that name a group of required details: the first blank one of the group, in form order.
const REFUSAL_GROUPS: [start: string, fields: (keyof SetupForm)[]][] = [
  ["Shop name and your name are required", ["shop_name", "display_name"]],
  ["Fill in to finish setup:", ["address", "drug_licence_20b", "pharmacist_name", "pharmacist_reg_no", "gstin"]],
];

function isBlank(key: keyof SetupForm, f: SetupForm): boolean {
  if (key === "drug_licence_20b") return (f.drug_licence_20b + f.drug_licence_21b).trim() === "";
  if (key === "gstin") return f.gst_mode !== "unregistered" && f.gstin.trim() === "";
  return f[key].trim() === "";
}

/** The field a refusal of `setup` asks the user to correct, or null when it names none. */
export function refusedField(message: string, f: SetupForm): keyof SetupForm | null {
  const named = REFUSAL_FIELDS.find(([start]) => message.startsWith(start));
  if (named) return named[1];
  const group = REFUSAL_GROUPS.find(([start]) => message.startsWith(start));
  return group?.[1].find((key) => isBlank(key, f)) ?? null;
}
