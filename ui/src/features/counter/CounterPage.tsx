import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { keepPreviousData, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Pause, Plus, Trash2 } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { expiryLevel, formatDateTime, formatExpiry, formatMoney, formatQty, formatTime, packLabel, plural, scheduleBadge, todayIst } from "../../lib/formats";
import { focusWhenReady, useListNav } from "../../lib/keys";
import { ACTIVE_OPTION, Badge, Button, cx, Dialog, ErrorBox, Loading, Segmented, useToast } from "../../lib/kit";
import { navigate } from "../../lib/route";
import { EXPIRY_CLASSES, PAYMENT_MODE_LABELS, PAYMENT_MODES, type PaymentMode } from "../../lib/vocab";
import { useSession } from "../session";
import {
  billLabel,
  changeDue,
  newBill,
  parseDiscount,
  parseQty,
  paymentsToPost,
  qtyHint,
  qtyText,
  quoteInput,
  looksLikeBarcode,
  readBill,
  scannedRow,
  splitBalance,
  upiPart,
  withWalkIn,
  type BillLine,
  type CounterBill,
  type CounterMedicine,
} from "./bill";
import {
  DRAFTS_KEY,
  billingMissing,
  counterBatches,
  dropDraft,
  listDrafts,
  postBill,
  quoteBill,
  saveDraft,
  searchMedicines,
  type BillDraft,
  type BillQuote,
} from "./calls";
import { printBill } from "../bills";
import type { SaleDetail } from "../../lib/sales";
import { CustomerCard, PrescriptionCard } from "./PartyCards";
import { ReturnFinder } from "./ReturnFinder";
import { UpiQr } from "./UpiQr";

const SEARCH_WAIT_MS = 90;
const QUOTE_WAIT_MS = 120;
const QUOTE_KEEP_MS = 30_000;
const HOLD_WAIT_MS = 500;

/** A value that follows `value` once it has stood still for `ms`. */
function useSettled<T>(value: T, ms: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const t = window.setTimeout(() => setSettled(value), ms);
    return () => window.clearTimeout(t);
  }, [value, ms]);
  return settled;
}

function ScheduleBadge({ schedule }: { schedule: string }) {
  const badge = scheduleBadge(schedule);
  return badge ? <Badge tone="violet">{badge}</Badge> : null;
}

// ---- the medicine search -----------------------------------------------------------------

function MedicineSearch({ onTake, onEmptyEnter, inputRef }: {
  onTake: (m: CounterMedicine) => void;
  onEmptyEnter: () => void;
  inputRef: React.RefObject<HTMLInputElement | null>;
}) {
  const { api } = useSession();
  const toast = useToast();
  const [text, setText] = useState("");
  const trimmed = text.trim();
  const asked = useSettled(trimmed, SEARCH_WAIT_MS);
  const search = useQuery({
    queryKey: ["counter-search", asked],
    queryFn: () => searchMedicines(api, asked),
    enabled: asked !== "",
    placeholderData: keepPreviousData,
  });
  const rows = useMemo(() => (search.data?.rows ?? []).filter((r) => r.active !== false), [search.data]);
  const current = asked === trimmed && !search.isPlaceholderData && !search.isFetching && search.data !== undefined;
  // An Enter that came before its answer (a scanner types the code and Enter at once).
  const [waiting, setWaiting] = useState<string | null>(null);

  const take = useCallback(
    (m: CounterMedicine) => {
      setText("");
      setWaiting(null);
      onTake(m);
    },
    [onTake],
  );
  const nav = useListNav(rows, (m) => take(m), () => setText(""));

  // The first row for an Enter on this text; a scanned code that no medicine carries adds
  // nothing, and the box is emptied for the next scan.
  const takeFirst = useCallback(
    (typed: string) => {
      const row = scannedRow(typed, rows);
      if (row) return take(row);
      setText("");
      toast(looksLikeBarcode(typed) ? `No medicine has barcode ${typed}` : `Nothing matches “${typed}”`, "warning");
    },
    [rows, take, toast],
  );
  useEffect(() => {
    if (waiting === null || waiting !== trimmed || !current) return;
    setWaiting(null);
    takeFirst(waiting);
  }, [waiting, trimmed, current, takeFirst]);

  const onKeyDown = (e: ReactKeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter" && !e.shiftKey) {
      e.preventDefault();
      if (trimmed === "") return onEmptyEnter();
      if (!current) return setWaiting(trimmed);
      if (nav.active > 0 && rows[nav.active]) return take(rows[nav.active]!);
      if (rows.length > 0 || looksLikeBarcode(trimmed)) takeFirst(trimmed);
      return;
    }
    nav.onKeyDown(e);
  };

  const today = todayIst();
  return (
    <div className="relative">
      <input
        ref={inputRef}
        id="counter-search"
        data-search=""
        autoFocus
        autoComplete="off"
        aria-label="Find medicine"
        placeholder="Find medicine — name, composition, maker, or scan  (F3)"
        className="w-full rounded-lg border border-slate-300 bg-white px-3 py-2.5 text-sm text-slate-900 xl:text-base shadow-sm outline-none focus:border-brand-500 focus:ring-2 focus:ring-brand-200"
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setWaiting(null);
        }}
        onKeyDown={onKeyDown}
      />
      {trimmed !== "" && (
        <div
          ref={nav.listRef as React.RefObject<HTMLDivElement>}
          role="listbox"
          id="counter-search-list"
          className="absolute inset-x-0 top-full z-20 mt-1 max-h-96 overflow-auto rounded-lg border border-slate-200 bg-white shadow-lg"
        >
          {search.data === undefined ? (
            <p className="px-3 py-2 text-sm text-slate-600">Searching…</p>
          ) : rows.length === 0 ? (
            <p className="px-3 py-2 text-sm text-slate-600">Nothing matches “{trimmed}”</p>
          ) : (
            rows.map((m, i) => (
              <div
                key={m.id}
                data-search-row={m.name}
                {...nav.optionProps(i)}
                onMouseDown={(e) => {
                  e.preventDefault();
                  take(m);
                }}
                className={cx(
                  "flex cursor-pointer items-center gap-3 px-3 py-2 text-sm",
                  i === nav.active ? ACTIVE_OPTION : "",
                  m.stock_units <= 0 ? "opacity-60" : "",
                )}
              >
                <div className="min-w-0 flex-1">
                  <div className="flex items-center gap-2 font-medium text-slate-900">
                    {m.name} <ScheduleBadge schedule={m.schedule} />
                  </div>
                  <div className="truncate text-xs text-slate-600">
                    {[m.salt, m.manufacturer, packLabel(m)].filter(Boolean).join(" · ")}
                  </div>
                </div>
                <div className="text-right text-xs text-slate-700">
                  {m.stock_units > 0 ? formatQty(m.stock_units, m) : <span className="text-red-700">Out of stock</span>}
                  <div>
                    {m.nearest_expiry && (
                      <span className={cx("rounded px-1", EXPIRY_CLASSES[expiryLevel(m.nearest_expiry, today)])}>{formatExpiry(m.nearest_expiry)}</span>
                    )}
                    {m.rack ? ` · Rack ${m.rack}` : ""} · {formatMoney(m.sale || m.mrp || 0)}
                  </div>
                </div>
              </div>
            ))
          )}
        </div>
      )}
    </div>
  );
}

