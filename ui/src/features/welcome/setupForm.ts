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
