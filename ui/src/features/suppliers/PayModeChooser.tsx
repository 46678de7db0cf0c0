import { Segmented } from "../../lib/kit";
import { SUPPLIER_PAY_MODE_LABELS } from "../../lib/vocab";
import type { SupplierPayMode } from "./calls";

const MODES = (Object.keys(SUPPLIER_PAY_MODE_LABELS) as SupplierPayMode[]).map((value) => ({ value, label: SUPPLIER_PAY_MODE_LABELS[value] }));

/** How a supplier was paid: Cash, UPI, Bank transfer or Cheque. */
export function PayModeChooser({ id, value, onChange }: { id: string; value: SupplierPayMode; onChange: (m: SupplierPayMode) => void }) {
  return <Segmented id={id} label="Paid by" value={value} onChange={onChange} options={MODES} />;
}
