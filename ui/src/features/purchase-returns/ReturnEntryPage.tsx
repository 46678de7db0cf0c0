import { useEffect, useState } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { X } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { expiryLevel, formatExpiry, formatIsoDate, formatMoney, formatQty, formatRate, hundredthsText, plural, todayIst } from "../../lib/formats";
import { clearUnsavedGuard, navigate, useUnsavedGuard } from "../../lib/route";
import { BackLink, Button, Card, cx, EmptyState, ErrorBox, Field, Loading, PageHeader, ReasonChips, SearchBox, Segmented, TextInput, useToast } from "../../lib/kit";
import { EXPIRY_CLASSES } from "../../lib/vocab";
import type { PageProps } from "../../lib/pageProps";
import { newRequestId } from "../customers";
import { type Medicine, medicineDetail } from "../inventory";
import { ItemSearch, SupplierPick } from "../purchases";
import { useSession } from "../session";
import { listSuppliers, type Supplier } from "../suppliers";
import { MEDICINES_KEY, postPurchaseReturn, type PurchaseReturnQuoteView, preturnQuoteKey, PRETURNS_KEY, PURCHASE_KEY, PURCHASES_KEY, quotePurchaseReturn, RETURN_SUPPLIERS_KEY, RETURNABLE_KEY, returnableKey, type ReturnableLine, returnableLines, supplierKey, SUPPLIERS_KEY } from "./calls";
import { buildReturnInput, expiringBy, isBlank, pickState, type BillPick, type ExpiryFilter, type ShelfLine } from "./entry";

const SEARCH_WAIT_MS = 150;
const QUOTE_WAIT_MS = 250;
const ALL_SUPPLIERS = { q: "", dues_only: false, include_inactive: true, limit: 500 };
const EXPIRY_OPTIONS = [
  { value: "", label: "Any expiry" },
  { value: "90d", label: "Expiring in 90 days" },
  { value: "expired", label: "Expired" },
] as const;
const box = "h-8 w-14 rounded border bg-white px-1.5 text-sm text-slate-900";

function useDebounced(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const wait = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(wait);
  }, [value, ms]);
  return settled;
}

