// The shop every suite starts from: its first-run answers and its medicines. A suite names only
// what it changes.

export const shopSetup = (owner, fields = {}) => ({
  shop_name: "Sree Medicals", username: owner.username, display_name: owner.name, password: owner.password,
  backup_password: "pendrive-backup-42", address: "Aluva", phone: "0484 2620000", drug_licence_20b: "KL-EKM-123/20B",
  drug_licence_21b: "", pharmacist_name: "Anitha Raj", pharmacist_reg_no: "KSPC 12345", gst_mode: "unregistered", gstin: "",
  ...fields,
});

export const medicineInput = (name, fields = {}) => ({
  name, manufacturer: "Micro Labs", salt: "", category: "", product_type: "medicine", storage: "", schedule: "none",
  pack_unit: "strip", pack_label: "", pack_size: 10, loose_unit: "tablet", sell_loose: true, hsn: "3004", gst_rate_bp: 1200,
  barcode: "", sku: "", rack: "A1", reorder_units: 0, ...fields,
});
