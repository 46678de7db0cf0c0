import { useCallback, useEffect, useRef, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Search, X } from "lucide-react";
import type { PageProps } from "../../lib/pageProps";
import { normalizeError } from "../../lib/api";
import { formatMoney, todayIst } from "../../lib/formats";
import { Button, EmptyState, ErrorBox, Loading, onChoice, PageHeader, SelectInput, cx } from "../../lib/kit";
import { navigate } from "../../lib/route";
import { isTypingTarget, ownsEnter, usePageKeys } from "../../lib/keys";
import { useSession } from "../session";
import { listFirstMedicines, medicinesKey, type Schedule, STOCK_SUMMARY_KEY, type StockFilter, type StockSummary, stockSummary } from "./calls";
import { filterOfRoute } from "./inventory";
import { MedicineDrawer } from "./MedicineDrawer";
import { MedicineTable } from "./MedicineTable";
import { MedicineForm } from "./MedicineForm";
import { StarterDialog } from "./StarterDialog";

const PAGE = 100;
const PANEL = "rounded-xl border border-slate-200 bg-white";
const DEBOUNCE_MS = 150;

const SCHEDULE_CHOICES: { value: Schedule | ""; label: string }[] = [
  { value: "", label: "Any schedule" },
  { value: "none", label: "Not scheduled" },
  { value: "h", label: "Schedule H" },
  { value: "h1", label: "Schedule H1" },
  { value: "x", label: "Schedule X" },
];

interface Chip {
  filter: StockFilter;
  label: string;
  count?: (s: StockSummary) => number;
  tone?: "amber" | "red";
}
const CHIPS: Chip[] = [
  { filter: "all", label: "All", count: (s) => s.medicines },
  { filter: "low", label: "Low stock", count: (s) => s.low, tone: "amber" },
  { filter: "out", label: "Out of stock", count: (s) => s.out, tone: "red" },
  { filter: "expiring", label: "Expiring in 90 days", count: (s) => s.expiring, tone: "amber" },
  { filter: "expired", label: "Expired on shelf", count: (s) => s.expired, tone: "red" },
  { filter: "inactive", label: "Switched off" },
];

function useDebounced<T>(value: T, ms: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const t = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(t);
  }, [value, ms]);
  return settled;
}

