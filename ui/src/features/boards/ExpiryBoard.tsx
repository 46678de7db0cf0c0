import { useState, type FormEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { formatMoney, todayIst } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Button, Dialog, ErrorBox, Field, TextInput, useAttempt, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { AdjustDialog, type Batch, type Medicine, medicineDetail } from "../inventory";
import { BoardView } from "./BoardView";
import { type BoardCard, type BoardColumn, type CardRow, cardRow } from "./board";
import { EXPIRY_BOARD_KEY, expiryBoard, markReturnCredit } from "./calls";


const COLUMNS: readonly BoardColumn[] = [
  { id: "d90", label: "Expires in 90 days", hint: "61–90 days left" },
  { id: "d60", label: "In 60 days", hint: "31–60 days left" },
  { id: "d30", label: "In 30 days", hint: "30 days or less" },
  { id: "expired", label: "Expired", hint: "Still on the shelf" },
  { id: "sent", label: "Sent back", hint: "Debit note, waiting for credit" },
  { id: "credited", label: "Credit received", hint: "Last 90 days" },
  { id: "written_off", label: "Written off", hint: "Last 90 days" },
];

function CreditDialog({ card, note, onClose, onSaved }: { card: BoardCard; note: CardRow; onClose: () => void; onSaved: () => void }) {
  const { api } = useSession();
  const [ref, setRef] = useState("");
  const { busy, error, attempt } = useAttempt();
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if ((await attempt(() => markReturnCredit(api, note, true, ref))) === undefined) return;
    onSaved();
    onClose();
  };
  return (
    <Dialog
      open
      title={`Credit for ${card.number}`}
      onClose={onClose}
      id="credit-dialog"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="credit-save" type="submit" form="credit-form" busy={busy}>
            Credit received
          </Button>
        </>
      }
    >
      <form id="credit-form" onSubmit={submit} className="space-y-4">
        <p className="text-sm text-slate-600">
          {card.title} sent {formatMoney(card.amount)} of goods back. The debit note already took this off what you owe; this only notes that their
          credit note came.
        </p>
        <Field label="Their credit note number (optional)">
          <TextInput id="credit-ref" data-autofocus="" maxLength={40} autoComplete="off" value={ref} onChange={(e) => setRef(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="credit-error" />
      </form>
    </Dialog>
  );
}

export function ExpiryBoard() {
  const { api, can } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [crediting, setCrediting] = useState<{ card: BoardCard; note: CardRow } | null>(null);
  const [writingOff, setWritingOff] = useState<{ batch: Batch; medicine: Medicine } | null>(null);
  const board = useQuery({ queryKey: EXPIRY_BOARD_KEY, queryFn: () => expiryBoard(api), refetchInterval: 60_000, refetchOnMount: "always" });
  const refresh = () => void client.invalidateQueries({ queryKey: EXPIRY_BOARD_KEY });

  const sendBack = (card: BoardCard) => {
    if (!can("purchases_write")) {
      toast("Only staff who buy stock can send goods back", "warning");
      return;
    }
    navigate(card.party_id ? `preturn/new/${card.party_id}` : "preturn/new");
  };

  // The core lists only batches with stock, so a batch missing from the detail has none left.
  const writeOff = async (card: BoardCard) => {
    if (!can("stock_adjust")) {
      toast("Only staff who manage stock can write off", "warning");
      return;
    }
    try {
      const detail = await medicineDetail(api, card.medicine_id!);
      const batch = detail.batches.find((b) => b.id === card.id);
      if (!batch) toast("That batch has no stock left", "info");
      else setWritingOff({ batch, medicine: detail.medicine });
    } catch (err) {
      toast(normalizeError(err).message, "error");
    }
  };

  const open = (card: BoardCard) => {
    if (card.kind === "debit_note") navigate(`preturn/${card.id}`);
    else if (card.kind === "batch" && card.column === "expired") void writeOff(card);
    else if (card.kind === "batch") toast(`${card.title} · batch ${card.number} · ${card.chip}. Drag to Sent back or Written off.`, "info");
  };

  const moveNote = async (card: BoardCard, to: string) => {
    const note = cardRow(card);
    if (!can("purchases_write")) {
      toast("Only staff who buy stock can do this", "warning");
    } else if (note === null) {
      toast("That card can't go there", "info");
    } else if (to === "credited") {
      setCrediting({ card, note });
    } else if (to === "sent" && card.column === "credited") {
      try {
        await markReturnCredit(api, note, false, "");
      } catch (err) {
        toast(normalizeError(err).message, "error");
      }
      refresh();
    } else {
      toast("That card can't go there", "info");
    }
  };

  const move = (card: BoardCard, to: string) => {
    if (card.kind === "batch") {
      if (to === "sent") sendBack(card);
      else if (to === "written_off") void writeOff(card);
      else toast("The expiry date decides this column — send it back or write it off", "info");
    } else if (card.kind === "debit_note") {
      void moveNote(card, to);
    } else {
      toast("That card can't go there", "info");
    }
  };

  return (
    <div className="space-y-3">
      {board.data && !board.data.costs && <p className="text-sm text-slate-600">Values are at MRP — cost prices are hidden for your role.</p>}
      <BoardView board={board.data} loading={board.isPending} error={board.error} columns={COLUMNS} dateWord="Date" onOpen={open} onMove={move} />
      {crediting && <CreditDialog card={crediting.card} note={crediting.note} onClose={() => setCrediting(null)} onSaved={refresh} />}
      {writingOff && (
        <AdjustDialog
          batch={writingOff.batch}
          medicine={writingOff.medicine}
          today={board.data?.today ?? todayIst()}
          writeOff
          onClose={() => {
            setWritingOff(null);
            refresh();
          }}
        />
      )}
    </div>
  );
}
