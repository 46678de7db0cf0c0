import { useEffect, useState } from "react";
import { Trash2 } from "lucide-react";
import { formatExpiry, formatMoney, formatQty, packLabel } from "../../lib/formats";
import { cx } from "../../lib/kit";
import { parseDiscount, parseQty, qtyHint, qtyText, type BillLine } from "./bill";
import type { BillQuote } from "./calls";
import { ScheduleBadge } from "./ScheduleBadge";

/** The bill's lines: quantity, batch and discount of each, with what the quote made of it. */
export function BillLines({ lines, quote: q, current, onCurrent, onUpdate, onRemove, onBatch, onDone, onInvalid }: {
  lines: BillLine[];
  quote: BillQuote | undefined;
  current: number;
  onCurrent: (index: number) => void;
  onUpdate: (index: number, change: Partial<BillLine>) => void;
  onRemove: (index: number) => void;
  onBatch: (index: number) => void;
  onDone: () => void;
  /** A line's field holds a text that does not read (its id), or reads again. */
  onInvalid: (fieldId: string, invalid: boolean) => void;
}) {
  const quoteLinesOf = (index: number) => (q?.lines ?? []).filter((l) => l.input === index);
  const lineProblem = (index: number) => q?.problems.find((p) => p.line === index)?.message;
  return (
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
        {lines.map((l, i) => {
          const taken = quoteLinesOf(i);
          const problem = lineProblem(i);
          const amount = taken.length ? taken.reduce((s, t) => s + t.line.calc.total, 0) : null;
          return (
            <tr
              key={l.key}
              data-line={l.medicine.name}
              onClick={() => onCurrent(i)}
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
                <QtyField line={l} index={i} onFocus={() => onCurrent(i)} onUnits={(units) => onUpdate(i, { units })} onDone={onDone} onInvalid={onInvalid} />
              </td>
              <td className="px-2 py-2">
                <button
                  type="button"
                  title="Choose batch (F5)"
                  data-batch-button=""
                  className="text-left text-xs text-slate-800 hover:underline"
                  onClick={() => onBatch(i)}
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
                <DiscountField line={l} index={i} onFocus={() => onCurrent(i)} onBp={(bp) => onUpdate(i, { discount_bp: bp })} onDone={onDone} onInvalid={onInvalid} />
              </td>
              <td className="px-2 py-2 text-right font-medium text-slate-900">
                {amount === null ? "—" : formatMoney(amount)}
                {taken[0] && taken[0].line.rate < taken[0].line.mrp && <div className="text-[11px] font-normal text-slate-600">MRP {formatMoney(taken[0].line.mrp)}</div>}
              </td>
              <td className="px-2 py-2">
                <button type="button" aria-label={`Remove ${l.medicine.name}`} title="Remove (Ctrl+Delete)" className="rounded p-1 text-slate-500 hover:text-red-700" onClick={() => onRemove(i)}>
                  <Trash2 className="size-4" aria-hidden />
                </button>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

/** Tells the bill while the field's text does not read, so that it is not saved meanwhile. */
function useReportInvalid(id: string, invalid: boolean, onInvalid: (fieldId: string, invalid: boolean) => void) {
  useEffect(() => {
    onInvalid(id, invalid);
    return () => onInvalid(id, false);
  }, [id, invalid, onInvalid]);
}

function QtyField({ line, index, onUnits, onDone, onFocus, onInvalid }: {
  line: BillLine;
  index: number;
  onUnits: (units: number) => void;
  onDone: () => void;
  onFocus: () => void;
  onInvalid: (fieldId: string, invalid: boolean) => void;
}) {
  const [text, setText] = useState(() => qtyText(line.units, line.medicine));
  // Units changed elsewhere (one more pack from the search) rewrite the text.
  useEffect(() => {
    setText((t) => (parseQty(t, line.medicine) === line.units ? t : qtyText(line.units, line.medicine)));
  }, [line.units, line.medicine]);
  const valid = parseQty(text, line.medicine) !== null;
  useReportInvalid(`qty-${index}`, !valid, onInvalid);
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

function DiscountField({ line, index, onBp, onDone, onFocus, onInvalid }: {
  line: BillLine;
  index: number;
  onBp: (bp: number) => void;
  onDone: () => void;
  onFocus: () => void;
  onInvalid: (fieldId: string, invalid: boolean) => void;
}) {
  const [text, setText] = useState(line.discount_bp ? String(line.discount_bp / 100) : "");
  // A text that does not read keeps the line's last discount and is marked, never applied in part.
  const valid = parseDiscount(text) !== null;
  useReportInvalid(`disc-${index}`, !valid, onInvalid);
  return (
    <input
      id={`disc-${index}`}
      aria-label={`Discount % of ${line.medicine.name}`}
      aria-invalid={!valid || undefined}
      placeholder="0"
      inputMode="decimal"
      className={cx(
        "w-12 rounded border px-1.5 py-1 text-right text-sm",
        valid ? "border-slate-300 bg-white text-slate-900" : "border-red-500 bg-red-50 text-red-800",
      )}
      value={text}
      onFocus={onFocus}
      onChange={(e) => {
        setText(e.target.value);
        const bp = parseDiscount(e.target.value);
        if (bp !== null) onBp(bp);
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter" && valid) {
          e.preventDefault();
          onDone();
        }
      }}
    />
  );
}
