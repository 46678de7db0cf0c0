import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { formatIsoDate } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Badge, Button, Card, DataTable, EmptyState, ErrorBox, Loading, PageHeader, SearchBox, Segmented, cx, type Column } from "../../lib/kit";
import { useSession } from "../session";
import { listSuppliers, suppliersKey, type Supplier } from "./calls";
import { balanceWords, owedLine } from "./format";
import { SupplierForm } from "./SupplierForm";

const PAGE_ROWS = 100;
const SHOW = [
  { value: "all", label: "All" },
  { value: "owe", label: "We owe" },
] as const;

function emptyTitle(text: string, owe: boolean): string {
  if (text) return `No supplier matches “${text}”`;
  return owe ? "Nothing owed" : "No suppliers yet";
}

const SUPPLIER_COLUMNS: Column<Supplier>[] = [
  {
    head: "Name",
    cell: (s) => (
      <>
        <span className="font-medium text-slate-900">{s.name}</span> {!s.active && <Badge>Off</Badge>}
        {!s.dl_no && <div className="text-[11px] text-amber-700">no DL on file</div>}
      </>
    ),
  },
  { head: "GSTIN", className: "font-mono text-xs", cell: (s) => s.gstin || "—" },
  { head: "Phone", className: "font-mono text-xs", cell: (s) => s.phone || "—" },
  { head: "Credit", cell: (s) => (s.credit_days > 0 ? `${s.credit_days} days` : "On delivery") },
  { head: "Last bill", cell: (s) => (s.last_purchase_at ? formatIsoDate(s.last_purchase_at) : "—") },
  {
    head: "We owe",
    right: true,
    className: (s) => cx("font-medium", s.balance > 0 ? "text-amber-700" : s.balance < 0 ? "text-green-700" : "text-slate-500"),
    cell: (s) => balanceWords(s.balance),
  },
];

export default function SuppliersPage() {
  const { api, can } = useSession();
  const [typed, setTyped] = useState("");
  const [text, setText] = useState("");
  const [show, setShow] = useState<"all" | "owe">("all");
  const [limit, setLimit] = useState(PAGE_ROWS);
  const [adding, setAdding] = useState(false);

  useEffect(() => {
    const wait = setTimeout(() => setText(typed.trim()), 150);
    return () => clearTimeout(wait);
  }, [typed]);

  const query = { q: text, dues_only: show === "owe", include_inactive: show === "all", limit };
  const page = useQuery({ queryKey: suppliersKey(query), queryFn: () => listSuppliers(api, query), placeholderData: keepPreviousData });
  const rows = page.data?.rows ?? [];

  return (
    <div data-screen="suppliers">
      <PageHeader
        title="Suppliers"
        subtitle={page.data ? owedLine(page.data, "Nothing owed to any supplier") : undefined}
        actions={
          can("purchases_write") && (
            <Button id="supplier-new" onClick={() => setAdding(true)}>
              New supplier
            </Button>
          )
        }
      />
      <div className="mb-3 flex flex-wrap items-center gap-3">
        <SearchBox id="suppliers-search" label="Search suppliers" placeholder="Name, GSTIN or phone" value={typed} onChange={setTyped} />
        <Segmented
          id="suppliers-show"
          label="Show"
          size="sm"
          value={show}
          onChange={(v) => {
            setShow(v);
            setLimit(PAGE_ROWS);
          }}
          options={SHOW}
        />
      </div>
      <ErrorBox error={page.error} id="suppliers-error" />
      <Card padded={false}>
        {page.isPending ? (
          <Loading />
        ) : (
          <DataTable
            id="suppliers-table"
            columns={SUPPLIER_COLUMNS}
            rows={rows}
            rowKey={(s) => s.id}
            rowMarks={(s) => ({ "data-supplier": s.name })}
            rowClassName={(s) => !s.active && "opacity-60"}
            onOpen={(s) => navigate(`supplier/${s.id}`)}
            empty={<EmptyState title={emptyTitle(text, show === "owe")} text="Add your distributors with their GSTIN and drug licence, then enter purchase bills against them." />}
            stickyHead
            dimmed={page.isPlaceholderData}
            keepFirst
            className="max-h-[calc(100vh-16rem)] overflow-auto"
          />
        )}
      </Card>
      {page.data && rows.length < page.data.total && (
        <div className="mt-3 text-center">
          <Button id="suppliers-more" variant="secondary" onClick={() => setLimit((n) => n + PAGE_ROWS)}>
            Show more
          </Button>
        </div>
      )}
      {adding && <SupplierForm supplier={null} onClose={() => setAdding(false)} onSaved={(s) => navigate(`supplier/${s.id}`)} />}
    </div>
  );
}
