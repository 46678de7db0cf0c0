import { useCallback, useEffect, useRef, useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { formatMoney, formatTime } from "../../lib/formats";
import { focusWhenReady, usePageKeys } from "../../lib/keys";
import { Button, cx, ErrorBox, useToast } from "../../lib/kit";
import { navigate } from "../../lib/route";
import { useSession } from "../session";
import { billLabel, changeDue, newBill, paymentsToPost, readBill, splitBalance, type BillLine, type CounterBill, type CounterMedicine } from "./bill";
import { type BillDraft, BILLING_MISSING_KEY, billingMissing, DRAFTS_KEY, dropDraft, MEDICINES_KEY, postBill, SALES_KEY, saveDraft, STOCK_SUMMARY_KEY } from "./calls";
import { printBill } from "../bills";
import type { SaleDetail } from "../../lib/sales";
import { CustomerCard, PrescriptionCard } from "./PartyCards";
import { ReturnFinder } from "./ReturnFinder";
import { MedicineSearch } from "./MedicineSearch";
import { BillLines } from "./BillLines";
import { BatchPicker } from "./BatchPicker";
import { HeldBillsDialog } from "./HeldBillsDialog";
import { useHeldBills } from "./useHeldBills";
import { useBillQuote } from "./useBillQuote";
import { BillTotals } from "./BillTotals";
import { Payment, focusPayment } from "./PaymentCard";
import { useScanHandoff } from "./useScanHandoff";

/** Focuses a new line's quantity once it is drawn: on a busy computer that can take a few frames. */
function focusQty(index: number, frames = 20): void {
  const field = document.getElementById(`qty-${index}`);
  if (field) focusWhenReady(field);
  else if (frames > 0) requestAnimationFrame(() => focusQty(index, frames - 1));
}

type Open = "batch" | "held" | "find-return" | null;

/** The first of the line fields on screen whose text does not read, in the bill's order. */
function firstInvalidField(ids: ReadonlySet<string>): HTMLInputElement | null {
  const fields = Array.from(document.querySelectorAll<HTMLInputElement>("#counter-lines input[id]"));
  return fields.find((f) => ids.has(f.id)) ?? null;
}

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
  const scanInto = useRef<((digits: string) => void) | null>(null);
  useScanHandoff(searchRef, (digits) => scanInto.current?.(digits));
  // The line fields whose text does not read: the bill is not saved while any does.
  const invalidFields = useRef(new Set<string>());
  const onInvalid = useCallback((id: string, invalid: boolean) => {
    if (invalid) invalidFields.current.add(id);
    else invalidFields.current.delete(id);
  }, []);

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
  const { drafts, pending, flush, holdTyped } = useHeldBills(bill, baseline, setBillState);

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
  const { input, quote, q, checking, total } = useBillQuote(bill);

  const missing = useQuery({ queryKey: BILLING_MISSING_KEY, queryFn: () => billingMissing(api) });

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
      for (const key of [MEDICINES_KEY, STOCK_SUMMARY_KEY, SALES_KEY, DRAFTS_KEY]) void client.invalidateQueries({ queryKey: key });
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
    const unread = firstInvalidField(invalidFields.current);
    if (unread) {
      const [kind, at] = unread.id.split("-");
      const name = bill.lines[Number(at)]?.medicine.name ?? "";
      focusWhenReady(unread);
      unread.select();
      return setPostError({
        code: "validation",
        message: kind === "disc" ? `The discount of ${name} must be from 0 to 100` : `Check the quantity of ${name}`,
      });
    }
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
      focusWhenReady(searchRef.current);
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
    await client.invalidateQueries({ queryKey: DRAFTS_KEY });
  };

  // The counter's keys, on the window while the screen is shown and nothing covers it.
  usePageKeys((e: KeyboardEvent) => {
    const fn = /^F([2-9]|10)$/.test(e.key);
    if (fn) e.preventDefault();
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
  });

  // A refusal shows where the cashier looks, also when the column has scrolled.
  useEffect(() => {
    if (postError) document.getElementById("counter-error")?.scrollIntoView?.({ block: "nearest" });
  }, [postError]);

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
          <MedicineSearch inputRef={searchRef} scanInto={scanInto} onTake={addMedicine} onEmptyEnter={() => bill.lines.length > 0 && focusPayment()} />
          <div className="min-h-0 flex-1 overflow-auto rounded-xl border border-slate-200 bg-white">
            {bill.lines.length === 0 ? (
              <p className="p-8 text-center text-sm text-slate-600">
                Type a medicine name or scan its barcode.
                <br />
                Enter adds it; type the quantity and Enter again.
              </p>
            ) : (
              <BillLines
                lines={bill.lines}
                quote={q}
                current={current}
                onCurrent={setCurrent}
                onUpdate={updateLine}
                onRemove={removeLine}
                onBatch={(i) => {
                  setCurrent(i);
                  setOpen("batch");
                }}
                onDone={() => searchRef.current?.focus()}
                onInvalid={onInvalid}
              />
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

          <BillTotals quote={q} lineCount={bill.lines.length} total={total} checking={checking} />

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
        <HeldBillsDialog drafts={onHold} canHold={bill.lines.length > 0} onRecall={(d) => void recall(d)} onDrop={drop} onHold={() => void holdAndNew()} onClose={() => setOpen(null)} />
      )}
      {open === "find-return" && <ReturnFinder onClose={() => setOpen(null)} />}
    </div>
  );
}

