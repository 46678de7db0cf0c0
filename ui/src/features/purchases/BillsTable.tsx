import { formatIsoDate, formatMoney } from "../../lib/formats";
import { rowKeys, rowProps } from "../../lib/keys";
import { navigate } from "../../lib/route";
import { Badge, EmptyState, cx } from "../../lib/kit";
import type { PurchaseListRow } from "./calls";

/** A posted bill with something due and its due date before today. */
export const isOverdue = (row: Pick<PurchaseListRow, "status" | "due" | "due_date">, today: string) =>
  row.status === "posted" && row.due > 0 && row.due_date !== "" && row.due_date < today;

function Unpaid({ row, today }: { row: PurchaseListRow; today: string }) {
  if (row.status === "cancelled") return <span className="text-slate-500">—</span>;
  if (row.due <= 0) return <span className="text-slate-500">Paid</span>;
  if (isOverdue(row, today)) {
    return (
      <span className="inline-flex flex-col items-end font-semibold text-red-700">
        {formatMoney(row.due)}
        <span className="text-[11px]">overdue since {formatIsoDate(row.due_date)}</span>
      </span>
    );
  }
  return (
    <span className="inline-flex flex-col items-end text-amber-700">
      {formatMoney(row.due)}
      <span className="text-[11px]">due {formatIsoDate(row.due_date)}</span>
    </span>
  );
}

/** Supplier bills, newest first; each row opens its bill. */
export function BillsTable({ rows, today, showSupplier, dimmed }: { rows: PurchaseListRow[]; today: string; showSupplier: boolean; dimmed?: boolean }) {
  if (rows.length === 0) return <EmptyState title="No bills yet" />;
  const cell = "px-3 py-2";
  return (
    <div className="tq-kept-first overflow-auto" onKeyDown={rowKeys}>
      <table className="w-full text-sm" data-table="bills">
        <thead className="sticky top-0 bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
          <tr>
            <th className={cell}>GRN</th>
            <th className={cell}>Received</th>
            {showSupplier && <th className={cell}>Supplier</th>}
            <th className={cell}>Invoice</th>
            <th className={cx(cell, "text-right")}>Items</th>
            <th className={cx(cell, "text-right")}>Total</th>
            <th className={cx(cell, "text-right")}>Unpaid</th>
          </tr>
        </thead>
        <tbody className={cx("divide-y divide-slate-100", dimmed && "opacity-60")}>
          {rows.map((r) => (
            <tr key={r.id} {...rowProps(() => navigate(`purchase/${r.id}`))} data-grn={r.grn_no} className={cx(r.status === "cancelled" && "opacity-60")}>
              <td className={cx(cell, "font-mono text-xs")}>
                {r.grn_no} {r.status === "cancelled" && <Badge tone="red">Cancelled</Badge>}
              </td>
              <td className={cx(cell, "whitespace-nowrap")}>{formatIsoDate(r.received_date)}</td>
              {showSupplier && <td className={cell}>{r.supplier_name}</td>}
              <td className={cell}>
                <div>{r.invoice_no}</div>
                <div className="text-xs text-slate-500">{formatIsoDate(r.invoice_date)}</div>
              </td>
              <td className={cx(cell, "text-right")}>{r.items}</td>
              <td className={cx(cell, "text-right")}>{formatMoney(r.total)}</td>
              <td className={cx(cell, "text-right")}>
                <Unpaid row={r} today={today} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
