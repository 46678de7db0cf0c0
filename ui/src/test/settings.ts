import type { ShopSettings } from "../features/shop-settings";

/** A filled-in settings record of Sree Medicals for screen tests (regular GST), unless changed. */
export function sampleSettings(over: Partial<ShopSettings> = {}): ShopSettings {
  return {
    shop_name: "Sree Medicals",
    address: "Near KSRTC stand, Aluva",
    phone: "0484 2620000",
    email: "",
    gst_mode: "regular",
    gstin: "32ABCDE1234F1Z5",
    state_code: "32",
    drug_licence_20b: "KL-EKM-123/20B",
    drug_licence_21b: "",
    drug_licence_other: "",
    pharmacist_name: "Anitha Raj",
    pharmacist_reg_no: "KSPC 12345",
    invoice_prefix: "SM",
    schedule_policy: "warn",
    round_off: true,
    upi_vpa: "",
    upi_payee_name: "",
    show_upi_qr: false,
    bill_paper: "thermal_80",
    label_width_mm: 50,
    label_height_mm: 25,
    label_columns: 1,
    label_gap_mm: 2,
    label_paper: "roll",
    label_sheet_columns: 4,
    label_show_shop: true,
    label_show_mrp: true,
    label_show_batch: true,
    idle_minutes: 10,
    backup_hour: 20,
    ...over,
  };
}
