import { formatMoney, plural } from "../../lib/formats";
import { cx } from "../../lib/kit";
import type { BillQuote } from "./calls";

function Row({ label, value, muted }: { label: string; value: React.ReactNode; muted?: boolean }) {
  return (
    <div className={cx("flex justify-between py-0.5", muted ? "text-slate-600" : "text-slate-800")}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

/** What the bill comes to: MRP value, discount, GST and round-off, and what is to pay. */
export function BillTotals({ quote: q, lineCount, total, checking }: { quote: BillQuote | undefined; lineCount: number; total: number; checking: boolean }) {
  return (
    <section className="rounded-xl border border-slate-200 bg-white p-3 text-sm" id="counter-totals">
      {q && (
        <>
          <Row label={`${lineCount} ${plural(lineCount, "item")} · MRP value`} value={formatMoney(q.totals.gross)} />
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
  );
}
