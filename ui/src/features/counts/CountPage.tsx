import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Printer, Trash2, X } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { expiryLevel, formatDateTime, formatExpiry, formatMoney, formatQty } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Badge, Button, Card, cx, Dialog, EmptyState, ErrorBox, Loading, PageHeader, TextInput, useToast } from "../../lib/kit";
import type { PageProps } from "../../lib/pageProps";
import { SETTINGS_KEY, useSession } from "../session";
import { cancelCount, countDetail, type CountDetail, countFindKey, countKey, type StockCountLine, COUNTS_KEY, findMedicines, medicineDetail, MEDICINES_KEY, type MedicineDetail, postCount, recordCount, removeCountLine } from "./calls";
import { differenceValue, lineDifference, splitUnits } from "./countMath";
import { CountQtyEntry } from "./CountQtyEntry";
import { printCountSheet, printDifferences, type PrintShop } from "./countPrints";
import { STATUS_LABELS } from "./StatusBadge";
import { getSettings } from "../shop-settings";

const EXPIRY_TONES = { expired: "red", soon: "red", near: "amber", ok: "slate" } as const;

function ExpiryChip({ expiry, today }: { expiry: string; today: string }) {
  return <Badge tone={EXPIRY_TONES[expiryLevel(expiry, today)]}>{formatExpiry(expiry)}</Badge>;
}

function todayText(): string {
  return new Date(Date.now() + 19_800_000).toISOString().slice(0, 10);
}

function Figure({ label, value, tone, sub, id }: { label: string; value: string; tone?: string; sub: string; id: string }) {
  return (
    <Card>
      <div className="text-xs font-semibold tracking-wide text-slate-600 uppercase">{label}</div>
      <div id={id} className={cx("mt-1 text-2xl font-semibold tabular-nums", tone ?? "text-slate-900")}>{value}</div>
      <div className="mt-1 text-xs text-slate-600">{sub}</div>
    </Card>
  );
}

/** Saves one count and says how it compares; answers whether it was saved. */
function useRecord(detail: CountDetail) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  return async (batchId: string, units: number, name: string): Promise<boolean> => {
    try {
      const line = await recordCount(api, detail.count.id, batchId, units);
      const d = line.counted_units - line.expected_units;
      if (d === 0) toast(`${name}: matches`, "success");
      else toast(`${name}: ${d > 0 ? "+" : "−"}${formatQty(Math.abs(d), line)} against the system`, "info");
      void client.invalidateQueries({ queryKey: countKey(detail.count.id) });
      void client.invalidateQueries({ queryKey: COUNTS_KEY });
      return true;
    } catch (e) {
      toast(normalizeError(e).message, "error");
      return false;
    }
  };
}