// ---- one line of the bill ----------------------------------------------------------------

function QtyField({ line, index, onUnits, onDone, onFocus }: {
  line: BillLine;
  index: number;
  onUnits: (units: number) => void;
  onDone: () => void;
  onFocus: () => void;
}) {
  const [text, setText] = useState(() => qtyText(line.units, line.medicine));
  // Units changed elsewhere (one more pack from the search) rewrite the text.
  useEffect(() => {
    setText((t) => (parseQty(t, line.medicine) === line.units ? t : qtyText(line.units, line.medicine)));
  }, [line.units, line.medicine]);
  const valid = parseQty(text, line.medicine) !== null;
  return (
    <div>
      <input
        id={`qty-${index}`}
        aria-label={`Quantity of ${line.medicine.name}`}
        aria-invalid={!valid || undefined}
        className={cx(
          "w-16 rounded border px-2 py-1 text-right text-sm",
          valid ? "border-slate-300 bg-white text-slate-900" : "border-red-500 bg-red-50 text-red-800",
        )}
        value={text}
        onFocus={(e) => {
          onFocus();
          e.target.select();
        }}
        onChange={(e) => {
          setText(e.target.value);
          const units = parseQty(e.target.value, line.medicine);
          if (units !== null) onUnits(units);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" && valid) {
            e.preventDefault();
            onDone();
          }
        }}
      />
      <div className="mt-0.5 text-[11px] text-slate-600">{qtyHint(line.units, line.medicine)}</div>
    </div>
  );
}

function DiscountField({ line, onBp, onDone, onFocus }: { line: BillLine; onBp: (bp: number) => void; onDone: () => void; onFocus: () => void }) {
  const [text, setText] = useState(line.discount_bp ? String(line.discount_bp / 100) : "");
  return (
    <input
      aria-label={`Discount % of ${line.medicine.name}`}
      placeholder="0"
      inputMode="decimal"
      className="w-12 rounded border border-slate-300 bg-white px-1.5 py-1 text-right text-sm text-slate-900"
      value={text}
      onFocus={onFocus}
      onChange={(e) => {
        setText(e.target.value);
        const bp = parseDiscount(e.target.value);
        if (bp !== null) onBp(bp);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          onDone();
        }
      }}
    />
  );
}

/**
 * A dialog's list takes the keyboard wherever the focus is in the dialog, but for the buttons
 * that act on their own (marked data-own-keys).
 */