function BillLines({
  rows,
  picks,
  onType,
}: {
  rows: ReturnableLine[];
  picks: Map<string, BillPick>;
  onType: (row: ReturnableLine, packs: string, loose: string) => void;
}) {
  const today = todayIst();
  const cell = "px-2 py-1.5";
  return (
    <div className="tq-kept-first max-h-[50vh] overflow-auto">
      <table className="w-full text-sm" id="preturn-bill-lines">
        <thead className="sticky top-0 bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
          <tr>
            <th className={cell}>Item</th>
            <th className={cell}>Batch / exp</th>
            <th className={cell}>Bill</th>
            <th className={cx(cell, "text-right")}>Can go back</th>
            <th className={cx(cell, "text-right")}>Rate</th>
            <th className={cell}>Packs</th>
            <th className={cell}>Loose</th>
          </tr>
        </thead>
        <tbody className="divide-y divide-slate-100">
          {rows.map((r) => {
            const pick = picks.get(r.purchase_line_id) ?? { row: r, packs: "", loose: "" };
            const state = pickState({ ...pick, row: r });
            const border = state === "bad" ? "border-red-500" : "border-slate-300";
            return (
              <tr key={r.purchase_line_id} data-returnable={`${r.name} ${r.batch_no}`} className={cx(state === "ok" && "bg-brand-50")}>
                <td className={cx(cell, "font-medium text-slate-900")}>{r.name}</td>
                <td className={cell}>
                  <span className="font-mono text-xs">{r.batch_no}</span>{" "}
                  <span className={cx("rounded px-1 text-xs", EXPIRY_CLASSES[expiryLevel(r.expiry, today)])}>{formatExpiry(r.expiry)}</span>
                </td>
                <td className={cell}>
                  <div>{r.invoice_no}</div>
                  <div className="text-xs text-slate-500">
                    {r.grn_no} · {formatIsoDate(r.received_date)}
                  </div>
                </td>
                <td className={cx(cell, "text-right whitespace-nowrap")}>{formatQty(r.returnable, r)}</td>
                <td className={cx(cell, "text-right whitespace-nowrap")}>
                  <div>{formatMoney(r.rate)}</div>
                  <div className="text-xs text-slate-500">+{formatRate(r.gst_bp)}</div>
                </td>
                <td className={cell}>
                  <input
                    aria-label={`${r.name} ${r.batch_no} packs`}
                    inputMode="numeric"
                    autoComplete="off"
                    value={pick.packs}
                    onChange={(e) => onType(r, e.target.value, pick.loose)}
                    className={cx(box, border)}
                  />
                </td>
                <td className={cell}>
                  {r.pack_size > 1 && (
                    <input
                      aria-label={`${r.name} ${r.batch_no} loose`}
                      inputMode="numeric"
                      autoComplete="off"
                      value={pick.loose}
                      onChange={(e) => onType(r, pick.packs, e.target.value)}
                      className={cx(box, border)}
                    />
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function ShelfLines({ lines, onChange, onRemove }: { lines: ShelfLine[]; onChange: (key: string, change: Partial<ShelfLine>) => void; onRemove: (key: string) => void }) {
  const cell = "px-2 py-1.5";
  return (
    <table className="w-full text-sm" id="preturn-shelf-lines">
      <thead className="bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
        <tr>
          <th className={cell}>Item</th>
          <th className={cell}>Batch</th>
          <th className={cell}>Packs</th>
          <th className={cell}>Loose</th>
          <th className={cell}>Rate/pack</th>
          <th className={cell}>GST %</th>
          <th />
        </tr>
      </thead>
      <tbody className="divide-y divide-slate-100">
        {lines.map((s) => {
          const m = s.medicine;
          const field = (key: "packs" | "loose" | "rate" | "gst", label: string, mode: "numeric" | "decimal") => (
            <input
              aria-label={`${m.name} ${label}`}
              inputMode={mode}
              autoComplete="off"
              value={s[key]}
              onChange={(e) => onChange(s.key, { [key]: e.target.value })}
              className={cx(box, "border-slate-300", key === "rate" && "w-20")}
            />
          );
          return (
            <tr key={s.key} data-shelf-line={m.name}>
              <td className={cx(cell, "font-medium text-slate-900")}>{m.name}</td>
              <td className={cell}>
                <select
                  aria-label={`${m.name} batch`}
                  value={s.batchId}
                  onChange={(e) => {
                    const batch = s.batches.find((b) => b.id === e.target.value);
                    const rate = s.rate.trim() === "" && batch?.cost ? hundredthsText(batch.cost) : s.rate;
                    onChange(s.key, { batchId: e.target.value, rate });
                  }}
                  className="h-8 rounded border border-slate-300 bg-white px-1.5 text-sm text-slate-900"
                >
                  <option value="">Pick batch</option>
                  {s.batches.map((b) => (
                    <option key={b.id} value={b.id}>
                      {b.batch_no} · exp {formatExpiry(b.expiry)} · {formatQty(b.qty_units, m)}
                    </option>
                  ))}
                </select>
              </td>
              <td className={cell}>{field("packs", "packs", "numeric")}</td>
              <td className={cell}>{m.pack_size > 1 && field("loose", "loose", "numeric")}</td>
              <td className={cell}>{field("rate", "rate per pack", "decimal")}</td>
              <td className={cell}>{field("gst", "GST %", "decimal")}</td>
              <td className={cell}>
                <button type="button" aria-label={`Remove ${m.name}`} className="grid size-7 place-items-center text-slate-400 hover:text-red-600" onClick={() => onRemove(s.key)}>
                  <X className="size-4" aria-hidden />
                </button>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function QuoteCard({ quote, waiting }: { quote: PurchaseReturnQuoteView | undefined; waiting: boolean }) {
  if (!quote) return <p className="text-sm text-slate-600">{waiting ? "Working out…" : "Enter how much of each item goes back."}</p>;
  const t = quote.totals;
  const n = quote.lines.length;
  const row = (label: string, value: string, cls = "") => (
    <div className={cx("flex justify-between gap-3", cls)}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
  return (
    <div className="space-y-1 text-sm text-slate-700" id="preturn-totals">
      {row(`${n} ${plural(n, "item")} · taxable`, formatMoney(t.taxable))}
      {quote.supply === "inter" ? row("IGST", formatMoney(t.igst)) : row("CGST + SGST", formatMoney(t.cgst + t.sgst))}
      {t.round_off !== 0 && row("Round-off", formatMoney(t.round_off), "text-slate-500")}
      {row("Credit", formatMoney(t.grand_total), "border-t border-slate-200 pt-1 text-base font-bold text-green-700")}
    </div>
  );
}

function ReturnEntry({ presetSupplier, presetPurchase }: { presetSupplier: string; presetPurchase: string }) {
  const { api } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [requestId] = useState(newRequestId);
  const [supplierId, setSupplierId] = useState(presetSupplier);
  const [search, setSearch] = useState("");
  const [expiry, setExpiry] = useState<ExpiryFilter>("");
  const [onlyBill, setOnlyBill] = useState(presetPurchase !== "");
  const [picks, setPicks] = useState<Map<string, BillPick>>(new Map());
  const [shelf, setShelf] = useState<ShelfLine[]>([]);
  const [reason, setReason] = useState("");
  const [note, setNote] = useState("");
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<AppError | null>(null);

  const suppliers = useQuery({
    queryKey: RETURN_SUPPLIERS_KEY,
    queryFn: () => listSuppliers(api, ALL_SUPPLIERS),
  });
  const list: Supplier[] = suppliers.data?.rows ?? [];
  const supplier = list.find((s) => s.id === supplierId) ?? null;

  const q = useDebounced(search.trim(), SEARCH_WAIT_MS);
  const by = expiringBy(expiry, todayIst());
  const lines = useQuery({
    queryKey: returnableKey(supplierId, q, by),
    queryFn: () => returnableLines(api, supplierId, q, by),
    enabled: supplierId !== "",
    placeholderData: keepPreviousData,
  });
  const rows = (lines.data ?? []).filter((r) => !onlyBill || r.purchase_id === presetPurchase);

  const { input, problem } = buildReturnInput({ requestId, supplierId, reason, note }, [...picks.values()], shelf);
  const text = input ? JSON.stringify({ ...input, reason: "", note: "" }) : "";
  const asked = useDebounced(text, QUOTE_WAIT_MS);
  const quote = useQuery({
    queryKey: preturnQuoteKey(asked),
    queryFn: () => quotePurchaseReturn(api, JSON.parse(asked)),
    enabled: asked !== "",
    retry: false,
    placeholderData: keepPreviousData,
  });
  const shown = asked !== "" && asked === text ? quote.data : undefined;

  const picked = [...picks.values()].some((p) => !isBlank(p)) || shelf.length > 0;
  useUnsavedGuard(picked, "This return isn't saved. Leave and lose it?");

  const chooseSupplier = (s: Supplier) => {
    if (s.id === supplierId) return;
    if (picked && !window.confirm("Change supplier and clear what's picked?")) return;
    setSupplierId(s.id);
    setPicks(new Map());
    setShelf([]);
  };
  const typePick = (row: ReturnableLine, packs: string, loose: string) =>
    setPicks((old) => {
      const next = new Map(old);
      next.set(row.purchase_line_id, { row, packs, loose });
      return next;
    });
  const addShelf = async (m: Medicine) => {
    try {
      const detail = await medicineDetail(api, m.id);
      const batches = detail.batches.filter((b) => b.qty_units > 0);
      if (batches.length === 0) {
        toast(`${detail.medicine.name}: nothing on the shelf to send back`, "error");
        return;
      }
      const only = batches.length === 1 ? batches[0]! : null;
      setShelf((old) => [
        ...old,
        {
          key: newRequestId(),
          medicine: detail.medicine,
          batches,
          batchId: only?.id ?? "",
          packs: "",
          loose: "",
          rate: only?.cost ? hundredthsText(only.cost) : "",
          gst: hundredthsText(detail.medicine.gst_rate_bp),
        },
      ]);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };

  const save = async () => {
    if (!input || !shown || saving) return;
    if (reason.trim() === "") {
      setSaveError({ code: "validation", message: "Give a reason for sending these back" });
      return;
    }
    setSaving(true);
    setSaveError(null);
    try {
      const saved = await postPurchaseReturn(api, input);
      toast(`Made debit note ${saved.ret.dn_no} · ${formatMoney(saved.ret.totals.grand_total)} off what you owe ${saved.ret.supplier_name}`, "success");
      for (const key of [PRETURNS_KEY, RETURNABLE_KEY, SUPPLIERS_KEY, supplierKey(input.supplier_id), PURCHASES_KEY, PURCHASE_KEY, MEDICINES_KEY]) {
        void client.invalidateQueries({ queryKey: key });
      }
      clearUnsavedGuard();
      navigate(`preturn/${saved.ret.id}`);
    } catch (e) {
      setSaveError(normalizeError(e));
    } finally {
      setSaving(false);
    }
  };

  const filtered = q !== "" || expiry !== "";
  return (
    <div data-screen="preturn-new">
      <BackLink />
      <PageHeader title="Return goods to supplier" subtitle="Stock comes off the shelf and the value comes off what you owe. Prints as a debit note." />
      <Card className="mb-3">
        <div className="flex flex-wrap items-end gap-3">
          <Field label="Supplier" className="w-72">
            {presetSupplier ? (
              <TextInput id="preturn-supplier" disabled value={supplier?.name ?? ""} className="w-full" />
            ) : (
              <div>
                <SupplierPick id="preturn-supplier" withInactive suppliers={list} chosen={supplier} onChoose={chooseSupplier} />
              </div>
            )}
          </Field>
          <SearchBox id="preturn-search" label="Find bill items" placeholder="Find item, batch or invoice" value={search} onChange={setSearch} />
          <Segmented id="preturn-expiry" label="Expiry" size="sm" value={expiry} onChange={setExpiry} options={EXPIRY_OPTIONS} />
          {presetPurchase !== "" && (
            <label className="flex items-center gap-2 text-sm text-slate-700">
              <input id="preturn-only-bill" type="checkbox" checked={onlyBill} onChange={(e) => setOnlyBill(e.target.checked)} /> Only this bill
            </label>
          )}
        </div>
      </Card>

      <Card title="From their bills" padded={false} className="mb-3">
        {supplierId === "" ? (
          <EmptyState title="Pick the supplier first" />
        ) : lines.isPending ? (
          <Loading />
        ) : rows.length === 0 ? (
          <EmptyState title={filtered ? "Nothing matches" : "Nothing from this supplier can go back"} text="Only stock still on the shelf, from bills that aren't cancelled, shows here." />
        ) : (
          <BillLines rows={rows} picks={picks} onType={typePick} />
        )}
        <ErrorBox error={lines.error} />
      </Card>

      {supplierId !== "" && (
        <Card title="Stock not bought on a bill here (opening stock, older bills)" className="mb-3">
          <div className="space-y-3">
            <ItemSearch id="preturn-shelf-search" placeholder="Add a batch from the shelf — name or scan" onPick={(m) => void addShelf(m)} />
            {shelf.length > 0 && (
              <ShelfLines
                lines={shelf}
                onChange={(key, change) => setShelf((old) => old.map((s) => (s.key === key ? { ...s, ...change } : s)))}
                onRemove={(key) => setShelf((old) => old.filter((s) => s.key !== key))}
              />
            )}
          </div>
        </Card>
      )}

      <div className="grid gap-3 md:grid-cols-[1fr_20rem]">
        <div className="space-y-3">
          {problem && (
            <p className="text-sm font-medium text-amber-700" id="preturn-problem">
              {problem}
            </p>
          )}
          {asked !== "" && asked === text && <ErrorBox error={quote.error} id="preturn-quote-error" />}
          <Field label="Reason">
            <div className="space-y-2">
              <ReasonChips list="purchaseReturn" value={reason} onPick={setReason} />
              <TextInput id="preturn-reason" aria-label="Reason" maxLength={200} value={reason} onChange={(e) => setReason(e.target.value)} className="w-full" />
            </div>
          </Field>
          <Field label="Note">
            <TextInput id="preturn-note" maxLength={300} placeholder="Handed to the rep, carton no. 3…" value={note} onChange={(e) => setNote(e.target.value)} className="w-full" />
          </Field>
        </div>
        <Card title="Debit note">
          <QuoteCard quote={shown} waiting={asked !== "" && quote.isFetching} />
          <div className="mt-3 space-y-2 border-t border-slate-100 pt-3">
            <ErrorBox error={saveError} id="preturn-save-error" />
            <Button id="preturn-save" className="w-full" busy={saving} disabled={!shown} onClick={() => void save()}>
              Save debit note · stock out
            </Button>
          </div>
        </Card>
      </div>
    </div>
  );
}

/** A new debit note; another supplier or bill in the route starts a fresh one. */
export default function ReturnEntryPage({ params }: PageProps) {
  const supplier = params?.[0] ?? "";
  const purchase = params?.[1] ?? "";
  return <ReturnEntry key={`${supplier}/${purchase}`} presetSupplier={supplier} presetPurchase={purchase} />;
}
