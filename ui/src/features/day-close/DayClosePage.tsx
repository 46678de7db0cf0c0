import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Lock, Printer } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { formatDateTime, formatIsoDate, formatMoney, parseRupees, todayIst } from "../../lib/formats";
import { focusWhenReady } from "../../lib/keys";
import { Badge, Button, Card, cx, DataTable, ErrorBox, Field, Loading, PageHeader, TextArea, TextInput, useToast, type Column } from "../../lib/kit";
import { BackupOffer } from "../backup";
import { SETTINGS_KEY, useSession } from "../session";
import { getSettings, type ShopSettings } from "../shop-settings";
import { closedToast, differenceOf, formError, NOTES, noteCountText, notesTotal, rupeesText } from "./cashForm";
import {
  closeDay,
  DAY_CLOSES_KEY,
  dayClosePreview,
  listDayCloses,
  previewKey,
  type DayClose,
  type DayClosePreview,
} from "./calls";
import { printSlip } from "./DayCloseSlip";

function Row({ label, value, note, bold, id }: { label: string; value: string; note?: string; bold?: boolean; id?: string }) {
  return (
    <div className={cx("flex items-baseline justify-between gap-3 py-1.5 text-sm", bold && "font-semibold")}>
      <span className="text-slate-600">
        {label}
        {note && <span className="ml-2 text-xs text-slate-500">{note}</span>}
      </span>
      <span id={id} className="text-slate-900 tabular-nums">
        {value}
      </span>
    </div>
  );
}

function DifferenceRow({ variance, id }: { variance: number; id?: string }) {
  const label = variance === 0 ? "Difference" : variance > 0 ? "Over" : "Short";
  return <Row label={label} value={formatMoney(Math.abs(variance))} bold={variance !== 0} id={id} />;
}

function CounterCard({ preview }: { preview: DayClosePreview }) {
  const d = preview.day;
  return (
    <Card title={`Counter · ${formatIsoDate(preview.date)}`}>
      <div data-counter-figures>
        <Row label="Bills" value={String(d.bills)} id="dc-bills" />
        <Row label="Sales" value={formatMoney(d.total)} />
        <Row label="Cash" value={formatMoney(d.cash)} />
        <Row label="UPI" value={formatMoney(d.upi)} />
        <Row label="Card" value={formatMoney(d.card)} />
        <Row label="Khata given" value={formatMoney(d.credit)} />
        <Row label="Khata collected" value={formatMoney(d.collected)} note={`cash ${formatMoney(d.collected_cash)}`} />
        <Row label="Refunds" value={formatMoney(d.refunded)} note={`cash ${formatMoney(d.refunded_cash)}`} />
        <Row label="Cash paid to suppliers" value={formatMoney(d.paid_out_cash)} />
        <div className="mt-1 border-t border-slate-200 pt-1">
          <Row label="Net cash from the counter" value={formatMoney(d.cash_net)} bold id="dc-net" />
        </div>
      </div>
    </Card>
  );
}

/**
 * Prints the slip; one that fails or never reaches the printer is said in one error toast.
 * Settles once the print has been handed on, failed or not.
 */
function printSlipOrSay(close: DayClose, shop: ShopSettings, toast: ReturnType<typeof useToast>): Promise<void> {
  const say = () => toast("The slip didn't print", "error");
  return printSlip(close, shop).then((outcome) => {
    if (outcome === "failed") say();
  }, say);
}

function ClosedCard({ preview, close, shop, onAgain }: {
  preview: DayClosePreview;
  close: DayClose;
  shop: ShopSettings | undefined;
  onAgain: () => void;
}) {
  const toast = useToast();
  const moved = preview.day.cash_net !== close.expected_cash - close.opening_cash || preview.day.bills !== close.bills;
  const print = () => {
    if (shop) printSlipOrSay(close, shop, toast);
  };
  return (
    <Card
      title={
        <span className="flex items-center gap-2" data-closed-card>
          <Lock className="size-4" aria-hidden /> Closed
          {close.reclosed && <Badge tone="amber">closed again</Badge>}
        </span>
      }
      actions={
        <>
          <Button id="dc-print" variant="secondary" size="sm" disabled={!shop} onClick={print}>
            <Printer className="size-4" aria-hidden /> Print slip
          </Button>
          <Button id="dc-close-again" variant="secondary" size="sm" onClick={onAgain}>
            Close again
          </Button>
        </>
      }
    >
      <Row label="Opening cash" value={formatMoney(close.opening_cash)} />
      <Row label="Expected in drawer" value={formatMoney(close.expected_cash)} />
      <Row label="Counted" value={formatMoney(close.counted_cash)} bold id="dc-closed-counted" />
      <DifferenceRow variance={close.variance} id="dc-closed-variance" />
      <Row label="Kept for tomorrow" value={formatMoney(close.kept_cash)} />
      <Row label="To bank / owner" value={formatMoney(close.counted_cash - close.kept_cash)} />
      {close.note && <p className="mt-2 rounded-lg bg-slate-100 px-3 py-2 text-sm text-slate-700" id="dc-closed-note">{close.note}</p>}
      <p className="mt-2 text-xs text-slate-500">
        By {close.closed_by || "—"} · {formatDateTime(close.closed_at)}
      </p>
      {moved && (
        <p className="mt-2 text-sm text-amber-700" id="dc-moved">
          Bills or payments came in after closing. Close again to count them.
        </p>
      )}
    </Card>
  );
}

