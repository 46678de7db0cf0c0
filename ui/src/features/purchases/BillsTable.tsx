import { formatIsoDate, formatMoney } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Badge, DataTable, EmptyState, type Column } from "../../lib/kit";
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
  const columns: Column<PurchaseListRow>[] = [
    {
      head: "GRN",
      className: "font-mono text-xs",
      cell: (r) => (
        <>
          {r.grn_no} {r.status === "cancelled" && <Badge tone="red">Cancelled</Badge>}
        </>
      ),
    },
    { head: "Received", className: "whitespace-nowrap", cell: (r) => formatIsoDate(r.received_date) },
    { head: "Supplier", show: showSupplier, cell: (r) => r.supplier_name },
    {
      head: "Invoice",
      cell: (r) => (
        <>
          <div>{r.invoice_no}</div>
          <div className="text-xs text-slate-500">{formatIsoDate(r.invoice_date)}</div>
        </>
      ),
    },
    { head: "Items", right: true, cell: (r) => r.items },
    { head: "Total", right: true, cell: (r) => formatMoney(r.total) },
    { head: "Unpaid", right: true, cell: (r) => <Unpaid row={r} today={today} /> },
  ];
  return (
    <DataTable
      marks={{ "data-table": "bills" }}
      columns={columns}
      rows={rows}
      rowKey={(r) => r.id}
      rowMarks={(r) => ({ "data-grn": r.grn_no })}
      rowClassName={(r) => r.status === "cancelled" && "opacity-60"}
      onOpen={(r) => navigate(`purchase/${r.id}`)}
      empty={<EmptyState title="No bills yet" />}
      stickyHead
      dimmed={dimmed}
      keepFirst
      className="overflow-auto"
    />
  );
}
