import { useEffect, useRef, useState } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { FileUp, Plus, TriangleAlert, X } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { formatMoney, formatQty, hundredthsText, packLabel, parseRupees, scheduleBadge, todayIst } from "../../lib/formats";
import { clearOfKeptColumn, usePageKeys } from "../../lib/keys";
import { clearUnsavedGuard, navigate, useUnsavedGuard } from "../../lib/route";
import { BackLink, Badge, Button, Card, cx, EmptyState, ErrorBox, Field, PageHeader, TextInput, useToast } from "../../lib/kit";
import { SUPPLIER_PAY_MODE_LABELS } from "../../lib/vocab";
import type { PageProps } from "../../lib/pageProps";
import { newRequestId } from "../customers";
import { type Medicine, medicineDetail, MedicineForm } from "../inventory";
import { useOrderToReceive } from "./receiveOrder";
import { useSession } from "../session";
import { listSuppliers, PayModeChooser, type Supplier, SupplierForm, type SupplierPayMode, suppliersKey } from "../suppliers";
import { MEDICINES_KEY, postPurchase, PURCHASE_BOARD_KEY, type PurchaseQuoteView, purchaseQuoteKey, type PurchaseQuoteLine, PURCHASES_KEY, quotePurchase, SALES_TODAY_KEY, supplierKey, SUPPLIERS_KEY } from "./calls";
import { assembleInput, type EntryRow, marginText, marginTone, newRow } from "./entry";
import { useFileImport } from "./FileImport";
import { ItemSearch } from "./ItemSearch";
import { SupplierPick } from "./SupplierPick";

const QUOTE_WAIT_MS = 250;
const ALL_SUPPLIERS = { q: "", dues_only: false, include_inactive: false, limit: 500 };

type Column = "batch" | "expiry" | "mrp" | "qty" | "free" | "rate" | "disc" | "gst";
const COLUMNS: { key: Column; label: string; width: string; mode?: "decimal" | "numeric"; placeholder?: string }[] = [
  { key: "batch", label: "Batch", width: "w-20" },
  { key: "expiry", label: "Exp MM/YY", width: "w-14", placeholder: "08/27" },
  { key: "mrp", label: "MRP", width: "w-14", mode: "decimal" },
  { key: "qty", label: "Qty", width: "w-10", mode: "numeric" },
  { key: "free", label: "Free", width: "w-10", mode: "numeric" },
  { key: "rate", label: "Rate", width: "w-14", mode: "decimal" },
  { key: "disc", label: "Disc %", width: "w-10", mode: "decimal" },
  { key: "gst", label: "GST %", width: "w-10", mode: "decimal" },
];

function Warning({ text }: { text: string }) {
  return (
    <div className="flex items-start gap-1 text-xs text-amber-700">
      <TriangleAlert className="mt-0.5 size-3 shrink-0" aria-hidden /> {text}
    </div>
  );
}

function ItemName({ row }: { row: EntryRow }) {
  const badge = scheduleBadge(row.medicine.schedule);
  return (
    <td className="px-2 pt-1.5 align-top">
      <div className="min-w-28 font-medium text-slate-900">
        {row.medicine.name} {badge && <Badge tone="violet">{badge}</Badge>}
      </div>
    </td>
  );
}

/** Under the row's boxes: the pack, what goes in, cost and margin, the last buy and warnings. */
function ItemDetails({ row, priced, onUseLast }: { row: EntryRow; priced: PurchaseQuoteLine | undefined; onUseLast: () => void }) {
  const m = row.medicine;
  // As wide as the box in view and kept at its left, so cost and margin stay readable while the
  // line is scrolled sideways to its rate.
  return (
    <div className="sticky left-2 max-w-[calc(100cqw-1rem)] space-y-0.5 text-xs text-slate-600">
      <div>
        {packLabel(m)}
        {priced && ` · ${formatQty(priced.units, m)} in`}
        {priced?.adds_to_batch && " (adds to batch on shelf)"}
        {priced && (
          <span data-cost="">
            {" "}
            · cost {formatMoney(priced.cost)}/pack · margin <span className={cx("font-medium", marginTone(priced.margin_bp))}>{marginText(priced.margin_bp)}</span>
            {priced.last_buy && ` · last ${formatMoney(priced.last_buy.rate)} from ${priced.last_buy.supplier_name}`}
          </span>
        )}
        {priced?.last_buy && row.rate.trim() === "" && (
          <button type="button" className="ml-2 font-medium text-brand-700 hover:underline" onClick={onUseLast}>
            use {formatMoney(priced.last_buy.rate)}
          </button>
        )}
      </div>
      {priced?.warnings.map((w) => <Warning key={w} text={w} />)}
      {row.fileNote && <Warning text={row.fileNote} />}
    </div>
  );
}