function CountingPanel({ detail }: { detail: CountDetail }) {
  const { api } = useSession();
  const toast = useToast();
  const record = useRecord(detail);
  const [q, setQ] = useState("");
  const [picked, setPicked] = useState<MedicineDetail | null>(null);
  const found = useQuery({ queryKey: countFindKey(q), queryFn: () => findMedicines(api, q.trim()), enabled: q.trim() !== "" });

  const pick = async (id: string) => {
    try {
      setPicked(await medicineDetail(api, id));
      setQ("");
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };

  return (
    <Card title="Count an item">
      <div className="relative">
        <TextInput
          id="count-find"
          data-search=""
          value={q}
          placeholder="Scan or find an item to count"
          aria-label="Scan or find an item to count"
          onChange={(e) => setQ(e.target.value)}
          onKeyDown={(e) => {
            const first = found.data?.rows[0];
            if (e.key === "Enter" && first) {
              e.preventDefault();
              void pick(first.id);
            }
          }}
        />
        {q.trim() !== "" && found.data && found.data.rows.length > 0 && (
          <ul className="absolute z-10 mt-1 w-full rounded-lg border border-slate-200 bg-white shadow-lg" role="listbox">
            {found.data.rows.map((m) => (
              <li key={m.id}>
                <button type="button" className="w-full px-3 py-2 text-left text-sm hover:bg-slate-50" onClick={() => void pick(m.id)} data-found={m.name}>
                  <span className="font-medium text-slate-900">{m.name}</span>
                  {m.manufacturer && <span className="ml-2 text-xs text-slate-600">{m.manufacturer}</span>}
                  {m.rack && <span className="ml-2 text-xs text-slate-600">rack {m.rack}</span>}
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      {picked && (
        <div className="mt-3 rounded-lg border border-slate-200 p-3" data-picked="">
          <div className="flex items-center justify-between">
            <div>
              <span className="font-semibold text-slate-900">{picked.medicine.name}</span>
              {picked.medicine.rack && <span className="ml-2 text-sm text-slate-600">rack {picked.medicine.rack}</span>}
            </div>
            <button type="button" className="text-sm text-brand-700 hover:underline" onClick={() => setPicked(null)}>
              Close
            </button>
          </div>
          {picked.batches.length === 0 ? (
            <p className="mt-2 text-sm text-slate-600">No batches. Stock that isn't in the system comes in through a purchase or opening stock in Inventory.</p>
          ) : (
            <ul className="mt-2 divide-y divide-slate-100">
              {picked.batches.map((b, i) => (
                <li key={b.id} className="flex flex-wrap items-center gap-3 py-2">
                  <span className="font-mono text-sm text-slate-900">{b.batch_no}</span>
                  <ExpiryChip expiry={b.expiry} today={picked.today} />
                  <span className="text-sm text-slate-700">MRP {formatMoney(b.mrp)}</span>
                  <span className="ml-auto">
                    <CountQtyEntry
                      label={`${picked.medicine.name} ${b.batch_no}`}
                      packSize={picked.medicine.pack_size}
                      packUnit={picked.medicine.pack_unit}
                      looseUnit={picked.medicine.loose_unit}
                      autoFocus={i === 0}
                      onSave={(units) => record(b.id, units, picked.medicine.name)}
                    />
                  </span>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </Card>
  );
}

function UncountedTable({ detail }: { detail: CountDetail }) {
  const record = useRecord(detail);
  const today = todayText();
  return (
    <Card title={`Still to count (${detail.uncounted_total})`} padded={false}>
      <div className="tq-kept-first max-h-[50vh] overflow-auto">
        <table className="w-full text-sm" id="uncounted-table">
          <thead className="sticky top-0 bg-slate-50 text-left text-xs font-semibold text-slate-600 uppercase">
            <tr>
              <th className="px-4 py-2">Rack</th>
              <th className="px-4 py-2">Item</th>
              <th className="px-4 py-2">Batch / exp</th>
              <th className="px-4 py-2">On the shelf</th>
            </tr>
          </thead>
          <tbody className="divide-y divide-slate-100">
            {detail.uncounted.map((u) => (
              <tr key={u.batch_id} data-uncounted={u.batch_no}>
                <td className="px-4 py-2 text-slate-700">{u.rack || "—"}</td>
                <td className="px-4 py-2">
                  <div className="text-slate-900">{u.name}</div>
                  {u.manufacturer && <div className="text-xs text-slate-600">{u.manufacturer}</div>}
                </td>
                <td className="px-4 py-2">
                  <span className="font-mono text-slate-900">{u.batch_no}</span> <ExpiryChip expiry={u.expiry} today={today} />
                </td>
                <td className="px-4 py-2">
                  <CountQtyEntry
                    label={`${u.name} ${u.batch_no}`}
                    packSize={u.pack_size}
                    packUnit={u.pack_unit}
                    looseUnit={u.loose_unit}
                    onSave={(units) => record(u.batch_id, units, u.name)}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {detail.uncounted_total > detail.uncounted.length && (
        <p className="px-4 py-2 text-xs text-slate-600">Showing the first {detail.uncounted.length}. Counted ones drop off and the next show up.</p>
      )}
    </Card>
  );
}

function CountedTable({ detail, canChange }: { detail: CountDetail; canChange: boolean }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const record = useRecord(detail);
  const [recount, setRecount] = useState<string | null>(null);
  const open = detail.count.status === "open" && canChange;

  const remove = async (line: StockCountLine) => {
    try {
      await removeCountLine(api, detail.count.id, line.id);
      void client.invalidateQueries({ queryKey: countKey(detail.count.id) });
      void client.invalidateQueries({ queryKey: COUNTS_KEY });
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };

  return (
    <Card title={`Counted (${detail.lines.length})`} padded={false}>
      {detail.lines.length === 0 ? (
        <EmptyState
          title="Nothing counted yet"
          text="Scan an item, or type counts into the list above. The system's quantity is never shown before you count — count what you see."
        />
      ) : (
        <table className="w-full text-sm" id="counted-table">
          <thead className="bg-slate-50 text-left text-xs font-semibold text-slate-600 uppercase">
            <tr>
              <th className="px-4 py-2">Item</th>
              <th className="px-4 py-2">Batch / exp</th>
              <th className="px-4 py-2 text-right">System</th>
              <th className="px-4 py-2 text-right">Counted</th>
              <th className="px-4 py-2 text-right">Difference</th>
              <th className="px-4 py-2 text-right">Value (MRP)</th>
              {open && <th className="px-4 py-2" />}
            </tr>
          </thead>
          <tbody className="divide-y divide-slate-100">
            {detail.lines.map((l) => {
              const d = lineDifference(l);
              return (
                <tr key={l.id} data-line={l.batch_no}>
                  <td className="px-4 py-2">
                    <div className="text-slate-900">{l.name}</div>
                    <div className="text-xs text-slate-600">
                      {[l.rack ? `rack ${l.rack}` : "", l.by_name ?? "", formatDateTime(l.counted_at)].filter(Boolean).join(" · ")}
                    </div>
                  </td>
                  <td className="px-4 py-2">
                    <span className="font-mono text-slate-900">{l.batch_no}</span> <span className="text-slate-600">{formatExpiry(l.expiry)}</span>
                  </td>
                  <td className="px-4 py-2 text-right tabular-nums text-slate-700">{formatQty(l.expected_units, l)}</td>
                  <td className="px-4 py-2 text-right tabular-nums">
                    {open && recount === l.id ? (
                      <CountQtyEntry
                        label={`${l.name} ${l.batch_no}`}
                        packSize={l.pack_size}
                        packUnit={l.pack_unit}
                        looseUnit={l.loose_unit}
                        initial={splitUnits(l.counted_units, l.pack_size)}
                        autoFocus
                        onSave={async (units) => {
                          const saved = await record(l.batch_id, units, l.name);
                          if (saved) setRecount(null);
                          return saved;
                        }}
                      />
                    ) : open ? (
                      <button type="button" title="Count again" className="text-brand-700 hover:underline" onClick={() => setRecount(l.id)}>
                        {formatQty(l.counted_units, l)}
                      </button>
                    ) : (
                      formatQty(l.counted_units, l)
                    )}
                  </td>
                  <td className={cx("px-4 py-2 text-right tabular-nums", d === 0 ? "text-slate-500" : d > 0 ? "text-green-700" : "text-red-700")} data-difference="">
                    {d === 0 ? "✓" : `${d > 0 ? "+" : "−"}${formatQty(Math.abs(d), l)}`}
                  </td>
                  <td className="px-4 py-2 text-right tabular-nums" data-value="">
                    {d === 0 ? "" : formatMoney(differenceValue(d, l.mrp, l.pack_size))}
                  </td>
                  {open && (
                    <td className="px-4 py-2 text-right">
                      <button type="button" aria-label={`Remove ${l.name}`} className="text-slate-500 hover:text-red-700" onClick={() => void remove(l)}>
                        <Trash2 className="size-4" aria-hidden />
                      </button>
                    </td>
                  )}
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </Card>
  );
}

function PostDialog({ detail, open, onClose }: { detail: CountDetail; open: boolean; onClose: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [zero, setZero] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const { count, totals } = detail;
  const changes = totals.short_lines + totals.extra_lines;

  useEffect(() => {
    if (open) {
      setZero(false);
      setError(null);
    }
  }, [open]);

  const post = async () => {
    setBusy(true);
    setError(null);
    try {
      const posted = await postCount(api, count.id, count.version, zero);
      const held = posted.held_elsewhere.length;
      toast(
        `Posted ${count.count_no} — stock now matches the count` +
          (held > 0 ? `. ${held} ${held === 1 ? "batch is" : "batches are"} on another open count and kept as they are.` : ""),
        "success",
      );
      onClose();
      void client.invalidateQueries({ queryKey: countKey(count.id) });
      void client.invalidateQueries({ queryKey: COUNTS_KEY });
      void client.invalidateQueries({ queryKey: MEDICINES_KEY });
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      id="post-count"
      title={`Post ${count.count_no}`}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>Keep counting</Button>
          <Button id="post-count-confirm" busy={busy} onClick={() => void post()}>Post count</Button>
        </>
      }
    >
      <div className="space-y-3 text-sm text-slate-700">
        <p>
          {`${totals.counted} batches counted. `}
          {changes > 0 ? (
            <>
              {`Stock changes on ${changes}: `}
              <span className="text-red-700">−{formatMoney(totals.short_mrp)}</span> and <span className="text-green-700">+{formatMoney(totals.extra_mrp)}</span> at MRP.
            </>
          ) : (
            "Everything matched — nothing changes."
          )}
        </p>
        {count.scope !== "manual" && detail.uncounted_total > 0 && (
          <label className="flex items-start gap-2 rounded-lg border border-amber-200 bg-amber-50 p-3 text-amber-900">
            <input id="zero-uncounted" type="checkbox" checked={zero} onChange={(e) => setZero(e.target.checked)} className="mt-1" />
            <span>
              <b>{detail.uncounted_total} batches weren't counted.</b> Tick to take them as not on the shelf and set them to zero. Leave unticked to keep them as they are.
            </span>
          </label>
        )}
        <p>Each difference is saved as a stock-count move with this count's number. Posting can't be undone; a wrong count is fixed by counting again.</p>
        <ErrorBox error={error} />
      </div>
    </Dialog>
  );
}

function CancelDialog({ detail, open, onClose }: { detail: CountDetail; open: boolean; onClose: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const cancel = async () => {
    setBusy(true);
    try {
      await cancelCount(api, detail.count.id, detail.count.version);
      void client.invalidateQueries({ queryKey: countKey(detail.count.id) });
      void client.invalidateQueries({ queryKey: COUNTS_KEY });
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setBusy(false);
      onClose();
    }
  };
  return (
    <Dialog
      open={open}
      id="cancel-count"
      title="Cancel count"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>Keep it</Button>
          <Button id="cancel-count-confirm" variant="danger" busy={busy} onClick={() => void cancel()}>Cancel count</Button>
        </>
      }
    >
      <p className="text-sm text-slate-700">{`Cancel ${detail.count.count_no}? Nothing counted in it changes stock.`}</p>
    </Dialog>
  );
}

export default function CountPage({ id }: PageProps) {
  const { api, can } = useSession();
  const toast = useToast();
  const countId = id ?? "";
  const detail = useQuery({ queryKey: countKey(countId), queryFn: () => countDetail(api, countId), enabled: countId !== "" });
  const settings = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api) });
  const [dialog, setDialog] = useState<"post" | "cancel" | null>(null);
  const d = detail.data;
  const canChange = can("stock_adjust");
  const open = d?.count.status === "open";

  const print = (run: (detail: CountDetail, shop: PrintShop) => Promise<void>) => {
    if (!d || !settings.data) return;
    run(d, settings.data).catch((e: unknown) => toast(normalizeError(e).message, "error"));
  };

  const subtitle = !d
    ? undefined
    : d.count.status === "posted" && d.count.posted_at
      ? `Posted ${formatDateTime(d.count.posted_at)}${d.count.posted_by_name ? ` by ${d.count.posted_by_name}` : ""}`
      : `${STATUS_LABELS[d.count.status]} · started ${formatDateTime(d.count.created_at)}`;

  return (
    <div className="space-y-4" data-screen="count">
      <Button variant="ghost" size="sm" onClick={() => navigate("counts")}>
        <ArrowLeft className="size-4" aria-hidden /> Back
      </Button>
      <PageHeader
        title={d ? `${d.count.title} · ${d.count.count_no}` : "Stock count"}
        subtitle={subtitle}
        actions={
          d && (
            <>
              {open && d.count.scope !== "manual" && (
                <Button id="print-count-sheet" variant="secondary" onClick={() => print(printCountSheet)}>
                  <Printer className="size-4" aria-hidden /> Count sheet
                </Button>
              )}
              {d.lines.length > 0 && (
                <Button id="print-differences" variant="secondary" onClick={() => print(printDifferences)}>
                  <Printer className="size-4" aria-hidden /> Differences
                </Button>
              )}
              {open && canChange && (
                <>
                  <Button id="cancel-count-open" variant="secondary" onClick={() => setDialog("cancel")}>
                    <X className="size-4" aria-hidden /> Cancel count
                  </Button>
                  <Button id="post-count-open" onClick={() => setDialog("post")}>Post count</Button>
                </>
              )}
            </>
          )
        }
      />
      <ErrorBox error={detail.error ? normalizeError(detail.error) : null} />
      {!d ? (
        detail.isPending && <Loading />
      ) : (
        <>
          <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
            <Figure
              id="count-counted"
              label="Counted"
              value={String(d.totals.counted)}
              sub={`${d.totals.matched} matched${open && d.count.scope !== "manual" ? ` · ${d.uncounted_total} still to count` : ""}`}
            />
            <Figure
              id="count-short"
              label="Short"
              value={formatMoney(d.totals.short_mrp)}
              tone={d.totals.short_lines > 0 ? "text-red-700" : undefined}
              sub={`${d.totals.short_lines} batches · at MRP${d.totals.short_cost !== null ? ` · ${formatMoney(d.totals.short_cost)} at cost` : ""}`}
            />
            <Figure
              id="count-extra"
              label="Extra"
              value={formatMoney(d.totals.extra_mrp)}
              tone={d.totals.extra_lines > 0 ? "text-green-700" : undefined}
              sub={`${d.totals.extra_lines} batches · at MRP${d.totals.extra_cost !== null ? ` · ${formatMoney(d.totals.extra_cost)} at cost` : ""}`}
            />
            <Figure
              id="count-net"
              label="Net"
              value={formatMoney(d.totals.extra_mrp - d.totals.short_mrp)}
              sub={d.totals.no_cost_lines > 0 ? `${d.totals.no_cost_lines} batches have no cost` : "at MRP"}
            />
          </div>
          {open && canChange && <CountingPanel detail={d} />}
          {open && canChange && d.uncounted_total > 0 && <UncountedTable detail={d} />}
          <CountedTable detail={d} canChange={canChange} />
          <PostDialog detail={d} open={dialog === "post"} onClose={() => setDialog(null)} />
          <CancelDialog detail={d} open={dialog === "cancel"} onClose={() => setDialog(null)} />
        </>
      )}
    </div>
  );
}
