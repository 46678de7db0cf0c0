import { formatIsoDate, formatMoney } from "../../lib/formats";
import { rowKeys, rowProps } from "../../lib/keys";
import { navigate } from "../../lib/route";
import { EmptyState, cx } from "../../lib/kit";
import type { PurchaseReturn } from "./calls";

/** Debit notes, newest first; each row opens its note. */
export function DebitNotesTable({ rows, showSupplier }: { rows: PurchaseReturn[]; showSupplier: boolean }) {
  if (rows.length === 0) return <EmptyState title="No goods sent back yet" />;
  const cell = "px-3 py-2";
  return (
    <div className="tq-kept-first overflow-auto" onKeyDown={rowKeys}>
      <table className="w-full text-sm" data-table="debit-notes">
        <thead className="sticky top-0 bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
          <tr>
            <th className={cell}>Debit note</th>
            <th className={cell}>Date</th>
            {showSupplier && <th className={cell}>Supplier</th>}
            <th className={cell}>Reason</th>
            <th className={cx(cell, "text-right")}>Items</th>
            <th className={cx(cell, "text-right")}>Value</th>
          </tr>
        </thead>
        <tbody className="divide-y divide-slate-100">
          {rows.map((r) => (
            <tr key={r.id} {...rowProps(() => navigate(`preturn/${r.id}`))} data-dn={r.dn_no}>
              <td className={cx(cell, "font-mono text-xs")}>{r.dn_no}</td>
              <td className={cx(cell, "whitespace-nowrap")}>{formatIsoDate(r.return_date)}</td>
              {showSupplier && <td className={cell}>{r.supplier_name}</td>}
              <td className={cell}>{r.reason}</td>
              <td className={cx(cell, "text-right")}>{r.items}</td>
              <td className={cx(cell, "text-right font-medium text-green-700")}>{formatMoney(r.totals.grand_total)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
