import { useEffect, useMemo, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import {
  ArrowRight,
  Boxes,
  ReceiptText,
  ScrollText,
  Search,
  Settings2,
  ShieldCheck,
  Truck,
  type LucideIcon,
} from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { formatDate, formatDateTime, formatTime, todayIst } from "../../lib/formats";
import { Button, Dialog, ErrorBox, SectionCard, onChoice, SelectInput, TextInput, cx } from "../../lib/kit";
import { useSession } from "../session";
import { anyFilter, AUDIT_PEOPLE_KEY, type AuditFilters, auditPeople, type AuditQuery, type AuditRow, auditSearch, buildQuery, NO_FILTERS, TIMES } from "./auditQuery";
import { entityWord, splitDetail } from "./details";
import { AREAS, readDetail, tell, type AuditArea, type AuditTone, type Told } from "./sentences";

const AREA_ICON: Record<AuditArea, LucideIcon> = { sales: ReceiptText, stock: Boxes, purchases: Truck, security: ShieldCheck, setup: Settings2 };
const AREA_TINT: Record<AuditArea, string> = {
  sales: "bg-green-100 text-green-700",
  stock: "bg-sky-100 text-sky-700",
  purchases: "bg-violet-100 text-violet-700",
  security: "bg-brand-50 text-brand-700",
  setup: "bg-slate-100 text-slate-600",
};
const TONE_TEXT: Record<AuditTone, string> = { normal: "text-slate-900", warn: "text-amber-800", danger: "font-medium text-red-700" };

const istDay = (ms: number) => todayIst(ms);

function iconTint(told: Told) {
  if (told.tone === "danger") return "bg-red-100 text-red-700";
  if (told.tone === "warn") return "bg-amber-100 text-amber-700";
  return AREA_TINT[told.area];
}

interface Shown {
  query: AuditQuery;
  rows: AuditRow[];
  hasMore: boolean;
}

function DetailsDialog({ row, onClose }: { row: AuditRow; onClose: () => void }) {
  const detail = readDetail(row.detail);
  const told = tell(row.action, detail, row.entity_label);
  const { changes, details } = splitDetail(detail);
  const term = "text-xs font-semibold tracking-wide text-slate-500 uppercase";
  return (
    <Dialog
      open
      title="Activity details"
      onClose={onClose}
      id="audit-details"
      footer={
        <Button variant="secondary" onClick={onClose}>
          Close
        </Button>
      }
    >
      <div className="space-y-4 text-sm">
        <p className={TONE_TEXT[told.tone]}>{told.sentence}</p>
        <dl className="grid grid-cols-[8rem_1fr] gap-x-3 gap-y-1.5">
          <dt className={term}>Who</dt>
          <dd>{row.user_name ?? "System (automatic)"}</dd>
          <dt className={term}>When</dt>
          <dd>{formatDateTime(row.at, true)}</dd>
          <dt className={term}>Action</dt>
          <dd className="font-mono text-xs">{row.action}</dd>
          {row.entity && (
            <>
              <dt className={term}>Record</dt>
              <dd>
                {entityWord(row.entity)}
                {row.entity_label ? ` · ${row.entity_label}` : ""}
              </dd>
            </>
          )}
          <dt className={term}>Entry no.</dt>
          <dd>#{row.seq}</dd>
        </dl>
        {changes.length > 0 && (
          <div>
            <h3 className="mb-1 font-semibold text-slate-900">What changed</h3>
            <table className="w-full text-sm">
              <thead className="text-left text-xs text-slate-500">
                <tr>
                  <th className="py-1 pr-3">Field</th>
                  <th className="py-1 pr-3">Before</th>
                  <th className="py-1">After</th>
                </tr>
              </thead>
              <tbody>
                {changes.map((c) => (
                  <tr key={c.field}>
                    <td className="py-1 pr-3 text-slate-600">{c.field}</td>
                    <td className="py-1 pr-3 text-slate-500 line-through">{c.before}</td>
                    <td className="py-1 text-slate-900">{c.after}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
        {details.length > 0 && (
          <div>
            <h3 className="mb-1 font-semibold text-slate-900">Details</h3>
            <dl className="grid grid-cols-[8rem_1fr] gap-x-3 gap-y-1">
              {details.map(([k, v]) => (
                <div key={k} className="contents">
                  <dt className="text-slate-600">{k}</dt>
                  <dd className="break-words text-slate-900">{v}</dd>
                </div>
              ))}
            </dl>
          </div>
        )}
        {changes.length === 0 && details.length === 0 && <p className="text-slate-600">No further details were recorded for this entry.</p>}
        <p className="text-xs text-slate-500">Entries can't be edited or deleted. Patient names and results are never written to this log.</p>
      </div>
    </Dialog>
  );
}

function EntryRow({ row, onOpen }: { row: AuditRow; onOpen: () => void }) {
  const told = tell(row.action, readDetail(row.detail), row.entity_label);
  const Icon = told.known ? AREA_ICON[told.area] : ScrollText;
  return (
    <li className="flex items-start gap-3 px-5 py-2.5 hover:bg-slate-50" data-audit={row.action}>
      <span className="w-16 shrink-0 pt-1 text-xs whitespace-nowrap text-slate-500 tabular-nums">{formatTime(row.at)}</span>
      <span className={cx("grid size-7 shrink-0 place-items-center rounded-full", iconTint(told))}>
        <Icon className="size-3.5" aria-hidden />
      </span>
      <button type="button" data-row="" aria-label={`Details: ${told.sentence}`} onClick={onOpen} className="min-w-0 flex-1 text-left outline-none focus-visible:ring-2 focus-visible:ring-brand-500">
        <span className={cx("block text-sm", TONE_TEXT[told.tone])}>{told.sentence}</span>
        <span className="block text-xs text-slate-500">by {row.user_name ?? "System"}</span>
      </button>
      {row.bill_id && (
        <a href={`#/bill/${row.bill_id}`} className="shrink-0 pt-0.5 text-xs font-medium text-brand-700 hover:underline">
          Open bill <ArrowRight className="inline size-3" aria-hidden />
        </a>
      )}
    </li>
  );
}

/** The audit log, newest first, grouped by India date; it only reads. */
export function AuditLog() {
  const { api } = useSession();
  const [filters, setFilters] = useState<AuditFilters>(NO_FILTERS);
  const [typed, setTyped] = useState("");
  const [shown, setShown] = useState<Shown | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const [open, setOpen] = useState<AuditRow | null>(null);
  const latest = useRef(0);
  const people = useQuery({ queryKey: AUDIT_PEOPLE_KEY, queryFn: () => auditPeople(api) });
  const set = (change: Partial<AuditFilters>) => setFilters((f) => ({ ...f, ...change }));

  useEffect(() => {
    const text = typed.trim();
    const wait = setTimeout(() => setFilters((f) => (f.q === text ? f : { ...f, q: text })), 300);
    return () => clearTimeout(wait);
  }, [typed]);

  const query = useMemo(() => buildQuery(filters, todayIst()), [filters]);

  // Each search takes a ticket; an answer whose ticket is no longer the latest is dropped.
  const run = async (q: AuditQuery, append: boolean) => {
    const ticket = ++latest.current;
    setBusy(true);
    try {
      const page = await auditSearch(api, q);
      if (ticket !== latest.current) return;
      setError(null);
      setShown((prev) => ({
        query: append && prev ? prev.query : q,
        rows: append && prev ? [...prev.rows, ...page.rows] : page.rows,
        hasMore: page.has_more,
      }));
    } catch (e) {
      if (ticket === latest.current) setError(normalizeError(e));
    } finally {
      if (ticket === latest.current) setBusy(false);
    }
  };

  useEffect(() => {
    if (query) void run(query, false);
    else {
      latest.current++;
      setShown(null);
      setBusy(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query]);

  const rows = shown?.rows ?? [];
  const loadMore = () => {
    const last = rows[rows.length - 1];
    if (shown && last) void run({ ...shown.query, before_seq: last.seq }, true);
  };
  const today = todayIst();
  const selectClass = "w-auto";

  return (
    <SectionCard
      title="Audit log"
      icon={ScrollText}
      padded={false}
      description="Every change, sign-in and payment on this computer — it can't be edited, and tampering is detected. Click an entry for details."
      actions={
        <div className="relative w-64">
          <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" aria-hidden />
          <TextInput
            id="audit-search"
            data-search=""
            aria-label="Search the audit log"
            placeholder="Search person, order no, action…"
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            className="w-full pl-9"
          />
        </div>
      }
    >
      <div className="space-y-3 border-b border-slate-100 px-5 py-3">
        <div className="flex flex-wrap items-center gap-3">
          <SelectInput id="audit-time" aria-label="Time" value={filters.time} onChange={onChoice(TIMES, (time) => set({ time }))} className={selectClass}>
            {TIMES.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </SelectInput>
          {filters.time === "custom" && (
            <>
              <TextInput id="audit-from" type="date" aria-label="From date" max={filters.to || undefined} value={filters.from} onChange={(e) => set({ from: e.target.value })} className={selectClass} />
              <span className="text-sm text-slate-600">to</span>
              <TextInput id="audit-to" type="date" aria-label="To date" min={filters.from || undefined} value={filters.to} onChange={(e) => set({ to: e.target.value })} className={selectClass} />
            </>
          )}
          <SelectInput id="audit-person" aria-label="Person" value={filters.person} onChange={(e) => set({ person: e.target.value })} className={selectClass}>
            <option value="">Everyone</option>
            <option value="system">System (automatic)</option>
            {(people.data ?? []).map((p) => (
              <option key={p.user_id} value={p.user_id}>
                {p.name}
                {p.former ? " (former)" : ""}
              </option>
            ))}
          </SelectInput>
          <label className="ml-auto flex items-center gap-2 text-sm text-slate-700">
            <input id="audit-views" type="checkbox" checked={filters.views} onChange={(e) => set({ views: e.target.checked })} />
            Include views & searches
          </label>
        </div>
        <div className="flex flex-wrap gap-1.5" role="group" aria-label="Area">
          {[{ id: "all" as const, label: "Everything" }, ...AREAS].map((a) => (
            <button
              key={a.id}
              type="button"
              data-value={a.id}
              aria-pressed={filters.area === a.id}
              onClick={() => set({ area: a.id })}
              className={cx(
                "rounded-full border px-3 py-1 text-xs font-medium",
                filters.area === a.id ? "border-brand-600 text-brand-700" : "border-transparent bg-slate-100 text-slate-700 hover:text-slate-900",
              )}
            >
              {a.label}
            </button>
          ))}
        </div>
      </div>
      <div className="px-5 pt-3">
        <ErrorBox error={error} id="audit-error" />
      </div>
      {!query ? (
        <p className="px-5 py-6 text-sm text-red-700" id="audit-range">
          The start date is after the end date.
        </p>
      ) : rows.length === 0 ? (
        <p className="px-5 py-8 text-center text-sm text-slate-600" id="audit-empty">
          {busy ? "Loading…" : anyFilter(filters) ? "Nothing matches" : "No entries yet"}
        </p>
      ) : (
        <ol id="audit-list" className="pb-2">
          {rows.map((row, i) => {
            const day = istDay(row.at);
            const first = i === 0 || istDay(rows[i - 1]!.at) !== day;
            return (
              <li key={row.seq} className="list-none">
                {first && (
                  <h3 className="bg-slate-50 px-5 py-1.5 text-xs font-semibold tracking-wide text-slate-600 uppercase">
                    {day === today ? `Today · ${formatDate(row.at)}` : formatDate(row.at)}
                  </h3>
                )}
                <ul>
                  <EntryRow row={row} onOpen={() => setOpen(row)} />
                </ul>
              </li>
            );
          })}
        </ol>
      )}
      {query && shown?.hasMore && (
        <div className="px-5 pb-4 text-center">
          <Button id="audit-more" variant="secondary" busy={busy} onClick={loadMore}>
            Load more
          </Button>
        </div>
      )}
      {open && <DetailsDialog row={open} onClose={() => setOpen(null)} />}
    </SectionCard>
  );
}