function TotalsRows({ quote, typedTotal }: { quote: PurchaseQuoteView; typedTotal: boolean }) {
  const t = quote.totals;
  const row = (label: string, value: string, cls = "") => (
    <div className={cx("flex justify-between gap-3", cls)}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
  const gap = t.grand_total - quote.exact;
  return (
    <div className="space-y-1 text-sm text-slate-700" id="purchase-totals">
      {row("Value", formatMoney(t.gross))}
      {t.discount > 0 && row("Discount", `− ${formatMoney(t.discount)}`)}
      {row("Taxable", formatMoney(t.taxable))}
      {quote.supply === "inter" ? row("IGST", formatMoney(t.igst)) : row("CGST + SGST", formatMoney(t.cgst + t.sgst))}
      {t.round_off !== 0 && row(typedTotal ? "Difference to invoice" : "Round-off", formatMoney(t.round_off), "text-slate-500")}
      {row("Total", formatMoney(t.grand_total), "border-t border-slate-200 pt-1 text-base font-semibold text-slate-900")}
      {typedTotal && Math.abs(gap) > 100 && (
        <p className="text-xs text-amber-700">
          Items add up to {formatMoney(quote.exact)} — {formatMoney(Math.abs(gap))} {gap > 0 ? "less" : "more"} than the invoice. Check rates before saving.
        </p>
      )}
    </div>
  );
}

export function PurchaseEntry({ presetSupplier, orderId = null }: { presetSupplier: string; orderId?: string | null }) {
  const { api } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [requestId] = useState(newRequestId);
  const [supplierId, setSupplierId] = useState(presetSupplier);
  const [invoiceNo, setInvoiceNo] = useState("");
  const [invoiceDate, setInvoiceDate] = useState(() => todayIst());
  const [invoiceTotal, setInvoiceTotal] = useState("");
  const [note, setNote] = useState("");
  const [paid, setPaid] = useState("");
  const [mode, setMode] = useState<SupplierPayMode>("cash");
  const [payRef, setPayRef] = useState("");
  const [rows, setRows] = useState<EntryRow[]>([]);
  const order = useOrderToReceive(orderId, (supplier, orderRows) => {
    setSupplierId(supplier);
    setRows(orderRows);
  });
  const [adding, setAdding] = useState<string | null>(null);
  const [newMedicine, setNewMedicine] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<AppError | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const tableRef = useRef<HTMLTableElement>(null);

  const suppliers = useQuery({ queryKey: suppliersKey(ALL_SUPPLIERS), queryFn: () => listSuppliers(api, ALL_SUPPLIERS) });
  const [extra, setExtra] = useState<Supplier | null>(null);
  const list = [...(suppliers.data?.rows ?? []), ...(extra && !suppliers.data?.rows.some((s) => s.id === extra.id) ? [extra] : [])];
  const supplier = list.find((s) => s.id === supplierId) ?? null;

  const head = { requestId, supplierId, invoiceNo, invoiceDate, invoiceTotal, note, poId: orderId };
  const { input, missing } = assembleInput(head, rows);
  const text = input ? JSON.stringify(input) : "";
  const [asked, setAsked] = useState("");
  useEffect(() => {
    const wait = setTimeout(() => setAsked(text), QUOTE_WAIT_MS);
    return () => clearTimeout(wait);
  }, [text]);
  const quote = useQuery({
    queryKey: purchaseQuoteKey(asked),
    queryFn: () => quotePurchase(api, JSON.parse(asked)),
    enabled: asked !== "",
    retry: false,
    placeholderData: keepPreviousData,
  });
  const current = asked !== "" && asked === text && !quote.isPlaceholderData ? quote.data : undefined;
  const shown = asked !== "" && asked === text ? quote.data : undefined;

  useUnsavedGuard(rows.length > 0 || invoiceNo.trim() !== "", "This purchase isn't saved. Leave and lose it?");

  const addMedicine = (m: Medicine) => {
    setRows((old) => [...old, newRow(newRequestId(), m)]);
    setTimeout(() => {
      const batches = tableRef.current?.querySelectorAll<HTMLInputElement>('[data-col="batch"]');
      batches?.[batches.length - 1]?.focus();
    }, 30);
  };
  const file = useFileImport(supplierId, (added) => setRows((old) => [...old, ...added]));
  const setCell = (key: string, col: Column | "disc_rate", value: string, extraCells: Partial<EntryRow> = {}) =>
    setRows((old) => old.map((r) => (r.key === key ? { ...r, ...(col === "disc_rate" ? {} : { [col]: col === "batch" ? value.toUpperCase() : value }), ...extraCells } : r)));

  const save = async () => {
    if (!input || saving) return;
    let amount = 0;
    if (paid.trim() !== "") {
      const p = parseRupees(paid);
      if (p === null) {
        setSaveError({ code: "validation", message: "Paid now looks wrong — use rupees like 5000" });
        return;
      }
      amount = p;
    }
    setSaving(true);
    setSaveError(null);
    try {
      const saved = await postPurchase(api, { ...input, paid: amount > 0 ? { amount, mode, pay_ref: payRef } : null });
      file.rememberMatches(input.supplier_id);
      toast(`Saved ${saved.purchase.grn_no} · ${saved.lines.length} items into stock${saved.due > 0 ? ` · owe ${formatMoney(saved.due)}` : " · paid"}`, "success");
      const orderKeys = orderId ? [["pos"], ["po", orderId]] : [];
      for (const key of [PURCHASES_KEY, SUPPLIERS_KEY, supplierKey(input.supplier_id), MEDICINES_KEY, SALES_TODAY_KEY, PURCHASE_BOARD_KEY, ...orderKeys]) {
        void client.invalidateQueries({ queryKey: key });
      }
      clearUnsavedGuard();
      navigate(`purchase/${saved.purchase.id}`);
    } catch (e) {
      setSaveError(normalizeError(e));
    } finally {
      setSaving(false);
    }
  };
  const saveRef = useRef(save);
  saveRef.current = save;

  // Save belongs to the entry only while nothing covers it: Ctrl+S in the New medicine form saves
  // the medicine, never the purchase behind it.
  usePageKeys((e) => {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "s") {
      e.preventDefault();
      void saveRef.current();
    } else if (e.key === "F3") {
      e.preventDefault();
      searchRef.current?.focus();
    }
  });

  const addFromForm = async (id: string) => {
    setNewMedicine(false);
    try {
      addMedicine((await medicineDetail(api, id)).medicine);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };

  const missingText = missing
    ? `Item ${missing.index + 1} (${rows[missing.index]!.medicine.name}) still needs its ${missing.needs}.`
    : rows.length > 0 && !supplierId
      ? "Pick the supplier."
      : rows.length > 0 && invoiceNo.trim() === ""
        ? "Enter the supplier's invoice number."
        : null;
  const typedTotal = invoiceTotal.trim() !== "";

  return (
    <div data-screen="purchase-new">
      <BackLink />
      {orderId ? (
        <PageHeader
          title={order ? `Bill for order ${order.po.po_no}` : "New purchase"}
          subtitle="Items still to come are filled in from the order — change quantities and rates to match the bill, remove what didn't come."
        />
      ) : (
        <PageHeader title="New purchase" subtitle="Type the supplier's bill as it reads. Stock goes in when you save (Ctrl+S)." />
      )}
      <div className="mb-3 grid gap-3 sm:grid-cols-4">
        <Field
          label="Supplier"
          hint={supplier ? `${supplier.gstin || "No GSTIN"} · ${supplier.credit_days > 0 ? `${supplier.credit_days} days credit` : "Pay on delivery"}` : undefined}
        >
          {orderId ? (
            <TextInput id="purchase-supplier" disabled value={order?.po.supplier_name ?? ""} />
          ) : (
            <div>
              <SupplierPick suppliers={list} chosen={supplier} onChoose={(s) => setSupplierId(s.id)} onAdd={(name) => setAdding(name)} />
            </div>
          )}
        </Field>
        <Field label="Invoice no.">
          <TextInput id="purchase-invoice" maxLength={40} autoComplete="off" value={invoiceNo} onChange={(e) => setInvoiceNo(e.target.value.toUpperCase())} />
        </Field>
        <Field label="Invoice date">
          <TextInput id="purchase-date" type="date" max={todayIst()} value={invoiceDate} onChange={(e) => setInvoiceDate(e.target.value)} />
        </Field>
        <Field label="Invoice total (₹)" hint="As printed — checked against the items">
          <TextInput id="purchase-invoice-total" inputMode="decimal" autoComplete="off" value={invoiceTotal} onChange={(e) => setInvoiceTotal(e.target.value)} />
        </Field>
      </div>

      <Card padded={false}>
        <div className="flex flex-wrap items-center gap-2 border-b border-slate-100 p-3">
          <ItemSearch entry id="purchase-item-search" inputRef={searchRef} onPick={addMedicine} />
          <Button id="purchase-new-medicine" variant="secondary" onClick={() => setNewMedicine(true)}>
            <Plus className="size-4" aria-hidden /> New medicine
          </Button>
          <Button id="purchase-from-file" variant="secondary" onClick={() => void file.open()}>
            <FileUp className="size-4" aria-hidden /> From file
          </Button>
        </div>
        {file.band}
        {rows.length === 0 ? (
          <EmptyState title="No items yet" text="Find each medicine on the bill (F3), then fill batch, expiry, MRP, quantity and rate. Tab moves along the row." />
        ) : (
          <div className="tq-kept-first @container overflow-x-auto" onFocus={clearOfKeptColumn}>
            <table ref={tableRef} className="w-full text-sm" id="purchase-entry-lines">
              <thead className="bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
                <tr>
                  <th className="px-2 py-2">Item</th>
                  {COLUMNS.map((c) => (
                    <th key={c.key} className="px-1 py-2">
                      {c.label}
                    </th>
                  ))}
                  <th className="px-2 py-2 text-right">Amount</th>
                  <th />
                </tr>
              </thead>
              {rows.map((row, i) => {
                const priced = shown?.lines[i];
                const useLast = () => {
                  const last = priced?.last_buy;
                  if (!last) return;
                  setCell(row.key, "disc_rate", "", { rate: hundredthsText(last.rate), ...(last.discount_bp ? { disc: hundredthsText(last.discount_bp) } : {}) });
                };
                return (
                  <tbody key={row.key} data-entry-row={row.medicine.name} className="border-t border-slate-100">
                    <tr>
                      <ItemName row={row} />
                      {COLUMNS.map((c) => (
                        <td key={c.key} className="px-1 pt-1.5 align-top">
                          <input
                            data-col={c.key}
                            aria-label={`${row.medicine.name} ${c.label}`}
                            inputMode={c.mode}
                            placeholder={c.placeholder}
                            maxLength={c.key === "batch" ? 40 : undefined}
                            autoComplete="off"
                            value={row[c.key]}
                            onChange={(e) => setCell(row.key, c.key, e.target.value)}
                            className={cx("h-8 rounded border border-slate-300 bg-white px-1.5 text-sm text-slate-900", c.width)}
                          />
                        </td>
                      ))}
                      <td className="px-2 pt-1.5 text-right align-top font-medium whitespace-nowrap">{priced ? formatMoney(priced.calc.total) : "—"}</td>
                      <td className="pt-1.5 align-top">
                        <button
                          type="button"
                          aria-label={`Remove ${row.medicine.name}`}
                          className="grid size-7 place-items-center text-slate-400 hover:text-red-600"
                          onClick={() => setRows((old) => old.filter((r) => r.key !== row.key))}
                        >
                          <X className="size-4" aria-hidden />
                        </button>
                      </td>
                    </tr>
                    <tr>
                      <td colSpan={COLUMNS.length + 3} className="px-2 pt-0.5 pb-2">
                        <ItemDetails row={row} priced={priced} onUseLast={useLast} />
                      </td>
                    </tr>
                  </tbody>
                );
              })}
            </table>
          </div>
        )}
      </Card>

      <div className="mt-3 grid gap-3 md:grid-cols-[1fr_20rem]">
        <div className="space-y-2">
          {missingText && (
            <p className="text-sm text-slate-700" id="purchase-missing">
              {missingText}
            </p>
          )}
          {asked !== "" && <ErrorBox error={quote.error} id="purchase-quote-error" />}
          {shown?.warnings.map((w) => (
            <div key={w} className="flex items-start gap-2 rounded-lg bg-amber-50 px-3 py-2 text-sm text-amber-800" role="alert">
              <TriangleAlert className="mt-0.5 size-4 shrink-0" aria-hidden /> {w}
            </div>
          ))}
          <Field label="Note">
            <TextInput id="purchase-note" maxLength={300} placeholder="Short supply, damaged carton…" value={note} onChange={(e) => setNote(e.target.value)} />
          </Field>
        </div>
        <Card title="Totals">
          {shown ? (
            <TotalsRows quote={shown} typedTotal={typedTotal} />
          ) : (
            <p className="text-sm text-slate-600">{quote.isFetching && asked !== "" ? "Working out…" : "Totals show once every item is filled in."}</p>
          )}
          <div className="mt-3 space-y-2 border-t border-slate-100 pt-3">
            <Field label="Paid now (₹)" hint="Leave empty if on credit">
              <TextInput id="purchase-paid" inputMode="decimal" autoComplete="off" value={paid} onChange={(e) => setPaid(e.target.value)} />
            </Field>
            {paid.trim() !== "" && <PayModeChooser id="purchase-pay-mode" value={mode} onChange={setMode} />}
            {paid.trim() !== "" && mode !== "cash" && (
              <TextInput
                id="purchase-pay-ref"
                aria-label="Payment reference"
                maxLength={60}
                placeholder={mode === "cheque" ? "Cheque number" : "UTR / reference"}
                value={payRef}
                onChange={(e) => setPayRef(e.target.value)}
                className="w-full"
              />
            )}
            <ErrorBox error={saveError} id="purchase-save-error" />
            <Button id="purchase-save" className="w-full" busy={saving} disabled={!current} onClick={() => void save()}>
              Save purchase · stock in
            </Button>
            {current && paid.trim() !== "" && (
              <p className="text-xs text-slate-600">
                Paying {SUPPLIER_PAY_MODE_LABELS[mode].toLowerCase()}
                {mode === "cash" ? " — comes off today's cash in drawer" : ""}
              </p>
            )}
          </div>
        </Card>
      </div>

      {adding !== null && (
        <SupplierForm
          supplier={null}
          name={adding}
          onClose={() => setAdding(null)}
          onSaved={(s) => {
            setExtra(s);
            setSupplierId(s.id);
            setAdding(null);
          }}
        />
      )}
      {file.dialog}
      <MedicineForm open={newMedicine} medicine={null} onClose={() => setNewMedicine(false)} onSaved={(id) => void addFromForm(id)} />
    </div>
  );
}

/** A new bill; a change of the supplier in the route starts a fresh one. */
export default function PurchaseEntryPage({ params }: PageProps) {
  const preset = params?.[0] ?? "";
  return <PurchaseEntry key={preset} presetSupplier={preset} />;
}