function NotesPanel({ counts, coins, setCounts, setCoins }: {
  counts: Record<number, string>;
  coins: string;
  setCounts: (c: Record<number, string>) => void;
  setCoins: (c: string) => void;
}) {
  return (
    <div className="mt-2 grid grid-cols-3 gap-2 rounded-lg border border-slate-200 p-3" data-notes-panel>
      {NOTES.map((note) => (
        <Field key={note} label={`₹${note} notes`}>
          <TextInput
            id={`dc-note-${note}`}
            inputMode="numeric"
            value={counts[note] ?? ""}
            onChange={(e) => setCounts({ ...counts, [note]: noteCountText(e.target.value) })}
          />
        </Field>
      ))}
      <Field label="Coins (₹)">
        <TextInput id="dc-coins" inputMode="decimal" value={coins} onChange={(e) => setCoins(e.target.value)} />
      </Field>
      <p className="col-span-2 self-end text-sm font-semibold text-slate-700">Total {formatMoney(notesTotal(counts, coins))}</p>
    </div>
  );
}

// What the form starts with: the day's float, and when closing again the close's own count.
function prefill(preview: DayClosePreview, again: boolean) {
  const closed = again ? preview.closed : null;
  return {
    opening: rupeesText(preview.opening_cash),
    counted: closed ? rupeesText(closed.counted_cash) : "",
    kept: rupeesText(closed ? closed.kept_cash : preview.opening_cash),
    note: closed ? closed.note : "",
  };
}

