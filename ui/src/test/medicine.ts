import type { Medicine } from "../lib/wire.gen";

/** A medicine as the core lists it: Dolo 650, a strip of 15 tablets sold loose, 12% GST, unless changed. */
export function testMedicine(over: Partial<Medicine> = {}): Medicine {
  return {
    id: "m1",
    name: "Dolo 650",
    manufacturer: "Micro Labs",
    salt: "Paracetamol 650mg",
    category: "medicine",
    product_type: "tablet",
    storage: "",
    schedule: "none",
    pack_unit: "strip",
    pack_label: "Strip of 15 tablets",
    pack_size: 15,
    loose_unit: "tablet",
    sell_loose: true,
    hsn: "3004",
    gst_rate_bp: 1200,
    barcode: "",
    sku: "",
    rack: "",
    reorder_units: 0,
    active: true,
    version: 1,
    stock_units: 0,
    nearest_expiry: null,
    mrp: null,
    sale: null,
    ...over,
  };
}
