import { useQuery } from "@tanstack/react-query";
import { formatIsoDate } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { DataTable, ErrorBox, Loading, type Column } from "../../lib/kit";
import { useSession } from "../session";
import { BILL_ITEMS_COLUMN, BILL_NO_COLUMN, BILL_TOTAL_COLUMN, billDimmed, listSales, type SaleListRow } from "../bills";

const COLUMNS: Column<SaleListRow>[] = [
  BILL_NO_COLUMN,
  { head: "When", className: "text-slate-700", cell: (r) => formatIsoDate(r.bill_date) },
  BILL_ITEMS_COLUMN,
  BILL_TOTAL_COLUMN,
];

export const customerSalesKey = (id: string) => ["sales", "customer", id] as const;

/** The customer's last 200 bills, newest first; a row opens the bill. */
export function CustomerBills({ customerId }: { customerId: string }) {
  const { api } = useSession();
  const sales = useQuery({
    queryKey: customerSalesKey(customerId),
    queryFn: () => listSales(api, { from: "", to: "", q: "", customer_id: customerId, status: null, limit: 200, offset: 0 }),
  });
  if (sales.error) return <ErrorBox error={sales.error} id="customer-bills-error" />;
  if (!sales.data) return <Loading />;
  return (
    <DataTable
      id="customer-bills"
      columns={COLUMNS}
      rows={sales.data.rows}
      rowKey={(r) => r.id}
      rowMarks={(r) => ({ "data-bill": r.bill_no })}
      rowClassName={billDimmed}
      onOpen={(r) => navigate(`bill/${r.id}`)}
      empty={<p className="py-6 text-center text-sm text-slate-600">No bills yet</p>}
    />
  );
}
