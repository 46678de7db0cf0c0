import type { Caller } from "../../lib/api";
import { SETTINGS_KEY } from "../session";
import { BILLING_MISSING_KEY } from "../../lib/queryKeys";

export { BILLING_MISSING_KEY };

export type GstMode = "unregistered" | "regular" | "composition";
export type SchedulePolicy = "warn" | "block";

/**
 * The shop's settings record. It travels whole: this screen edits the keys named here and
 * sends the others back as they came.
 */
export interface ShopSettings {
  shop_name: string;
  address: string;
  phone: string;
  email: string;
  gst_mode: GstMode;
  gstin: string;
  state_code: string;
  drug_licence_20b: string;
  drug_licence_21b: string;
  drug_licence_other: string;
  pharmacist_name: string;
  pharmacist_reg_no: string;
  invoice_prefix: string;
  schedule_policy: SchedulePolicy;
  round_off: boolean;
  upi_vpa: string;
  upi_payee_name: string;
  show_upi_qr: boolean;
  bill_paper: string;
  label_width_mm: number;
  label_height_mm: number;
  label_columns: number;
  label_gap_mm: number;
  label_paper: string;
  label_sheet_columns: number;
  label_show_shop: boolean;
  label_show_mrp: boolean;
  label_show_batch: boolean;
  [key: string]: unknown;
}

export { SETTINGS_KEY };
/** The statutory details still blank, which Today and the counter show before the first bill. */

export const getSettings = (api: Caller) => api("get_settings");
export const saveSettings = (api: Caller, settings: ShopSettings) => api("save_settings", { settings });
