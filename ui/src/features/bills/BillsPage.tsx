import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { X } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { formatDateTime, formatMoney, todayIst } from "../../lib/formats";
import { rowKeys, rowProps, searchToRows } from "../../lib/keys";
import { Badge, Button, cx, ErrorBox, Loading, PageHeader, Tabs } from "../../lib/kit";
import { navigate } from "../../lib/route";
import { useSession } from "../session";
import { dayLine, listSales, type Period, periodRange, PERIODS, SALES_TODAY_KEY, salesKey, salesToday } from "./calls";

const SEARCH_WAIT_MS = 150;
const PAGE_ROWS = 100;


/** Saved bills: found by number, customer, patient or phone within a period, and opened. */
export default function BillsPage() {
  const { api } = useSession();
  const [text, setText] = useState("");
  const [q, setQ] = useState("");
  const [period, setPeriod] = useState<Period>("today");
  const [limit, setLimit] = useState(PAGE_ROWS);
  useEffect(() => {
    const t = window.setTimeout(() => setQ(text.trim()), SEARCH_WAIT_MS);
    return () => window.clearTimeout(t);
  }, [text]);
  const { from, to } = periodRange(period, todayIst());
  const list = useQuery({
    queryKey: salesKey(from, to, q, limit),
    queryFn: () => listSales(api, { from, to, q, customer_id: null, status: null, limit, offset: 0 }),
    placeholderData: keepPreviousData,
  });
  const page = list.data;
  const today = useQuery({ queryKey: SALES_TODAY_KEY, queryFn: () => salesToday(api) });
  return (
    <div data-screen="bills" className="flex flex-col gap-3">
      <PageHeader
        title="Bills"
        subtitle={today.data && <span id="bills-today">{dayLine(today.data)}</span>}
        actions={
          <Button variant="secondary" onClick={() => navigate("counter")}>
            New bill
          </Button>
        }
      />
      {list.error && <ErrorBox error={normalizeError(list.error)} />}
      <div className="flex flex-wrap items-end gap-3">
        <div className="relative w-80">
          <input
            id="bills-search"
            data-search=""
            aria-label="Search bills"
            placeholder="Bill number, customer, patient or phone"
            className="h-10 w-full rounded-lg border border-slate-300 bg-white px-3 pr-8 text-sm text-slate-900"
            value={text}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={searchToRows}
          />
          {text && (
            <button type="button" aria-label="Clear search" className="absolute right-2 top-2.5 text-slate-500" onClick={() => setText("")}>
              <X className="size-4" aria-hidden />
            </button>
          )}
        </div>
        <div aria-label="Period">
          <Tabs tabs={PERIODS} value={period} onChange={(id) => setPeriod(id as Period)} />
        </div>
      </div>
      {!page ? (
        <Loading />
      ) : page.rows.length === 0 ? (
        <p className="py-8 text-center text-sm text-slate-600" id="bills-empty">
          {q ? `No bills match “${q}”` : "No bills in this period"}
        </p>
      ) : (
        <div className="overflow-auto rounded-xl border border-slate-200 bg-white" onKeyDown={rowKeys}>
          <table className="w-full text-sm" id="bills-table">
            <thead className="sticky top-0 bg-slate-50 text-left text-xs text-slate-600">
              <tr>
                <th className="px-3 py-2">Bill</th>
                <th className="px-3 py-2">When</th>
                <th className="px-3 py-2">Customer</th>
                <th className="px-3 py-2 text-right">Items</th>
                <th className="px-3 py-2 text-right">Total</th>
                <th className="px-3 py-2">By</th>
              </tr>
            </thead>
            <tbody>
              {page.rows.map((r) => (
                <tr key={r.id} data-bill={r.bill_no} {...rowProps(() => navigate(`bill/${r.id}`))} className={cx(rowProps(() => {}).className, "border-t border-slate-100", r.status === "cancelled" ? "opacity-60" : "")}>
                  <td className="px-3 py-2 font-medium text-slate-900">
                    {r.bill_no} {r.status === "cancelled" && <Badge tone="red">Cancelled</Badge>}
                  </td>
                  <td className="px-3 py-2 text-slate-700">{formatDateTime(r.created_at)}</td>
                  <td className="px-3 py-2">
                    {r.customer_name ? <span className="text-slate-900">{r.customer_name}</span> : <span className="text-slate-600">Walk-in</span>}
                    {r.customer_phone && <span className="ml-1 text-xs text-slate-600">{r.customer_phone}</span>}
                  </td>
                  <td className="px-3 py-2 text-right text-slate-700">{r.items}</td>
                  <td className="px-3 py-2 text-right text-slate-900">
                    {formatMoney(r.grand_total)}
                    {r.credit > 0 && <div className="text-xs text-amber-700">khata {formatMoney(r.credit)}</div>}
                    {r.returned > 0 && <div className="text-xs text-slate-600">returned {formatMoney(r.returned)}</div>}
                  </td>
                  <td className="px-3 py-2 text-slate-700">{r.by_name ?? "—"}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {page && page.rows.length < page.total && (
        <Button variant="secondary" className="self-start" onClick={() => setLimit((l) => l + PAGE_ROWS)}>
          Show more
        </Button>
      )}
      {page && (
        <p className="text-sm text-slate-700" id="bills-summary">
          {page.total} bills · {formatMoney(page.amount)} (cancelled not counted)
        </p>
      )}
    </div>
  );
}
