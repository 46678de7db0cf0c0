import { callCommand } from "../../lib/api";

export type GstMode = "unregistered" | "regular" | "composition";

/** The 13 keys the core's first-run setup reads; every one is sent, blanks as "". */
export interface SetupInput {
  shop_name: string;
  display_name: string;
  username: string;
  password: string;
  backup_password: string;
  address: string;
  phone: string;
  drug_licence_20b: string;
  drug_licence_21b: string;
  pharmacist_name: string;
  pharmacist_reg_no: string;
  gst_mode: GstMode;
  gstin: string;
}

export const setupShop = (input: SetupInput) => callCommand("setup", { input });

/** The support-assisted admin reset: an 8-character challenge, then the code support sends. */
export const resetChallenge = () => callCommand("reset_challenge");
export const resetAdmin = (username: string, code: string, password: string) =>
  callCommand("reset_admin", { username, code, password });
