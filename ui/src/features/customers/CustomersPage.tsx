import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Search, X } from "lucide-react";
import { formatMoney } from "../../lib/formats";
import { searchToRows } from "../../lib/keys";
import { navigate } from "../../lib/route";
import { Button, DataTable, EmptyState, ErrorBox, Loading, PageHeader, Segmented, TextInput, type Column } from "../../lib/kit";
import { useSession } from "../session";
import { customersKey, listCustomers, type Customer, type CustomerPage } from "./calls";
import { CustomerDialog } from "./CustomerDialog";
import { overLimit, relativeDay } from "./format";

const PAGE_ROWS = 100;
const SHOW_OPTIONS = [
  { value: "all", label: "Everyone" },
  { value: "dues", label: "Owe money" },
] as const;

function duesLine(page: CustomerPage): string {
  if (page.with_dues === 0) return "Nobody owes anything on khata";
  return `${formatMoney(page.total_due)} due on khata from ${page.with_dues} customer${page.with_dues === 1 ? "" : "s"}`;
}

export function KhataAmount({ customer }: { customer: Customer }) {
  if (customer.balance === 0) return <span className="text-slate-500">—</span>;
  if (customer.balance < 0) return <span className="text-green-700">{formatMoney(-customer.balance)} adv</span>;
  return (
    <span className="inline-flex flex-col items-end">
      <span className="font-medium text-amber-700">{formatMoney(customer.balance)}</span>
      {overLimit(customer) && <span className="text-[11px] font-semibold text-red-600">over limit</span>}
    </span>
  );
}

function emptyTitle(text: string, duesOnly: boolean): string {
  if (text) return `No customer matches “${text}”`;
  return duesOnly ? "Nobody owes anything" : "No customers yet";
}

const COLUMNS: Column<Customer>[] = [
  { head: "Name", className: "font-medium text-slate-900", cell: (c) => c.name },
  { head: "Mobile", className: "font-mono text-slate-700", cell: (c) => c.phone || "—" },
  { head: "Khata", right: true, cell: (c) => <KhataAmount customer={c} /> },
  { head: "Last bill", className: "text-slate-600", cell: (c) => relativeDay(c.last_bill_at) },
  { head: "Reminded", className: "text-slate-600", cell: (c) => (c.balance > 0 ? relativeDay(c.last_reminded_at) : "—") },
];

export default function CustomersPage() {
  const { api, can } = useSession();
  const [adding, setAdding] = useState(false);
  const [typed, setTyped] = useState("");
  const [text, setText] = useState("");
  const [show, setShow] = useState<"all" | "dues">("all");
  const [limit, setLimit] = useState(PAGE_ROWS);

  useEffect(() => {
    const wait = setTimeout(() => {
      setText(typed.trim());
      setLimit(PAGE_ROWS);
    }, 150);
    return () => clearTimeout(wait);
  }, [typed]);

  const query = { q: text, dues_only: show === "dues", limit };
  const page = useQuery({
    queryKey: customersKey(query),
    queryFn: () => listCustomers(api, query),
    placeholderData: keepPreviousData,
  });
  const rows = page.data?.rows ?? [];

  return (
    <div data-screen="customers">
      <PageHeader
        title="Customers"
        subtitle={page.data ? duesLine(page.data) : undefined}
        actions={
          can("customers_write") && (
            <Button id="customers-new" onClick={() => setAdding(true)}>
              New customer
            </Button>
          )
        }
      />
      <ErrorBox error={page.error} id="customers-error" />
      <div className="mb-3 flex flex-wrap items-center gap-3">
        <div className="relative min-w-64 flex-1">
          <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" aria-hidden />
          <TextInput
            id="customers-search"
            data-search=""
            aria-label="Search customers"
            placeholder="Name or mobile number"
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={searchToRows}
            className="w-full pr-9 pl-9"
          />
          {typed !== "" && (
            <button
              type="button"
              aria-label="Clear search"
              onClick={() => setTyped("")}
              className="absolute inset-y-0 right-0 grid w-9 place-items-center text-slate-500 hover:text-slate-800"
            >
              <X className="size-4" aria-hidden />
            </button>
          )}
        </div>
        <Segmented
          id="customers-show"
          label="Show"
          size="sm"
          value={show}
          onChange={(v) => {
            setShow(v);
            setLimit(PAGE_ROWS);
          }}
          options={SHOW_OPTIONS}
        />
      </div>
      {page.isPending ? (
        <Loading />
      ) : (
        <DataTable
          id="customers-table"
          columns={COLUMNS}
          rows={rows}
          rowKey={(c) => c.id}
          rowMarks={(c) => ({ "data-customer": c.name })}
          onOpen={(c) => navigate(`customer/${c.id}`)}
          empty={page.data ? <EmptyState title={emptyTitle(text, show === "dues")} text="Customers are added from the counter (F4) or with New customer." /> : undefined}
          stickyHead
          dimmed={page.isPlaceholderData}
          className="overflow-auto rounded-xl border border-slate-200 bg-white"
        />
      )}
      {page.data && rows.length < page.data.total && (
        <div className="mt-3 text-center">
          <Button id="customers-more" variant="secondary" onClick={() => setLimit((n) => n + PAGE_ROWS)}>
            Show more
          </Button>
        </div>
      )}
      {adding && <CustomerDialog onSaved={(c) => navigate(`customer/${c.id}`)} onClose={() => setAdding(false)} />}
    </div>
  );
}
