import { useEffect, useMemo, useState } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError, type AppError } from "../../lib/api";
import { formatExpiry, formatMoney, formatQty, plural, todayIst } from "../../lib/formats";
import { Button, cx, Dialog, ErrorBox, ReasonChips, Segmented, TextInput, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { CUSTOMERS_KEY, MEDICINES_KEY, postReturn, quoteKey, quoteReturn, type RefundMode, type ReturnableBill, type ReturnInput, returnPrint, saleKey, SALES_KEY } from "./calls";
import { entryState, everythingLeft, leftOf, restocksByDefault, returnLines, stepOf, type Entry } from "./returnForm";
import { printReturnNote } from "./ReturnNote";

const MODES = [
  { value: "cash", label: "Cash" },
  { value: "upi", label: "UPI" },
  { value: "card", label: "Card" },
] as const;

/** Prints a saved return with the return print; a failure, a print that never reached the printer included, is the caller's to report. */
export async function printReturn(api: ReturnType<typeof useSession>["api"], id: string) {
  const print = await returnPrint(api, id);
  if ((await printReturnNote(print)) === "failed") throw normalizeError("The return note didn't reach the printer");
}

/** Medicines back on a bill, opened from the bill page (its "Return" button, F8 and the route bill/{id}/return). */
export function ReturnDialog({ bill, open, onClose }: { bill: ReturnableBill; open: boolean; onClose: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const today = todayIst();
  const [requestId, setRequestId] = useState("");
  const [entries, setEntries] = useState<Record<number, Entry>>({});
  const [reason, setReason] = useState("");
  const [mode, setMode] = useState<RefundMode>("cash");
  const [saveError, setSaveError] = useState<AppError | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    setRequestId(crypto.randomUUID());
    setEntries({});
    setReason("");
    setMode("cash");
    setSaveError(null);
  }, [open]);

  const wholePackLines = bill.whole_pack_lines;
  const { lines, invalid } = useMemo(() => returnLines(bill.lines, entries, wholePackLines), [bill.lines, entries, wholePackLines]);
  const linesJson = JSON.stringify(lines);
  const input = (expected: number | null): ReturnInput => ({
    request_id: requestId,
    sale_id: bill.sale.id,
    lines,
    reason,
    refund_mode: mode,
    expected_total: expected,
  });
  const quote = useQuery({
    queryKey: quoteKey(bill.sale.id, linesJson),
    queryFn: () => quoteReturn(api, input(null)),
    enabled: open && lines.length > 0 && !invalid,
    placeholderData: keepPreviousData,
    staleTime: 0,
  });
  const q = lines.length > 0 && !invalid ? quote.data : undefined;
  const returnable = bill.lines.map((line, position) => ({ line, position })).filter(({ line }) => leftOf(line) > 0);

  const entry = (position: number): Entry => entries[position] ?? { units: "", restock: restocksByDefault(bill.lines[position]!, today) };
  const setEntry = (position: number, next: Partial<Entry>) => setEntries({ ...entries, [position]: { ...entry(position), ...next } });

  const save = async () => {
    if (!q) return;
    setSaving(true);
    setSaveError(null);
    try {
      const saved = await postReturn(api, input(q.totals.total));
      toast(`Saved ${saved.return_no} · ${saved.refunded > 0 ? `hand back ${formatMoney(saved.refunded)}` : `${formatMoney(saved.to_khata)} off khata`}`, "success");
      for (const key of [SALES_KEY, MEDICINES_KEY, CUSTOMERS_KEY]) void client.invalidateQueries({ queryKey: key });
      // The bill behind shows what came back by the time the dialog goes.
      await client.invalidateQueries({ queryKey: saleKey(bill.sale.id) });
      onClose();
      printReturn(api, saved.id).catch((e) => toast(`Saved, but printing failed: ${normalizeError(e).message}`, "warning"));
    } catch (e) {
      setSaveError(normalizeError(e));
    } finally {
      setSaving(false);
    }
  };

  const canSave = Boolean(q) && !invalid && reason.trim() !== "" && !quote.isFetching;
  return (
    <Dialog
      open={open}
      wide
      id="return-dialog"
      title={`Return on bill ${bill.sale.bill_no}`}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={saving}>
            Close
          </Button>
          <Button id="return-save" busy={saving} disabled={!canSave} onClick={() => void save()}>
            Save return{q ? ` · ${formatMoney(q.totals.total)}` : ""}
          </Button>
        </>
      }
    >
      {returnable.length === 0 ? (
        <p className="text-sm text-slate-600">Everything on this bill has already come back.</p>
      ) : (
        <div className="flex flex-col gap-4">
          <table className="w-full text-sm" id="return-lines">
            <thead className="text-left text-xs text-slate-500 uppercase">
              <tr>
                <th className="py-1">Medicine</th>
                <th className="py-1">Batch · Exp</th>
                <th className="py-1">Can return</th>
                <th className="py-1">Units back</th>
                <th className="py-1">To shelf</th>
              </tr>
            </thead>
            <tbody>
              {returnable.map(({ line, position }) => {
                const e = entry(position);
                const step = stepOf(line, wholePackLines?.includes(position) ?? false);
                const most = leftOf(line) / step;
                const bad = entryState(e.units, most) === "invalid";
                const packWord = plural(2, line.pack_unit || "pack");
                return (
                  <tr key={position} className="border-t border-slate-100" data-return-line={position}>
                    <td className="py-2 font-medium text-slate-900">{line.name}</td>
                    <td className="py-2 text-slate-600">
                      {line.batch_no} · {formatExpiry(line.expiry)}
                    </td>
                    <td className="py-2 text-slate-600">{formatQty(leftOf(line), line)}</td>
                    <td className="py-2">
                      <span className="flex items-center gap-2">
                        <TextInput
                          id={`return-units-${position}`}
                          type="number"
                          min={0}
                          max={most}
                          step={1}
                          placeholder="0"
                          aria-label={
                            step > 1 ? `${packWord.charAt(0).toUpperCase()}${packWord.slice(1)} of ${line.name} coming back` : `Units of ${line.name} coming back`
                          }
                          aria-invalid={bad || undefined}
                          className={cx("w-24", bad && "border-red-500")}
                          value={e.units}
                          onChange={(ev) => setEntry(position, { units: ev.target.value })}
                        />
                        {step > 1 ? (
                          <span className="text-xs text-slate-500">{line.pack_unit || "packs"}</span>
                        ) : (
                          line.pack_size > 1 && <span className="text-xs text-slate-500">{line.loose_unit || "units"}</span>
                        )}
                      </span>
                    </td>
                    <td className="py-2">
                      <label className="flex items-center gap-2 text-slate-700">
                        <input
                          type="checkbox"
                          id={`return-restock-${position}`}
                          checked={e.restock}
                          onChange={(ev) => setEntry(position, { restock: ev.target.checked })}
                        />
                        Back to stock
                      </label>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          <button
            type="button"
            id="return-everything"
            className="self-start text-sm font-medium text-brand-700 hover:underline"
            onClick={() => setEntries(everythingLeft(bill.lines, today, wholePackLines))}
          >
            Everything left on the bill
          </button>
          <div className="flex flex-col gap-2">
            <label htmlFor="return-reason" className="text-xs font-semibold tracking-wide text-slate-600 uppercase">
              Why did it come back?
            </label>
            <ReasonChips list="saleReturn" value={reason} onPick={setReason} />
            <TextInput id="return-reason" maxLength={200} value={reason} onChange={(e) => setReason(e.target.value)} />
          </div>
          {q && (
            <div className="flex flex-col gap-1.5 rounded-lg bg-slate-100 px-3 py-2 text-sm" id="return-quote">
              {q.credit_note && (
                <p className="text-amber-700">The bill is from an earlier month, so this goes out as a GST credit note.</p>
              )}
              {q.totals.round_off !== 0 && (
                <div className="flex justify-between">
                  <span>Round off (from the bill)</span>
                  <span>{formatMoney(q.totals.round_off)}</span>
                </div>
              )}
              <div className="flex justify-between font-semibold">
                <span>Value coming back</span>
                <span id="return-total">{formatMoney(q.totals.total)}</span>
              </div>
              {q.to_khata > 0 && (
                <div className="flex justify-between text-amber-700">
                  <span>Taken off their khata</span>
                  <span id="return-to-khata">{formatMoney(q.to_khata)}</span>
                </div>
              )}
              {q.refunded > 0 && (
                <div className="flex items-center justify-between gap-2">
                  <span id="return-refund">Hand back {formatMoney(q.refunded)} by</span>
                  <Segmented<RefundMode> label="Refund by" id="return-mode" size="sm" value={mode} onChange={setMode} options={MODES} />
                </div>
              )}
            </div>
          )}
          <ErrorBox error={saveError ?? (lines.length > 0 && !invalid && quote.error ? normalizeError(quote.error) : null)} id="return-error" />
        </div>
      )}
    </Dialog>
  );
}
