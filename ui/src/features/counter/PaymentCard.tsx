import type { KeyboardEvent as ReactKeyboardEvent } from "react";
import { Trash2 } from "lucide-react";
import { formatMoney } from "../../lib/formats";
import { onChoice, Segmented } from "../../lib/kit";
import { PAYMENT_MODE_LABELS, PAYMENT_MODES, type PaymentMode } from "../../lib/vocab";
import { upiPart, type CounterBill } from "./bill";
import { UpiQr } from "./UpiQr";

/** The payment field: the amount of the present mode, so that the cash typed next is taken. */
export function focusPayment(): void {
  const field = document.querySelector<HTMLInputElement>("#counter-payment [data-pay-field]");
  field?.focus();
  field?.select();
}

export function Payment({ bill, setBill, total, received, setReceived, change, balance, onEnter }: {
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
                onChange={onChoice(PAYMENT_MODES, (mode) => setSplit(bill.split!.map((r, j) => (j === i ? { ...r, mode } : r))))}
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
