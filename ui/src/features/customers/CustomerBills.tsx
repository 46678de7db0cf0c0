import { useQuery } from "@tanstack/react-query";
import { formatIsoDate, formatMoney } from "../../lib/formats";
import { rowKeys, rowProps } from "../../lib/keys";
import { navigate } from "../../lib/route";
import { Badge, ErrorBox, Loading, cx } from "../../lib/kit";
import { useSession } from "../session";
import { listSales } from "../bills";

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
  const rows = sales.data.rows;
  if (rows.length === 0) return <p className="py-6 text-center text-sm text-slate-600">No bills yet</p>;
  const cell = "px-3 py-2";
  return (
    <div onKeyDown={rowKeys}>
      <table className="w-full text-sm" id="customer-bills">
        <thead className="bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
          <tr>
            <th className={cell}>Bill</th>
            <th className={cell}>When</th>
            <th className={cx(cell, "text-right")}>Items</th>
            <th className={cx(cell, "text-right")}>Total</th>
          </tr>
        </thead>
        <tbody className="divide-y divide-slate-100">
          {rows.map((r) => {
            const open = rowProps(() => navigate(`bill/${r.id}`));
            return (
              <tr key={r.id} data-bill={r.bill_no} {...open} className={cx(open.className, r.status === "cancelled" && "opacity-60")}>
                <td className={cx(cell, "font-medium text-slate-900")}>
                  {r.bill_no} {r.status === "cancelled" && <Badge tone="red">Cancelled</Badge>}
                </td>
                <td className={cx(cell, "text-slate-700")}>{formatIsoDate(r.bill_date)}</td>
                <td className={cx(cell, "text-right text-slate-700")}>{r.items}</td>
                <td className={cx(cell, "text-right text-slate-900")}>
                  {formatMoney(r.grand_total)}
                  {r.credit > 0 && <div className="text-xs text-amber-700">khata {formatMoney(r.credit)}</div>}
                  {r.returned > 0 && <div className="text-xs text-slate-600">returned {formatMoney(r.returned)}</div>}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
