import { formatExpiry, formatMoney } from "../../lib/formats";
import { printDocument, type PrintOutcome } from "../../lib/print";
import type { ShopSettings } from "./calls";

/** The sample item every test label shows. */
export const SAMPLE_ITEM = { name: "Paracetamol 650 Tablet", barcode: "OV000000", mrp: 3050, batch: "TEST1", expiry: "2027-08-31" } as const;

// Until the label layouts land, the sample is a plain text label of the label's size; the
// barcode is written out rather than drawn.
function SampleLabel({ s }: { s: ShopSettings }) {
  const item = SAMPLE_ITEM;
  return (
    <div style={{ width: `${s.label_width_mm}mm`, height: `${s.label_height_mm}mm`, overflow: "hidden", fontSize: "7pt", lineHeight: 1.2 }}>
      {s.label_show_shop && <div style={{ fontWeight: 600 }}>{s.shop_name}</div>}
      <div style={{ fontWeight: 700 }}>{item.name}</div>
      <div style={{ fontFamily: "monospace" }}>{item.barcode}</div>
      {s.label_show_mrp && <div>MRP {formatMoney(item.mrp)}</div>}
      {s.label_show_batch && (
        <div>
          B: {item.batch} · Exp {formatExpiry(item.expiry)}
        </div>
      )}
    </div>
  );
}

/** Prints one sample label laid out with the given (saved or not) settings. */
export function printTestLabel(s: ShopSettings): Promise<PrintOutcome> {
  return printDocument(<SampleLabel s={s} />, { size: `${s.label_width_mm}mm ${s.label_height_mm}mm`, margin: "1mm" }, null, "label");
}
