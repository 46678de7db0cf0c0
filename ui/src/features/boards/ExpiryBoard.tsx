import { useQuery } from "@tanstack/react-query";
import { navigate } from "../../lib/route";
import { useToast } from "../../lib/kit";
import { useSession } from "../session/SessionContext";
import { BoardView } from "./BoardView";
import type { Board, BoardCard, BoardColumn } from "./board";

export const EXPIRY_BOARD_KEY = ["board", "expiry"] as const;

const COLUMNS: readonly BoardColumn[] = [
  { id: "d90", label: "Expires in 90 days", hint: "61–90 days left" },
  { id: "d60", label: "In 60 days", hint: "31–60 days left" },
  { id: "d30", label: "In 30 days", hint: "30 days or less" },
  { id: "expired", label: "Expired", hint: "Still on the shelf" },
  { id: "sent", label: "Sent back", hint: "Debit note, waiting for credit" },
  { id: "credited", label: "Credit received", hint: "Last 90 days" },
  { id: "written_off", label: "Written off", hint: "Last 90 days" },
];

export function ExpiryBoard() {
  const { api, can } = useSession();
  const toast = useToast();
  const board = useQuery({ queryKey: EXPIRY_BOARD_KEY, queryFn: () => api<Board>("expiry_board"), refetchInterval: 60_000, refetchOnMount: "always" });

  const sendBack = (card: BoardCard) => {
    if (!can("purchases_write")) {
      toast("Only staff who buy stock can send goods back", "warning");
      return;
    }
    navigate(card.party_id ? `preturn/new/${card.party_id}` : "preturn/new");
  };

  const open = (card: BoardCard) => {
    if (card.kind === "debit_note") navigate(`preturn/${card.id}`);
    else if (card.kind === "batch") toast(`${card.title} · batch ${card.number} · ${card.chip}. Drag to Sent back or Written off.`, "info");
  };

  const move = (card: BoardCard, to: string) => {
    if (card.kind === "batch") {
      if (to === "sent") sendBack(card);
      else if (to === "written_off" && !can("stock_adjust")) toast("Only staff who manage stock can write off", "warning");
      else toast("The expiry date decides this column — send it back or write it off", "info");
    } else if (card.kind === "debit_note" && !can("purchases_write")) {
      toast("Only staff who buy stock can do this", "warning");
    } else {
      toast("That card can't go there", "info");
    }
  };

  return (
    <div className="space-y-3">
      {board.data && !board.data.costs && <p className="text-sm text-slate-600">Values are at MRP — cost prices are hidden for your role.</p>}
      <BoardView board={board.data} loading={board.isPending} error={board.error} columns={COLUMNS} dateWord="Date" onOpen={open} onMove={move} />
    </div>
  );
}
