import { useQuery } from "@tanstack/react-query";
import { navigate } from "../../lib/route";
import { useToast } from "../../lib/kit";
import { useSession } from "../session";
import { BoardView } from "./BoardView";
import type { BoardCard, BoardColumn } from "./board";
import { PURCHASE_BOARD_KEY, purchaseBoard } from "./calls";


const COLUMNS: readonly BoardColumn[] = [
  { id: "to_order", label: "To order", hint: "Low stock, by last supplier" },
  { id: "ordered", label: "Ordered", hint: "Orders waiting for goods" },
  { id: "partial", label: "Partly received", hint: "Some goods came in" },
  { id: "received", label: "Received", hint: "Bills still to pay" },
  { id: "paid", label: "Paid", hint: "Paid, last 30 days" },
];

const newOrder = (card: BoardCard) => navigate(card.party_id ? `po/new/${card.party_id}` : "po/new");

/** Where a card leads, and what moving it starts; nothing changes from the board itself. */
export function PurchaseBoard() {
  const { api, can } = useSession();
  const toast = useToast();
  const board = useQuery({ queryKey: PURCHASE_BOARD_KEY, queryFn: () => purchaseBoard(api), refetchInterval: 60_000 });

  const open = (card: BoardCard) => {
    if (card.kind === "reorder") newOrder(card);
    else if (card.kind === "order") navigate(`po/${card.id}`);
    else if (card.kind === "bill") navigate(`purchase/${card.id}`);
  };

  const move = (card: BoardCard, to: string) => {
    if (!can("purchases_write")) {
      toast("Only staff who buy stock can do this", "warning");
    } else if (card.kind === "reorder" && to === "ordered") {
      newOrder(card);
    } else if (card.kind === "order" && (to === "partial" || to === "received")) {
      navigate(`purchase/receive/${card.id}`);
    } else if (card.kind === "bill" && to === "paid") {
      toast("Record the payment on the supplier's page", "info");
      navigate(`supplier/${card.party_id}`);
    } else if (card.kind === "bill") {
      toast("A bill moves to Paid when it is paid", "info");
    } else if (card.kind === "order") {
      toast("Enter the bill for the goods, or close the order from its page", "info");
    } else {
      toast("Make an order for these first", "info");
    }
  };

  return <BoardView board={board.data} loading={board.isPending} error={board.error} columns={COLUMNS} dateWord="Dated" onOpen={open} onMove={move} />;
}
