import { formatIsoDate, formatMoney } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { DataTable, EmptyState, type Column } from "../../lib/kit";
import type { PurchaseReturn } from "./calls";

/** Debit notes, newest first; each row opens its note. */
export function DebitNotesTable({ rows, showSupplier }: { rows: PurchaseReturn[]; showSupplier: boolean }) {
  const columns: Column<PurchaseReturn>[] = [
    { head: "Debit note", className: "font-mono text-xs", cell: (r) => r.dn_no },
    { head: "Date", className: "whitespace-nowrap", cell: (r) => formatIsoDate(r.return_date) },
    { head: "Supplier", show: showSupplier, cell: (r) => r.supplier_name },
    { head: "Reason", cell: (r) => r.reason },
    { head: "Items", right: true, cell: (r) => r.items },
    { head: "Value", right: true, className: "font-medium text-green-700", cell: (r) => formatMoney(r.totals.grand_total) },
  ];
  return (
    <DataTable
      marks={{ "data-table": "debit-notes" }}
      columns={columns}
      rows={rows}
      rowKey={(r) => r.id}
      rowMarks={(r) => ({ "data-dn": r.dn_no })}
      onOpen={(r) => navigate(`preturn/${r.id}`)}
      empty={<EmptyState title="No goods sent back yet" />}
      stickyHead
      keepFirst
      className="overflow-auto"
    />
  );
}
