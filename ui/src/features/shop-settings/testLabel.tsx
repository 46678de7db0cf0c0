import type { PrintOutcome } from "../../lib/print";
import { printLabels } from "../printing";
import type { ShopSettings } from "./calls";

/** The sample item every test label shows. */
export const SAMPLE_ITEM = { key: "test", name: "Paracetamol 650 Tablet", barcode: "OV000000", mrp: 3050, batch_no: "TEST1", expiry: "2027-08-31" } as const;

/** Prints one sample label laid out with the given (saved or not) settings. */
export function printTestLabel(s: ShopSettings): Promise<PrintOutcome> {
  return printLabels([SAMPLE_ITEM], s);
}
