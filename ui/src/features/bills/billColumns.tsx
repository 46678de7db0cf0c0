import { formatMoney } from "../../lib/formats";
import { Badge, type Column } from "../../lib/kit";
import type { SaleListRow } from "./calls";

/** The bill's number, a cancelled one badged; the bills list and a customer's bills share it. */
export const BILL_NO_COLUMN: Column<SaleListRow> = {
  head: "Bill",
  className: "font-medium text-slate-900",
  cell: (r) => (
    <>
      {r.bill_no} {r.status === "cancelled" && <Badge tone="red">Cancelled</Badge>}
    </>
  ),
};

export const BILL_ITEMS_COLUMN: Column<SaleListRow> = { head: "Items", right: true, className: "text-slate-700", cell: (r) => r.items };

/** The total, with what went to khata and what came back under it. */
export const BILL_TOTAL_COLUMN: Column<SaleListRow> = {
  head: "Total",
  right: true,
  className: "text-slate-900",
  cell: (r) => (
    <>
      {formatMoney(r.grand_total)}
      {r.credit > 0 && <div className="text-xs text-amber-700">khata {formatMoney(r.credit)}</div>}
      {r.returned > 0 && <div className="text-xs text-slate-600">returned {formatMoney(r.returned)}</div>}
    </>
  ),
};

export const billDimmed = (r: SaleListRow) => r.status === "cancelled" && "opacity-60";
