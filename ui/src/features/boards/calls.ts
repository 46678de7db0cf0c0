import type { Caller } from "../../lib/api";
import type { Board, BoardCard } from "./board";
import { KHATA_BOARD_KEY, PURCHASE_BOARD_KEY } from "../../lib/queryKeys";

export { KHATA_BOARD_KEY, PURCHASE_BOARD_KEY };

export const EXPIRY_BOARD_KEY = ["board", "expiry"] as const;

export const purchaseBoard = (api: Caller) => api<Board>("purchase_board");
export const expiryBoard = (api: Caller) => api<Board>("expiry_board");
export const rxBoard = (api: Caller) => api<Board>("rx_board");
export const khataBoard = (api: Caller) => api<Board>("khata_board");

export const markReturnCredit = (api: Caller, card: BoardCard, credited: boolean, ref: string) =>
  api<unknown>("mark_return_credit", { id: card.id, version: card.version, credited, credit_ref: ref });
export const promiseKhata = (api: Caller, customerId: string | null, promisedOn: string, amount: number, note: string) =>
  api<object>("khata_promise", { customer_id: customerId, promised_on: promisedOn, amount, note });
export const clearKhataPromise = (api: Caller, customerId: string | null) => api("clear_khata_promise", { customer_id: customerId });
