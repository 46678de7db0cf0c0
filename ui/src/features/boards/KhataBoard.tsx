import { useState, type FormEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { addDays, formatMoney, parseRupees, todayIst } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Button, Dialog, ErrorBox, Field, StatusNote, TextInput, useAttempt, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { CollectDialog, type Customer, getCustomer, khataReminder, rupeesText } from "../customers";
import { BoardView } from "./BoardView";
import type { BoardCard, BoardColumn } from "./board";
import { clearKhataPromise, KHATA_BOARD_KEY, khataBoard, promiseKhata } from "./calls";


// The core takes a promise from today up to this many days ahead.
const PROMISE_DAYS_AHEAD = 366;

const COLUMNS: readonly BoardColumn[] = [
  { id: "due", label: "Due", hint: "Owes, not reminded since the last bill" },
  { id: "reminded", label: "Reminded", hint: "WhatsApp reminder sent" },
  { id: "promised", label: "Promised", hint: "Said they'd pay by a date" },
  { id: "collected", label: "Collected", hint: "Cleared in the last 14 days" },
];

function PromiseDialog({ card, customerId, onClose, onSaved }: { card: BoardCard; customerId: string; onClose: () => void; onSaved: () => void }) {
  const { api } = useSession();
  const today = todayIst();
  const [date, setDate] = useState(() => addDays(today, 7));
  const [amount, setAmount] = useState(() => (card.amount ? rupeesText(card.amount) : ""));
  const [note, setNote] = useState("");
  const { busy, error, attempt } = useAttempt();
  const paise = amount.trim() === "" ? 0 : parseRupees(amount);
  const latest = addDays(today, PROMISE_DAYS_AHEAD);
  const problem =
    date === "" ? "Pick the date"
    : date < today ? "The promise date is in the past"
    : date > latest ? "The promise date is too far ahead"
    : paise === null ? "Check the amount"
    : null;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (problem || paise === null) return;
    const saved = await attempt(() => promiseKhata(api, customerId, date, paise, note));
    if (saved === undefined) return;
    onSaved();
    onClose();
  };

  return (
    <Dialog
      open
      title={`${card.title} promised to pay`}
      onClose={onClose}
      id="promise-dialog"
      footer={
        <>
          <StatusNote text={problem} />
          <Button id="promise-save" type="submit" form="promise-form" busy={busy} disabled={problem !== null}>
            Save promise
          </Button>
        </>
      }
    >
      <form id="promise-form" onSubmit={submit} className="space-y-4">
        <p className="text-sm text-slate-600">Owes {formatMoney(card.amount)}. The card turns red if the date passes without a payment.</p>
        <Field label="Will pay by">
          <TextInput id="promise-date" type="date" min={today} max={latest} value={date} onChange={(e) => setDate(e.target.value)} />
        </Field>
        <Field label="Amount (₹)" hint="Leave empty if not said">
          <TextInput id="promise-amount" inputMode="decimal" autoComplete="off" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label="Note">
          <TextInput id="promise-note" maxLength={200} value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="promise-error" />
      </form>
    </Dialog>
  );
}

export function KhataBoard() {
  const { api, can } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [promising, setPromising] = useState<{ card: BoardCard; customerId: string } | null>(null);
  const [collecting, setCollecting] = useState<Customer | null>(null);
  const board = useQuery({
    queryKey: KHATA_BOARD_KEY,
    queryFn: () => khataBoard(api),
    refetchInterval: 60_000,
    refetchOnMount: "always",
  });
  const refresh = () => void client.invalidateQueries({ queryKey: KHATA_BOARD_KEY });

  const move = async (card: BoardCard, to: string) => {
    if (!can("customers_write")) {
      toast("Only staff who manage customers can do this", "warning");
      return;
    }
    // The core refuses a reminder or a promise to a customer who owes nothing.
    if (card.column === "collected") {
      toast("They have paid — a new bill on khata brings them back", "info");
      return;
    }
    const customerId = card.id;
    if (customerId === null) {
      toast("That card can't go there", "info");
      return;
    }
    try {
      if (to === "reminded") {
        await khataReminder(api, customerId);
        toast("WhatsApp opened with the reminder — press send there", "info");
        refresh();
      } else if (to === "promised") {
        setPromising({ card, customerId });
      } else if (to === "collected") {
        setCollecting(await getCustomer(api, customerId));
      } else if (to === "due" && card.column === "promised") {
        await clearKhataPromise(api, customerId);
        refresh();
      } else {
        toast("That card can't go there", "info");
      }
    } catch (err) {
      toast(normalizeError(err).message, "error");
      refresh();
    }
  };

  return (
    <>
      <BoardView
        board={board.data}
        loading={board.isPending}
        error={board.error}
        columns={COLUMNS}
        dateWord="Due since"
        onOpen={(card) => navigate(`customer/${card.id}`)}
        onMove={(card, to) => void move(card, to)}
      />
      {promising && <PromiseDialog card={promising.card} customerId={promising.customerId} onClose={() => setPromising(null)} onSaved={refresh} />}
      {collecting && (
        <CollectDialog
          customer={collecting}
          onClose={() => {
            setCollecting(null);
            refresh();
          }}
        />
      )}
    </>
  );
}
