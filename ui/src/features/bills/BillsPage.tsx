import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { X } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { formatDateTime, formatMoney, todayIst } from "../../lib/formats";
import { searchToRows } from "../../lib/keys";
import { Button, DataTable, ErrorBox, Loading, PageHeader, Tabs, type Column } from "../../lib/kit";
import { navigate } from "../../lib/route";
import { useSession } from "../session";
import { BILL_ITEMS_COLUMN, BILL_NO_COLUMN, BILL_TOTAL_COLUMN, billDimmed } from "./billColumns";
import { dayLine, listSales, type Period, periodRange, PERIODS, SALES_TODAY_KEY, type SaleListRow, salesKey, salesToday } from "./calls";

const SEARCH_WAIT_MS = 150;
const PAGE_ROWS = 100;

const COLUMNS: Column<SaleListRow>[] = [
  BILL_NO_COLUMN,
  { head: "When", className: "text-slate-700", cell: (r) => formatDateTime(r.created_at) },
  {
    head: "Customer",
    cell: (r) => (
      <>
        {r.customer_name ? <span className="text-slate-900">{r.customer_name}</span> : <span className="text-slate-600">Walk-in</span>}
        {r.customer_phone && <span className="ml-1 text-xs text-slate-600">{r.customer_phone}</span>}
      </>
    ),
  },
  BILL_ITEMS_COLUMN,
  BILL_TOTAL_COLUMN,
  { head: "By", className: "text-slate-700", cell: (r) => r.by_name ?? "—" },
];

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
          <Tabs tabs={PERIODS} value={period} onChange={setPeriod} />
        </div>
      </div>
      {!page ? (
        <Loading />
      ) : (
        <DataTable
          id="bills-table"
          columns={COLUMNS}
          rows={page.rows}
          rowKey={(r) => r.id}
          rowMarks={(r) => ({ "data-bill": r.bill_no })}
          rowClassName={billDimmed}
          onOpen={(r) => navigate(`bill/${r.id}`)}
          empty={
            <p className="py-8 text-center text-sm text-slate-600" id="bills-empty">
              {q ? `No bills match “${q}”` : "No bills in this period"}
            </p>
          }
          stickyHead
          className="overflow-auto rounded-xl border border-slate-200 bg-white"
        />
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
