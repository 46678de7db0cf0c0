import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { Button, ReasonDialog, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { moveRx, OrderDialog, OrderForm, RX_BOARD_KEY, type RxOrderDetail, type RxStatus, useBillOrder, useKeepDetail } from "../rx-orders";
import { BoardView } from "./BoardView";
import { type BoardCard, type BoardColumn, type CardRow, cardRow } from "./board";
import { rxBoard } from "./calls";

const COLUMNS: readonly BoardColumn[] = [
  { id: "on_hold", label: "On hold", hint: "Waiting on something" },
  { id: "queue", label: "Queue", hint: "Taken, not started" },
  { id: "packing", label: "Packing", hint: "Tick each medicine as packed" },
  { id: "ready", label: "Ready", hint: "Packed — for pickup or delivery" },
  { id: "delivered", label: "Delivered", hint: "Billed in the last 3 days" },
];

type Shown = { order: string } | { form: RxOrderDetail | null } | { hold: BoardCard; row: CardRow } | null;

/** The prescription-order board, with the order dialog, the order form and billing an order. */
export function RxBoard() {
  const { api } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const keep = useKeepDetail();
  const { billing, billOrder } = useBillOrder();
  const [shown, setShown] = useState<Shown>(null);
  const board = useQuery({ queryKey: RX_BOARD_KEY, queryFn: () => rxBoard(api), refetchInterval: 60_000, refetchOnMount: "always" });
  const refresh = () => void client.invalidateQueries({ queryKey: RX_BOARD_KEY });
  const newOrder = () => setShown({ form: null });

  const move = async (card: BoardCard, to: string) => {
    if (card.chip === "Cancelled" || card.column === "delivered") return toast("This order is closed", "info");
    const row = cardRow(card);
    if (row === null) return toast("That card can't go there", "info");
    if (to === "delivered") return billOrder(row.id);
    if (to === "on_hold") return setShown({ hold: card, row });
    try {
      keep(await moveRx(api, row, to as RxStatus));
    } catch (e) {
      toast(normalizeError(e).message, "warning");
      refresh();
      if (to === "ready") setShown({ order: row.id });
    }
  };

  const empty = board.data !== undefined && board.data.cards.length === 0;
  return (
    <div className="space-y-3">
      {!empty && (
        <div className="flex justify-end">
          <Button id="rx-new" onClick={newOrder}>
            <Plus className="size-4" aria-hidden /> New order
          </Button>
        </div>
      )}
      {empty ? (
        <div className="rounded-xl border border-dashed border-slate-300 px-6 py-10 text-center" id="rx-board-empty">
          <p className="text-sm font-medium text-slate-700">No prescription orders yet</p>
          <p className="mt-1 text-xs text-slate-600">Take an order on the phone or WhatsApp, pack it against the checklist, then bill it at the counter.</p>
          <Button id="rx-new" className="mt-4" onClick={newOrder}>
            <Plus className="size-4" aria-hidden /> New order
          </Button>
        </div>
      ) : (
        <BoardView
          board={board.data}
          loading={board.isPending}
          error={board.error}
          columns={COLUMNS}
          dateWord="Taken"
          onOpen={(card) => card.id !== null && setShown({ order: card.id })}
          onMove={(card, to) => void move(card, to)}
        />
      )}
      {shown && "order" in shown && (
        <OrderDialog
          id={shown.order}
          billing={billing}
          onBill={billOrder}
          onEdit={(detail) => setShown({ form: detail })}
          onClose={() => setShown(null)}
        />
      )}
      {shown && "form" in shown && (
        <OrderForm
          detail={shown.form}
          onClose={() => setShown(null)}
          onSaved={(detail) => {
            keep(detail);
            setShown({ order: detail.order.id });
          }}
        />
      )}
      {shown && "hold" in shown && (
        <ReasonDialog
          id="rx-hold-dialog"
          title={`Put ${shown.hold.number} on hold`}
          reasons="rxHold"
          action="Put on hold"
          onSave={async (reason) => keep(await moveRx(api, shown.row, "on_hold", reason))}
          onClose={() => setShown(null)}
        />
      )}
    </div>
  );
}