function CloseForm({ preview, again, onCancel, onClosed }: {
  preview: DayClosePreview;
  again: boolean;
  onCancel: () => void;
  onClosed: (saved: DayClose) => Promise<void>;
}) {
  const { api } = useSession();
  const client = useQueryClient();
  const closed = preview.closed;
  const start = prefill(preview, again);
  const [opening, setOpening] = useState(start.opening);
  const [counted, setCounted] = useState(start.counted);
  const [kept, setKept] = useState(start.kept);
  const [note, setNote] = useState(start.note);
  const [error, setError] = useState<AppError | null>(null);
  const [byNotes, setByNotes] = useState(false);
  const [counts, setCounts] = useState<Record<number, string>>({});
  const [coins, setCoins] = useState("");
  const [busy, setBusy] = useState(false);

  const refill = useRef(false);
  useEffect(() => {
    // The first render starts filled; later changes of the day, its float or its close fill again.
    if (!refill.current) {
      refill.current = true;
      return;
    }
    const next = prefill(preview, again);
    setOpening(next.opening);
    setCounted(next.counted);
    setKept(next.kept);
    setNote(next.note);
    setError(null);
  }, [preview.date, preview.opening_cash, closed?.version, again]); // eslint-disable-line react-hooks/exhaustive-deps

  const openingPaise = parseRupees(opening);
  const countedPaise = parseRupees(counted);
  const keptPaise = parseRupees(kept);
  const expected = openingPaise === null ? null : openingPaise + preview.day.cash_net;
  const diff = differenceOf(countedPaise, expected);
  const toBank = countedPaise !== null && keptPaise !== null && countedPaise - keptPaise >= 0 ? countedPaise - keptPaise : null;

  const countByNotes = (next: Record<number, string>, nextCoins: string) => {
    setCounts(next);
    setCoins(nextCoins);
    setCounted(rupeesText(notesTotal(next, nextCoins)));
  };

  const submit = async () => {
    const refusal = formError(opening, counted, kept);
    if (refusal) {
      setError({ code: "validation", message: refusal });
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const saved = await closeDay(api, {
        date: preview.date,
        opening_cash: openingPaise!,
        counted_cash: countedPaise!,
        kept_cash: keptPaise!,
        note,
        expected_net: preview.day.cash_net,
        version: again && closed ? closed.version : null,
      });
      void onClosed(saved);
    } catch (e) {
      const failure = normalizeError(e);
      setError(failure);
      if (failure.code === "conflict") void client.invalidateQueries({ queryKey: previewKey(preview.date) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Card title={again ? "Close again" : "Count the drawer"}>
      <form
        className="flex flex-col gap-4"
        data-close-form
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <Field
          label="Opening cash (₹)"
          hint={preview.opening_from && !closed ? `Float kept on ${formatIsoDate(preview.opening_from)}` : "Cash in the drawer when the day started"}
        >
          <TextInput id="dc-opening" inputMode="decimal" value={opening} onChange={(e) => setOpening(e.target.value)} />
        </Field>
        <div>
          <div className="flex items-end gap-2">
            <Field label="Cash counted (₹)" className="flex-1">
              <TextInput
                id="dc-counted"
                inputMode="decimal"
                autoFocus
                readOnly={byNotes}
                value={counted}
                onChange={(e) => setCounted(e.target.value)}
              />
            </Field>
            <Button
              id="dc-notes-toggle"
              variant="ghost"
              size="sm"
              onClick={() => {
                if (!byNotes) countByNotes({}, "");
                setByNotes(!byNotes);
              }}
            >
              {byNotes ? "Type total" : "Count by notes"}
            </Button>
          </div>
          {byNotes && (
            <NotesPanel counts={counts} coins={coins} setCounts={(c) => countByNotes(c, coins)} setCoins={(c) => countByNotes(counts, c)} />
          )}
        </div>
        <div className="rounded-lg bg-slate-100 px-3 py-2" data-expected>
          <Row label="Expected in drawer" value={expected === null ? "—" : formatMoney(expected)} id="dc-expected" />
          <div className="flex items-baseline justify-between text-sm" id="dc-difference">
            {diff.kind === "unknown" && (
              <>
                <span className="text-slate-600">Difference</span>
                <span>—</span>
              </>
            )}
            {diff.kind === "matches" && <span className="font-semibold text-green-700">Matches</span>}
            {(diff.kind === "over" || diff.kind === "short") && (
              <>
                <span className={cx("font-semibold", diff.kind === "over" ? "text-amber-700" : "text-red-700")}>
                  {diff.kind === "over" ? "Over" : "Short"}
                </span>
                <span className={cx("font-semibold tabular-nums", diff.kind === "over" ? "text-amber-700" : "text-red-700")}>
                  {formatMoney(diff.size)}
                </span>
              </>
            )}
          </div>
        </div>
        <Field
          label="Keep in the drawer for tomorrow (₹)"
          hint={toBank === null ? undefined : `${formatMoney(toBank)} goes to the bank / owner`}
        >
          <TextInput id="dc-kept" inputMode="decimal" value={kept} onChange={(e) => setKept(e.target.value)} />
        </Field>
        <Field label={diff.kind === "over" || diff.kind === "short" ? "Why is it different? (needed)" : "Note (optional)"}>
          <TextArea id="dc-note" rows={2} maxLength={300} value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="dc-error" />
        <div className="flex justify-end gap-2">
          {again && (
            <Button id="dc-cancel-again" variant="secondary" onClick={onCancel} disabled={busy}>
              Cancel
            </Button>
          )}
          <Button id="dc-submit" type="submit" busy={busy}>
            <Lock className="size-4" aria-hidden /> {again ? "Close again" : "Close the day"}
          </Button>
        </div>
      </form>
    </Card>
  );
}

function PastCloses({ shop, onPick }: { shop: ShopSettings | undefined; onPick: (date: string) => void }) {
  const { api } = useSession();
  const toast = useToast();
  const query = useQuery({ queryKey: DAY_CLOSES_KEY, queryFn: () => listDayCloses(api) });
  const rows = query.data ?? [];
  const columns: Column<DayClose>[] = [
    {
      head: "Day",
      cell: (c) => (
        <>
          {formatIsoDate(c.close_date)}
          {c.reclosed && <span className="ml-1 text-amber-700">· again</span>}
        </>
      ),
    },
    { head: "Sales", className: "tabular-nums", cell: (c) => formatMoney(c.sales_total) },
    { head: "Expected", className: "tabular-nums", cell: (c) => formatMoney(c.expected_cash) },
    { head: "Counted", className: "tabular-nums", cell: (c) => formatMoney(c.counted_cash) },
    {
      head: "Difference",
      className: (c) => cx("tabular-nums", c.variance < 0 ? "text-red-700" : c.variance > 0 ? "text-amber-700" : "text-green-700"),
      cell: (c) => (c.variance === 0 ? "—" : `${c.variance > 0 ? "+" : "−"}${formatMoney(Math.abs(c.variance))}`),
    },
    { head: "Kept", className: "tabular-nums", cell: (c) => formatMoney(c.kept_cash) },
    { head: "By", cell: (c) => c.closed_by || "—" },
    {
      head: "",
      right: true,
      cell: (c) => (
        <Button
          variant="ghost"
          size="sm"
          title="Print the slip"
          aria-label={`Print the slip for ${formatIsoDate(c.close_date)}`}
          disabled={!shop}
          onClick={(e) => {
            e.stopPropagation();
            if (shop) printSlipOrSay(c, shop, toast);
          }}
        >
          <Printer className="size-4" aria-hidden />
        </Button>
      ),
    },
  ];
  return (
    <Card title="Past closes" padded={false}>
      {query.isPending ? (
        <p className="p-4 text-sm text-slate-500">Loading…</p>
      ) : query.error ? (
        <div className="p-4">
          <ErrorBox error={normalizeError(query.error)} />
        </div>
      ) : (
        <DataTable
          id="dc-past"
          columns={columns}
          rows={rows}
          rowKey={(c) => c.id}
          rowClassName={() => "hover:bg-slate-50"}
          onOpen={(c) => onPick(c.close_date)}
          empty={<p className="p-4 text-sm text-slate-500">No day closed yet.</p>}
        />
      )}
    </Card>
  );
}

export default function DayClosePage() {
  const { api, can } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const today = todayIst();
  const [date, setDate] = useState(today);
  const [again, setAgain] = useState(false);
  const [offer, setOffer] = useState(false);
  const preview = useQuery({ queryKey: previewKey(date), queryFn: () => dayClosePreview(api, date), enabled: can("day_close") });
  const settings = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api), enabled: can("day_close") });

  if (!can("day_close")) {
    return (
      <div data-screen="day-close">
        <PageHeader title="Day close" />
        <p className="text-sm text-slate-600">Closing the day is not open to your role</p>
      </div>
    );
  }

  const pick = (next: string) => {
    setDate(next);
    setAgain(false);
  };

  const onClosed = async (saved: DayClose) => {
    const { text, tone } = closedToast(saved.variance);
    toast(text, tone);
    setAgain(false);
    const offerBackup = preview.data?.is_today === true;
    const printing = settings.data ? printSlipOrSay(saved, settings.data, toast) : Promise.resolve();
    void client.invalidateQueries({ queryKey: previewKey(saved.close_date) });
    void client.invalidateQueries({ queryKey: DAY_CLOSES_KEY });
    // The backup question waits until the slip has been handed on, so it never opens over it.
    await printing;
    if (offerBackup) setOffer(true);
  };

  const p = preview.data;
  return (
    <div className="flex flex-col gap-4" data-screen="day-close">
      <PageHeader
        title="Day close"
        subtitle="Count the drawer, match it with the counter, and keep tomorrow's float."
        actions={
          <Field label="Day">
            <TextInput id="dc-date" type="date" max={today} value={date} onChange={(e) => e.target.value && pick(e.target.value)} />
          </Field>
        }
      />
      {preview.isPending ? (
        <Loading label="Adding up the day" />
      ) : preview.error ? (
        <ErrorBox error={normalizeError(preview.error)} />
      ) : p ? (
        <div className="grid gap-4 lg:grid-cols-2">
          <CounterCard preview={p} />
          {p.closed && !again ? (
            <ClosedCard preview={p} close={p.closed} shop={settings.data} onAgain={() => setAgain(true)} />
          ) : (
            <CloseForm preview={p} again={again} onCancel={() => setAgain(false)} onClosed={onClosed} />
          )}
        </div>
      ) : null}
      <PastCloses shop={settings.data} onPick={pick} />
      <BackupOffer
        open={offer}
        onClose={() => {
          setOffer(false);
          // The form that opened it has given way to the closed day: its first action takes the keys.
          focusWhenReady(document.getElementById("dc-print"));
        }}
      />
    </div>
  );
}