export default function InventoryPage({ id }: PageProps) {
  const { api, can } = useSession();
  const filter = filterOfRoute(id);
  const [text, setText] = useState("");
  const q = useDebounced(text, DEBOUNCE_MS);
  const [schedule, setSchedule] = useState<Schedule | null>(null);
  const [limit, setLimit] = useState(PAGE);
  const [selected, setSelected] = useState(0);
  const [openId, setOpenId] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [starter, setStarter] = useState(false);
  const searchRef = useRef<HTMLInputElement>(null);

  // A new search, filter or schedule starts again from the first page and the first row.
  const start = JSON.stringify([q, filter, schedule]);
  const [shape, setShape] = useState({ q, filter, schedule });
  if (shape.q !== q || shape.filter !== filter || shape.schedule !== schedule) {
    setShape({ q, filter, schedule });
    setLimit(PAGE);
    setSelected(0);
  }

  const summary = useQuery({ queryKey: STOCK_SUMMARY_KEY, queryFn: () => stockSummary(api) });
  const list = useQuery({
    queryKey: medicinesKey(q, filter, schedule, limit),
    queryFn: () => listFirstMedicines(api, { q, filter, schedule, limit }),
    placeholderData: keepPreviousData,
  });
  const rows = list.data?.rows ?? [];
  const total = list.data?.total ?? 0;
  const at = Math.min(selected, Math.max(rows.length - 1, 0));
  const today = todayIst();

  // The list's keys stand down under the drawer and the dialogs (usePageKeys); a field other than
  // the search box keeps its keys, and a button or link its Enter, which activates it.
  const keys = useRef({ rows, at });
  keys.current = { rows, at };
  usePageKeys((e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.target !== searchRef.current && (isTypingTarget(e) || (e.key === "Enter" && ownsEnter(e.target)))) return;
    const { rows: shown, at: now } = keys.current;
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setSelected(Math.min(now + 1, Math.max(shown.length - 1, 0)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setSelected(Math.max(now - 1, 0));
    } else if (e.key === "Enter" && shown[now]) {
      e.preventDefault();
      setOpenId(shown[now]!.id);
    }
  });
  const openRow = useCallback((i: number) => {
    const m = keys.current.rows[i];
    if (!m) return;
    setSelected(i);
    setOpenId(m.id);
  }, []);
  const showMore = useCallback(() => setLimit((l) => l + PAGE), []);

  const s = summary.data;
  const writes = can("catalog_write");
  const subtitle = s
    ? `Stock worth ${formatMoney(s.value_mrp)} at MRP${s.value_cost !== null ? ` · ${formatMoney(s.value_cost)} at cost` : ""}`
    : "Medicines, batches and stock";
  const openForm = () => setAdding(true);

  return (
    <div data-screen="inventory">
      <PageHeader
        title="Inventory"
        subtitle={subtitle}
        actions={
          (writes || can("stock_adjust")) && (
            <>
              {can("stock_adjust") && (
                <Button variant="ghost" onClick={() => navigate("counts")}>
                  Stock count
                </Button>
              )}
              {writes && (
                <>
                  <Button id="inventory-starter" variant="ghost" onClick={() => setStarter(true)}>
                    Starter list
                  </Button>
                  <Button variant="secondary" onClick={() => navigate("inventory/import")}>
                    Import list
                  </Button>
                  <Button id="inventory-add" onClick={openForm}>
                    Add medicine
                  </Button>
                </>
              )}
            </>
          )
        }
      />
      <div className="mb-3 space-y-2">
        <ErrorBox error={list.error ? normalizeError(list.error) : summary.error ? normalizeError(summary.error) : null} />
      </div>

      <div className="mb-3 space-y-3 rounded-xl border border-slate-200 bg-white p-3">
        <div className="flex flex-wrap items-center gap-2">
          <div className="relative min-w-64 flex-1">
            <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" aria-hidden />
            <input
              ref={searchRef}
              data-search=""
              type="search"
              aria-label="Search medicines"
              placeholder="Search name, composition, maker — or scan a barcode"
              value={text}
              onChange={(e) => setText(e.target.value)}
              className="h-10 w-full rounded-lg border border-slate-300 bg-white pr-9 pl-9 text-sm text-slate-900 placeholder:text-slate-500 focus:border-brand-500 focus:ring-2 focus:ring-brand-500/15 focus:outline-none"
            />
            {text !== "" && (
              <button
                type="button"
                aria-label="Clear search"
                onClick={() => {
                  setText("");
                  searchRef.current?.focus();
                }}
                className="absolute top-1/2 right-2 grid size-6 -translate-y-1/2 place-items-center rounded text-slate-500 hover:bg-slate-100"
              >
                <X className="size-4" aria-hidden />
              </button>
            )}
          </div>
          <SelectInput aria-label="Schedule" value={schedule ?? ""} onChange={onChoice(SCHEDULE_CHOICES, (v) => setSchedule(v || null))}>
            {SCHEDULE_CHOICES.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </SelectInput>
        </div>
        <div role="tablist" aria-label="Stock filter" className="flex flex-wrap gap-1.5">
          {CHIPS.map((c) => {
            const on = c.filter === filter;
            const n = s && c.count ? c.count(s) : null;
            return (
              <button
                key={c.filter}
                type="button"
                role="tab"
                aria-selected={on}
                data-filter={c.filter}
                onClick={() => navigate(c.filter === "all" ? "inventory" : `inventory/${c.filter}`)}
                className={cx(
                  "inline-flex h-8 items-center gap-1.5 rounded-full px-3 text-sm font-medium ring-1 ring-inset transition-colors",
                  on ? "bg-brand-700 text-white ring-brand-700" : "bg-white text-slate-700 ring-slate-300 hover:bg-slate-50",
                )}
              >
                {c.label}
                {n !== null && (
                  <span
                    className={cx(
                      "text-xs tabular-nums",
                      on ? "text-white" : n > 0 && c.tone === "amber" ? "font-semibold text-amber-700" : n > 0 && c.tone === "red" ? "font-semibold text-red-700" : "text-slate-500",
                    )}
                  >
                    {n}
                  </span>
                )}
              </button>
            );
          })}
        </div>
      </div>

      {list.isPending ? (
        <div className={PANEL}>
          <Loading />
        </div>
      ) : rows.length === 0 ? (
        <div className={cx(PANEL, "p-4")}>
          <NoRows q={q} filter={filter} writes={writes} onAdd={openForm} onStarter={() => setStarter(true)} />
        </div>
      ) : (
        <MedicineTable rows={rows} total={total} at={at} start={start} today={today} fetching={list.isFetching} settling={q !== text || list.isPlaceholderData} onOpen={openRow} onMore={showMore} />
      )}
      <p className="mt-2 text-xs text-slate-600">↑ ↓ to move · Enter to open · / to search</p>

      {openId && <MedicineDrawer id={openId} onClose={() => setOpenId(null)} />}
      <MedicineForm
        open={adding}
        medicine={null}
        onClose={() => setAdding(false)}
        onSaved={(newId) => {
          setAdding(false);
          setOpenId(newId);
        }}
      />
      <StarterDialog open={starter} onClose={() => setStarter(false)} />
    </div>
  );
}

function NoRows({ q, filter, writes, onAdd, onStarter }: { q: string; filter: StockFilter; writes: boolean; onAdd: () => void; onStarter: () => void }) {
  if (q.trim() !== "") {
    return (
      <div className="space-y-3 text-center">
        <EmptyState title={`Nothing matches “${q}”`} />
        {writes && (
          <Button variant="secondary" size="sm" onClick={onAdd}>
            Add “{q.trim()}”
          </Button>
        )}
      </div>
    );
  }
  if (filter !== "all") return <EmptyState title="Nothing here" />;
  if (!writes) return <EmptyState title="No medicines yet" />;
  return (
    <div className="space-y-3 text-center">
      <EmptyState title="No medicines yet" text="Import the list from your old software, start with ~100 common medicines, or add them one by one." />
      <div className="flex justify-center gap-2">
        <Button variant="secondary" size="sm" onClick={() => navigate("inventory/import")}>
          Import a stock list
        </Button>
        <Button variant="secondary" size="sm" onClick={onStarter}>
          Starter list
        </Button>
        <Button variant="secondary" size="sm" onClick={onAdd}>
          Add a medicine
        </Button>
      </div>
    </div>
  );
}