function useDialogListKeys(nav: ReturnType<typeof useListNav>) {
  const latest = useRef(nav.onKeyDown);
  latest.current = nav.onKeyDown;
  useEffect(() => {
    (nav.listRef.current as HTMLElement | null)?.focus();
    const onKey = (e: KeyboardEvent) => {
      if ((e.target as HTMLElement | null)?.closest?.("[data-own-keys]")) return;
      if (!["ArrowDown", "ArrowUp", "PageDown", "PageUp", "Enter"].includes(e.key)) return;
      latest.current(e as unknown as ReactKeyboardEvent);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
}

// ---- the batch picker --------------------------------------------------------------------

function BatchPicker({ line, onChoose, onClose }: { line: BillLine; onChoose: (batchId: string | null) => void; onClose: () => void }) {
  const { api } = useSession();
  const query = useQuery({ queryKey: ["counter-batches", line.medicine.id], queryFn: () => counterBatches(api, line.medicine.id) });
  const today = query.data?.today ?? todayIst();
  const choices = useMemo(() => [null, ...(query.data?.batches ?? [])], [query.data]);
  const choose = (i: number) => {
    const b = choices[i];
    if (b && b.expiry < today) return;
    onChoose(b ? b.id : null);
  };
  const nav = useListNav(choices, (_, i) => choose(i), onClose);
  const { setActive } = nav;
  useDialogListKeys(nav);
  useEffect(() => {
    if (!query.data) return;
    const at = choices.findIndex((b) => (b ? b.id : null) === line.batch_id);
    setActive(Math.max(at, 0));
  }, [query.data]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <Dialog open wide title={`Batch — ${line.medicine.name}`} onClose={onClose} id="batch-picker">
      {!query.data ? (
        <Loading />
      ) : (
        <div ref={nav.listRef as React.RefObject<HTMLDivElement>} role="listbox" tabIndex={0} className="max-h-80 overflow-auto outline-none" aria-label="Batches">
          {choices.map((b, i) => {
            const expired = b !== null && b.expiry < today;
            return (
              <div
                key={b?.id ?? "auto"}
                {...nav.optionProps(i)}
                data-batch={b?.batch_no ?? "auto"}
                aria-disabled={expired || undefined}
                onClick={() => choose(i)}
                className={cx("flex items-center gap-3 rounded px-3 py-2 text-sm", i === nav.active ? ACTIVE_OPTION : "", expired ? "opacity-50" : "cursor-pointer")}
              >
                {b === null ? (
                  <span className="font-medium text-slate-900">
                    Automatic <span className="font-normal text-slate-600">— earliest expiry first (FEFO)</span>
                  </span>
                ) : (
                  <>
                    <span className="w-28 font-medium text-slate-900">{b.batch_no}</span>
                    <span className={cx("rounded px-1.5 text-xs", EXPIRY_CLASSES[expiryLevel(b.expiry, today)])}>
                      {formatExpiry(b.expiry)}
                      {expired ? " · expired" : ""}
                    </span>
                    <span className="flex-1 text-slate-700">{formatQty(b.qty_units, line.medicine)}</span>
                    <span className="text-right text-slate-900">
                      {formatMoney(b.sale)}
                      {b.sale < b.mrp && <div className="text-[11px] text-slate-600">MRP {formatMoney(b.mrp)}</div>}
                    </span>
                  </>
                )}
              </div>
            );
          })}
        </div>
      )}
      <p className="mt-2 text-xs text-slate-600">↑ ↓ and Enter to choose · expired batches can't be sold</p>
    </Dialog>
  );
}

// ---- held bills --------------------------------------------------------------------------

function HeldBillsDialog({ drafts, canHold, onRecall, onDrop, onHold, onClose }: {
  drafts: BillDraft[];
  canHold: boolean;
  onRecall: (d: BillDraft) => void;
  onDrop: (d: BillDraft) => void;
  onHold: () => void;
  onClose: () => void;
}) {
  const nav = useListNav(drafts, (d) => onRecall(d), onClose);
  useDialogListKeys(nav);
  return (
    <Dialog
      open
      wide
      id="held-bills"
      title="Bills on hold"
      onClose={onClose}
      footer={
        canHold ? (
          <Button variant="secondary" id="hold-and-new" data-own-keys="" onClick={onHold}>
            <Pause className="size-4" aria-hidden /> Hold this bill, start a new one
          </Button>
        ) : undefined
      }
    >
      {drafts.length === 0 ? (
        <p className="text-sm text-slate-700">No other bills are on hold. Up to five can wait while you serve someone else.</p>
      ) : (
        <>
          <div ref={nav.listRef as React.RefObject<HTMLDivElement>} role="listbox" tabIndex={0} aria-label="Bills on hold" className="outline-none">
            {drafts.map((d, i) => (
              <div key={d.id} {...nav.optionProps(i)} data-held={d.label} onClick={() => onRecall(d)} className={cx("flex cursor-pointer items-center gap-3 rounded px-3 py-2", i === nav.active ? ACTIVE_OPTION : "")}>
                <div className="flex-1">
                  <div className="font-medium text-slate-900">{d.label || "Bill"}</div>
                  <div className="text-xs text-slate-600">
                    {d.lines} {plural(d.lines, "item")} · {formatDateTime(d.updated_at)}
                    {d.by_name ? ` · ${d.by_name}` : ""}
                  </div>
                </div>
                <button
                  type="button"
                  data-own-keys=""
                  aria-label="Drop held bill"
                  className="rounded p-1 text-slate-500 hover:bg-red-50 hover:text-red-700"
                  onClick={(e) => {
                    e.stopPropagation();
                    onDrop(d);
                  }}
                >
                  <Trash2 className="size-4" aria-hidden />
                </button>
              </div>
            ))}
          </div>
          <p className="mt-2 text-xs text-slate-600">↑ ↓ and Enter to bring a bill back. The bill on screen stays on hold.</p>
        </>
      )}
    </Dialog>
  );
}

// ---- the counter -------------------------------------------------------------------------

/** Focuses a new line's quantity once it is drawn: on a busy computer that can take a few frames. */
function focusQty(index: number, frames = 20): void {
  const field = document.getElementById(`qty-${index}`);
  if (field) focusWhenReady(field);
  else if (frames > 0) requestAnimationFrame(() => focusQty(index, frames - 1));
}

type Open = "batch" | "held" | "find-return" | null;

const hasParty = (b: CounterBill) => b.lines.length > 0 || b.party.customer_id !== null || b.party.customer_name !== "";

/** The counter: find medicines, build the bill, take payment and save it, hold bills. */
export default function CounterPage() {
  const { api, can } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [bill, setBillState] = useState<CounterBill>(() => newBill());
  const [current, setCurrent] = useState(0);
  const [received, setReceived] = useState("");
  const [postError, setPostError] = useState<AppError | null>(null);
  const [lastSaved, setLastSaved] = useState<SaleDetail | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const customerRef = useRef<HTMLInputElement>(null);

  // The bill as loaded or started: only changes made on screen after it are stored.
  const baseline = useRef<CounterBill | null>(null);
  baseline.current ??= bill;
  const setBill = useCallback((change: (b: CounterBill) => CounterBill) => {
    setBillState((b) => change(b));
    setPostError(null);
  }, []);
  // After the bill is replaced; a key pressed meanwhile (F4, F6) keeps the focus it moved.
  const focusSearch = () => {
    const before = document.activeElement;
    window.setTimeout(() => {
      const now = document.activeElement;
      if (now === before || now === null || now === document.body) searchRef.current?.focus();
    }, 30);
  };

  // Held bills: the list, the pick-up of the newest on opening, and the autosave.
  // Asked afresh on every visit: the list cached from the last visit misses what was stored on leaving.
  const drafts = useQuery({ queryKey: DRAFTS_KEY, queryFn: () => listDrafts(api), refetchOnMount: "always" });
  const pickedUp = useRef(false);
  useEffect(() => {
    if (pickedUp.current || !drafts.data || !drafts.isFetchedAfterMount) return;
    pickedUp.current = true;
    const newest = drafts.data[0];
    const held = newest ? readBill(newest.payload) : null;
    if (held) {
      baseline.current = held;
      setBillState(held);
      toast("Picked up the bill that was open", "info");
    }
  }, [drafts.data, drafts.isFetchedAfterMount, toast]);

  const pending = useRef<{ timer: number; bill: CounterBill } | null>(null);
  const store = useCallback(
    async (b: CounterBill) => {
      try {
        if (hasParty(b)) {
          await saveDraft(api, { request_id: b.request_id, label: billLabel(b), lines: b.lines.length, payload: JSON.stringify(b) });
        } else {
          await dropDraft(api, b.request_id, false);
        }
      } catch (e) {
        toast(normalizeError(e).message, "warning");
      }
      void client.invalidateQueries({ queryKey: DRAFTS_KEY });
    },
    [api, client, toast],
  );
  // The pending copy goes out now: before the bill is replaced or the screen is left.
  const flush = useCallback(async () => {
    const p = pending.current;
    if (!p) return;
    window.clearTimeout(p.timer);
    pending.current = null;
    await store(p.bill);
  }, [store]);
  useEffect(() => {
    if (!pickedUp.current || bill === baseline.current) return;
    if (pending.current) window.clearTimeout(pending.current.timer);
    const timer = window.setTimeout(() => {
      pending.current = null;
      void store(bill);
    }, HOLD_WAIT_MS);
    pending.current = { timer, bill };
  }, [bill, store]);
  // Leaving the counter while the customer field still holds a walk-in keeps it on the held copy.
  // The field's text is kept for its bill until a customer is chosen or cleared: leaving the
  // field (the focused field is also left when the screen goes) may not reach the bill in time.
  const typedCustomer = useRef<{ request: string; text: string } | null>(null);
  const latest = useRef(bill);
  latest.current = bill;
  useEffect(
    () => () => {
      const typed = typedCustomer.current;
      const kept = typed === null || typed.request !== latest.current.request_id ? latest.current : withWalkIn(latest.current, typed.text);
      if (!pickedUp.current || kept === latest.current) return void flush();
      if (pending.current) window.clearTimeout(pending.current.timer);
      pending.current = null;
      void store(kept);
    },
    [flush, store],
  );
  // A name still being typed reaches the held copy at each pause, so a page that dies while the
  // field is in use loses nothing; the bill on screen takes it only when the field is left.
  const holdTyped = useCallback(
    (text: string | null) => {
      typedCustomer.current = text === null ? null : { request: latest.current.request_id, text };
      if (text === null || text.trim() === "") return;
      const kept = withWalkIn(latest.current, text);
      if (pending.current) window.clearTimeout(pending.current.timer);
      const timer = window.setTimeout(() => {
        pending.current = null;
        if (pickedUp.current) void store(kept);
      }, HOLD_WAIT_MS);
      pending.current = { timer, bill: kept };
    },
    [store],
  );

  const replaceBill = useCallback(
    async (next: CounterBill) => {
      await flush();
      baseline.current = next;
      setBillState(next);
      setCurrent(0);
      setReceived("");
      setPostError(null);
      focusSearch();
    },
    [flush],
  );

  // Pricing: the quote of the settled input, the last one kept while the next loads.
  const input = useMemo(() => quoteInput(bill), [bill]);
  const inputText = useMemo(() => JSON.stringify(input), [input]);
  const askedText = useSettled(inputText, QUOTE_WAIT_MS);
  const quote = useQuery({
    queryKey: ["quote", askedText],
    queryFn: () => quoteBill(api, JSON.parse(askedText)),
    enabled: bill.lines.length > 0 && askedText === inputText,
    placeholderData: keepPreviousData,
    retry: false,
    // Every change of the bill is a new key, and a quote of an earlier state is seldom asked
    // again: it is not kept for the cache's usual minutes.
    gcTime: QUOTE_KEEP_MS,
  });
  const q: BillQuote | undefined = bill.lines.length > 0 ? quote.data : undefined;
  const checking = bill.lines.length > 0 && (askedText !== inputText || quote.isFetching || quote.isPlaceholderData);
  const total = q?.totals.grand_total ?? 0;

  const missing = useQuery({ queryKey: ["billing-missing"], queryFn: () => billingMissing(api) });

  const addMedicine = useCallback(
    (m: CounterMedicine) => {
      if (m.stock_units <= 0) {
        toast(`${m.name} is out of stock`, "warning");
        return;
      }
      setBill((b) => {
        const at = b.lines.findIndex((l) => l.medicine.id === m.id && l.batch_id === null);
        if (at >= 0) {
          setCurrent(at);
          return { ...b, lines: b.lines.map((l, i) => (i === at ? { ...l, units: l.units + m.pack_size } : l)) };
        }
        setCurrent(b.lines.length);
        const line: BillLine = { key: crypto.randomUUID(), medicine: m, units: Math.max(m.pack_size, 1), batch_id: null, discount_bp: 0 };
        const index = b.lines.length;
        window.setTimeout(() => focusQty(index), 30);
        return { ...b, lines: [...b.lines, line] };
      });
    },
    [setBill, toast],
  );
  const updateLine = (index: number, change: Partial<BillLine>) =>
    setBill((b) => ({ ...b, lines: b.lines.map((l, i) => (i === index ? { ...l, ...change } : l)) }));
  const removeLine = (index: number) => {
    setBill((b) => ({ ...b, lines: b.lines.filter((_, i) => i !== index) }));
    setCurrent((c) => Math.max(0, Math.min(c, bill.lines.length - 2)));
  };

  // Saving.
  const post = useMutation({
    mutationFn: () => postBill(api, { ...input, payments: paymentsToPost(bill, total), expected_total: total }),
    onSuccess: async (detail) => {
      setLastSaved(detail);
      const change = changeDue(bill, total, received);
      toast(`Saved ${detail.sale.bill_no} · ${formatMoney(detail.sale.totals.grand_total)}${change && change > 0 ? ` · change ${formatMoney(change)}` : ""}`, "success");
      for (const key of [["medicines"], ["stock-summary"], ["sales"], DRAFTS_KEY]) void client.invalidateQueries({ queryKey: key });
      if (pending.current) {
        window.clearTimeout(pending.current.timer);
        pending.current = null;
      }
      const next = newBill();
      baseline.current = next;
      setBillState(next);
      setCurrent(0);
      setReceived("");
      focusSearch();
    },
    onError: (e) => setPostError(normalizeError(e)),
  });
  const printAfter = useRef(false);
  const save = (print: boolean) => {
    if (post.isPending || bill.lines.length === 0) return;
    if (!q || checking) {
      toast("Still checking the bill — try again in a moment", "info");
      return;
    }
    const block = q.problems.find((p) => p.level === "block");
    if (block) return setPostError({ code: "validation", message: block.message });
    const balance = splitBalance(bill, total);
    if (balance > 0) return setPostError({ code: "validation", message: `${formatMoney(balance)} is still to be collected` });
    if (balance < 0) return setPostError({ code: "validation", message: `Payments are ${formatMoney(-balance)} more than the bill` });
    setPostError(null);
    printAfter.current = print;
    post.mutate(undefined, {
      onSuccess: async (detail) => {
        if (!printAfter.current) return;
        try {
          await printBill(api, detail.sale.id);
        } catch (e) {
          toast(`Saved, but printing failed: ${normalizeError(e).message}. Reprint from Bills.`, "warning");
        }
      },
    });
  };

  const [reprinting, setReprinting] = useState(false);
  const reprint = async (id: string) => {
    setReprinting(true);
    try {
      await printBill(api, id);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setReprinting(false);
    }
  };

  const onHold = (drafts.data ?? []).filter((d) => d.request_id !== bill.request_id);
  const holdAndNew = async () => {
    setOpen(null);
    if (pending.current) {
      window.clearTimeout(pending.current.timer);
      pending.current = null;
    }
    try {
      await saveDraft(api, { request_id: bill.request_id, label: billLabel(bill), lines: bill.lines.length, payload: JSON.stringify(bill) });
      void client.invalidateQueries({ queryKey: DRAFTS_KEY });
      await replaceBill(newBill());
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };
  const recall = async (d: BillDraft) => {
    setOpen(null);
    const held = readBill(d.payload);
    if (!held) return toast("That held bill can't be opened", "error");
    await replaceBill(held);
  };
  const drop = async (d: BillDraft) => {
    if (!window.confirm("Drop this held bill? Nothing was sold, so nothing else changes.")) return;
    try {
      await dropDraft(api, d.request_id, true);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
    void client.invalidateQueries({ queryKey: DRAFTS_KEY });
  };

  // The counter's keys, on the window while the screen is shown.
  const keys = useRef<(e: KeyboardEvent) => void>(() => {});
  keys.current = (e: KeyboardEvent) => {
    const fn = /^F([2-9]|10)$/.test(e.key);
    if (fn) e.preventDefault();
    if (document.querySelector('[role="dialog"]')) return;
    const line = bill.lines[current];
    switch (e.key) {
      case "F2":
        return void replaceBill(newBill());
      case "F3":
        searchRef.current?.focus();
        return searchRef.current?.select();
      case "F4":
        return customerRef.current?.focus();
      case "F5":
        if (line) setOpen("batch");
        return;
      case "F6":
        return focusPayment();
      case "F7":
        return setOpen("held");
      case "F8":
        if (can("sales_return")) setOpen("find-return");
        return;
      case "F9":
        return save(true);
      case "F10":
        return save(false);
      case "Delete":
        if ((e.ctrlKey || e.metaKey) && line) {
          e.preventDefault();
          removeLine(current);
        }
    }
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => keys.current(e);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // A refusal shows where the cashier looks, also when the column has scrolled.
  useEffect(() => {
    if (postError) document.getElementById("counter-error")?.scrollIntoView({ block: "nearest" });
  }, [postError]);

  const quoteLinesOf = (index: number) => (q?.lines ?? []).filter((l) => l.input === index);
  const lineProblem = (index: number) => q?.problems.find((p) => p.line === index)?.message;
  const billProblems = (q?.problems ?? []).filter((p) => p.line === null);
  const reasonAt = q?.needs_schedule_reason ? billProblems.findIndex((p) => p.level === "warn") : -1;
  const reasonField = (
    <label className="mt-2 block text-sm text-slate-800">
      Reason to go ahead without prescription details
      <input
        id="counter-reason"
        className="mt-1 w-full rounded border border-slate-300 bg-white px-2 py-1.5 text-sm text-slate-900"
        placeholder="e.g. Regular patient, Rx seen"
        value={bill.schedule_reason}
        onChange={(e) => setBill((b) => ({ ...b, schedule_reason: e.target.value }))}
      />
    </label>
  );
  const line = bill.lines[current];
  const balance = splitBalance(bill, total);
  const change = changeDue(bill, total, received);

  return (
    // Sized by the window, not by its content: the lines and the right-hand column scroll inside.
    <div data-screen="counter" className="flex h-full min-h-0 flex-col gap-3 [contain:size]">
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="font-display text-xl font-semibold text-slate-900">Counter</h1>
        <span className="text-sm text-slate-600" id="counter-started">
          {bill.lines.length > 0 ? `Started ${formatTime(bill.started_at)}` : "New bill"}
        </span>
        <div className="ml-auto flex items-center gap-2">
          {onHold.length > 0 && (
            <Button variant="secondary" size="sm" id="counter-on-hold" onClick={() => setOpen("held")}>
              On hold ({onHold.length})
            </Button>
          )}
          {lastSaved && (
            <Button variant="secondary" size="sm" id="counter-reprint" busy={reprinting} onClick={() => void reprint(lastSaved.sale.id)}>
              Reprint {lastSaved.sale.bill_no}
            </Button>
          )}
          <Button variant="secondary" size="sm" id="counter-new" onClick={() => void replaceBill(newBill())}>
            <Plus className="size-4" aria-hidden /> New bill <kbd className="text-[11px]">F2</kbd>
          </Button>
        </div>
      </div>

      {missing.data && missing.data.length > 0 && (
        <div role="alert" className="flex items-center gap-3 rounded-lg border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900">
          <span className="flex-1">Before the first bill, fill in: {missing.data.join(", ")}.</span>
          {can("settings_manage") && (
            <Button size="sm" variant="secondary" onClick={() => navigate("shop-settings")}>
              Shop settings
            </Button>
          )}
        </div>
      )}

      <div className="flex min-h-0 flex-1 gap-4">
        <div className="flex min-w-0 flex-1 flex-col gap-3">
          <MedicineSearch inputRef={searchRef} onTake={addMedicine} onEmptyEnter={() => bill.lines.length > 0 && focusPayment()} />
          <div className="min-h-0 flex-1 overflow-auto rounded-xl border border-slate-200 bg-white">
            {bill.lines.length === 0 ? (
              <p className="p-8 text-center text-sm text-slate-600">
                Type a medicine name or scan its barcode.
                <br />
                Enter adds it; type the quantity and Enter again.
              </p>
            ) : (
              <table className="w-full text-sm" id="counter-lines">
                <thead className="sticky top-0 bg-slate-50 text-left text-xs text-slate-600">
                  <tr>
                    <th className="px-2 py-2">#</th>
                    <th className="px-2 py-2">Medicine</th>
                    <th className="px-2 py-2">Qty</th>
                    <th className="px-2 py-2">Batch</th>
                    <th className="px-2 py-2">Disc %</th>
                    <th className="px-2 py-2 text-right">Amount</th>
                    <th />
                  </tr>
                </thead>
                <tbody>
                  {bill.lines.map((l, i) => {
                    const taken = quoteLinesOf(i);
                    const problem = lineProblem(i);
                    const amount = taken.length ? taken.reduce((s, t) => s + t.line.calc.total, 0) : null;
                    return (
                      <tr
                        key={l.key}
                        data-line={l.medicine.name}
                        onClick={() => setCurrent(i)}
                        className={cx("border-t border-slate-100 align-top", problem ? "bg-red-50" : i === current ? "bg-brand-50" : "")}
                      >
                        <td className="px-2 py-2 text-slate-600">{i + 1}</td>
                        <td className="px-2 py-2">
                          <div className="flex items-center gap-2 font-medium text-slate-900">
                            {l.medicine.name} <ScheduleBadge schedule={l.medicine.schedule} />
                          </div>
                          <div className="text-xs text-slate-600">
                            {packLabel(l.medicine)}
                            {l.medicine.rack ? ` · Rack ${l.medicine.rack}` : ""}
                          </div>
                          {problem && <div className="text-xs text-red-700" data-line-problem="">{problem}</div>}
                        </td>
                        <td className="px-2 py-2">
                          <QtyField line={l} index={i} onFocus={() => setCurrent(i)} onUnits={(units) => updateLine(i, { units })} onDone={() => searchRef.current?.focus()} />
                        </td>
                        <td className="px-2 py-2">
                          <button
                            type="button"
                            title="Choose batch (F5)"
                            data-batch-button=""
                            className="text-left text-xs text-slate-800 hover:underline"
                            onClick={() => {
                              setCurrent(i);
                              setOpen("batch");
                            }}
                          >
                            {taken.length === 0
                              ? "—"
                              : taken.map((t) => (
                                  <div key={t.line.batch_id}>
                                    {t.line.batch_no} <span className="text-slate-600">· {formatExpiry(t.line.expiry)}</span>
                                    {taken.length > 1 ? ` · ${formatQty(t.line.units, l.medicine)}` : ""}
                                  </div>
                                ))}
                            {l.batch_id === null && taken.length > 0 && <span className="text-[10px] text-slate-600">auto · F5</span>}
                          </button>
                        </td>
                        <td className="px-2 py-2">
                          <DiscountField line={l} onFocus={() => setCurrent(i)} onBp={(bp) => updateLine(i, { discount_bp: bp })} onDone={() => searchRef.current?.focus()} />
                        </td>
                        <td className="px-2 py-2 text-right font-medium text-slate-900">
                          {amount === null ? "—" : formatMoney(amount)}
                          {taken[0] && taken[0].line.rate < taken[0].line.mrp && <div className="text-[11px] font-normal text-slate-600">MRP {formatMoney(taken[0].line.mrp)}</div>}
                        </td>
                        <td className="px-2 py-2">
                          <button type="button" aria-label={`Remove ${l.medicine.name}`} title="Remove (Ctrl+Delete)" className="rounded p-1 text-slate-500 hover:text-red-700" onClick={() => removeLine(i)}>
                            <Trash2 className="size-4" aria-hidden />
                          </button>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            )}
          </div>
          <p className="text-xs text-slate-600" id="counter-keys">
            F2 New bill · F3 Find medicine · F4 Customer · F5 Batch · F6 Payment · F7 Hold / recall · F8 Return · F9 Save &amp; print · F10 Save
          </p>
        </div>

        <aside className="flex w-72 shrink-0 xl:w-[22rem] flex-col gap-3 overflow-auto pb-2">
          <CustomerCard
            bill={bill}
            setBill={setBill}
            inputRef={customerRef}
            onTyped={holdTyped}
            onChosen={() => focusWhenReady(searchRef.current)}
          />
          <PrescriptionCard bill={bill} setBill={setBill} />

          <section className="rounded-xl border border-slate-200 bg-white p-3 text-sm" id="counter-totals">
            {q && (
              <>
                <Row label={`${bill.lines.length} ${plural(bill.lines.length, "item")} · MRP value`} value={formatMoney(q.totals.gross)} />
                {q.totals.discount !== 0 && <Row label="Discount" value={<span className="text-green-700">−{formatMoney(q.totals.discount)}</span>} />}
                {q.supply !== "no_tax" && (
                  <Row label={`GST included${q.supply === "inter" ? " (IGST)" : ""}`} value={formatMoney(q.totals.cgst + q.totals.sgst + q.totals.igst)} muted />
                )}
                {q.totals.round_off !== 0 && <Row label="Round off" value={formatMoney(q.totals.round_off)} muted />}
              </>
            )}
            <div className="mt-2 flex items-baseline justify-between border-t border-slate-200 pt-2">
              <span className="font-medium text-slate-800">To pay</span>
              <span className="font-display text-2xl font-semibold text-slate-900" id="counter-total" aria-live="polite">
                {formatMoney(total)}
              </span>
            </div>
            {checking && <div className="text-right text-xs text-slate-600">checking…</div>}
          </section>

          <Payment bill={bill} setBill={setBill} total={total} received={received} setReceived={setReceived} change={change} balance={balance} onEnter={() => save(true)} />

          {billProblems.map((p, i) => (
            <div key={i} role="alert" className={cx("rounded-lg border px-3 py-2 text-sm", p.level === "block" ? "border-red-300 bg-red-50 text-red-800" : "border-amber-300 bg-amber-50 text-amber-900")}>
              {p.message}
              {/* The schedule warning ends in the reason it asks for: the field is part of the sentence. */}
              {i === reasonAt && reasonField}
            </div>
          ))}
          {q?.needs_schedule_reason && reasonAt < 0 && reasonField}
          <ErrorBox id="counter-error" error={postError ?? (bill.lines.length > 0 && quote.error ? normalizeError(quote.error) : null)} />
          <div className="flex gap-2">
            <Button variant="secondary" className="flex-1" id="counter-save" disabled={bill.lines.length === 0} busy={post.isPending && !printAfter.current} onClick={() => save(false)}>
              Save <kbd className="text-[11px]">F10</kbd>
            </Button>
            <Button className="flex-1" id="counter-save-print" disabled={bill.lines.length === 0} busy={post.isPending && printAfter.current} onClick={() => save(true)}>
              Save &amp; print <kbd className="text-[11px]">F9</kbd>
            </Button>
          </div>
        </aside>
      </div>

      {open === "batch" && line && (
        <BatchPicker
          line={line}
          onClose={() => setOpen(null)}
          onChoose={(batch_id) => {
            updateLine(current, { batch_id });
            setOpen(null);
          }}
        />
      )}
      {open === "held" && (
        <HeldBillsDialog drafts={onHold} canHold={bill.lines.length > 0} onRecall={(d) => void recall(d)} onDrop={(d) => void drop(d)} onHold={() => void holdAndNew()} onClose={() => setOpen(null)} />
      )}
      {open === "find-return" && <ReturnFinder onClose={() => setOpen(null)} />}
    </div>
  );
}

function Row({ label, value, muted }: { label: string; value: React.ReactNode; muted?: boolean }) {
  return (
    <div className={cx("flex justify-between py-0.5", muted ? "text-slate-600" : "text-slate-800")}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

/** The payment field: the amount of the present mode, so that the cash typed next is taken. */
function focusPayment(): void {
  const field = document.querySelector<HTMLInputElement>("#counter-payment [data-pay-field]");
  field?.focus();
  field?.select();
}

function Payment({ bill, setBill, total, received, setReceived, change, balance, onEnter }: {
  bill: CounterBill;
  setBill: (change: (b: CounterBill) => CounterBill) => void;
  total: number;
  received: string;
  setReceived: (t: string) => void;
  change: number | null;
  balance: number;
  onEnter: () => void;
}) {
  const saved = bill.party.customer_id !== null;
  const enter = (e: ReactKeyboardEvent) => {
    if (e.key === "Enter") {
      e.preventDefault();
      onEnter();
    }
  };
  const label = (m: PaymentMode) => (m === "credit" ? "Khata" : PAYMENT_MODE_LABELS[m]);
  const setSplit = (rows: CounterBill["split"]) => setBill((b) => ({ ...b, split: rows }));
  return (
    <section className="rounded-xl border border-slate-200 bg-white p-3 text-sm" id="counter-payment">
      <div className="mb-2 flex items-center justify-between">
        <h2 className="font-medium text-slate-900">
          Payment <kbd className="text-[11px] text-slate-600">F6</kbd>
        </h2>
        <button
          type="button"
          id="counter-split"
          className="text-xs font-medium text-brand-700 hover:underline"
          onClick={() => setSplit(bill.split ? null : [{ mode: "cash", amount: "" }, { mode: "upi", amount: "" }])}
        >
          {bill.split ? "One mode" : "Split"}
        </button>
      </div>
      {!bill.split ? (
        <>
          <Segmented
            id="counter-mode"
            label="Payment mode"
            size="sm"
            fill
            value={bill.mode}
            onChange={(m) => setBill((b) => ({ ...b, mode: m, split: null }))}
            options={PAYMENT_MODES.map((m) => ({
              value: m,
              label: label(m),
              disabled: m === "credit" && !saved,
              hint: m === "credit" && !saved ? "Choose a saved customer for khata" : undefined,
            }))}
          />
          <div className="mt-2 flex items-center gap-2">
            {bill.mode === "cash" ? (
              <>
                <label htmlFor="counter-cash" className="text-slate-700">
                  Cash received
                </label>
                <input id="counter-cash" data-pay-field="" autoComplete="off" inputMode="decimal" className="w-28 rounded border border-slate-300 bg-white px-2 py-1 text-right text-slate-900" value={received} onChange={(e) => setReceived(e.target.value)} onKeyDown={enter} />
                {change !== null && (
                  <span className={change < 0 ? "text-red-700" : "text-green-700"} id="counter-change">
                    {change < 0 ? `short ${formatMoney(-change)}` : `change ${formatMoney(change)}`}
                  </span>
                )}
              </>
            ) : (
              <input readOnly id="counter-amount" data-pay-field="" aria-label="Amount" className="w-full rounded border border-slate-200 bg-slate-50 px-2 py-1 text-slate-900" value={`${label(bill.mode)} ${formatMoney(total)}`} onKeyDown={enter} />
            )}
          </div>
        </>
      ) : (
        <div className="flex flex-col gap-1.5">
          {bill.split.map((row, i) => (
            <div key={i} className="flex items-center gap-1.5">
              <select
                aria-label={`Mode ${i + 1}`}
                id={`split-mode-${i}`}
                className="rounded border border-slate-300 bg-white px-1 py-1 text-slate-900"
                value={row.mode}
                onChange={(e) => setSplit(bill.split!.map((r, j) => (j === i ? { ...r, mode: e.target.value as PaymentMode } : r)))}
              >
                {PAYMENT_MODES.filter((m) => m !== "credit" || saved).map((m) => (
                  <option key={m} value={m}>
                    {label(m)}
                  </option>
                ))}
              </select>
              <input
                id={`split-amount-${i}`}
                data-pay-field={i === 0 ? "" : undefined}
                aria-label={`${label(row.mode)} amount`}
                placeholder="0.00"
                inputMode="decimal"
                className="w-28 flex-1 rounded border border-slate-300 bg-white px-2 py-1 text-right text-slate-900"
                value={row.amount}
                onChange={(e) => setSplit(bill.split!.map((r, j) => (j === i ? { ...r, amount: e.target.value } : r)))}
                onKeyDown={enter}
              />
              {bill.split!.length > 1 && (
                <button type="button" aria-label={`Remove ${label(row.mode)}`} className="p-1 text-slate-500 hover:text-red-700" onClick={() => setSplit(bill.split!.filter((_, j) => j !== i))}>
                  <Trash2 className="size-4" aria-hidden />
                </button>
              )}
            </div>
          ))}
          <button
            type="button"
            className="self-start text-xs font-medium text-brand-700 hover:underline"
            onClick={() => setSplit([...bill.split!, { mode: "card", amount: balance > 0 ? (balance / 100).toFixed(2) : "" }])}
          >
            + Add mode
          </button>
          <div id="counter-split-balance" className={balance === 0 ? "text-green-700" : "text-red-700"}>
            {balance === 0 ? "Matches the bill" : balance > 0 ? `${formatMoney(balance)} left` : `${formatMoney(-balance)} too much`}
          </div>
        </div>
      )}
      <UpiQr amount={upiPart(bill, total)} />
    </section>
  );
}
