import type { Caller } from "../../lib/api";
import type { BoardCard } from "./board";
import { KHATA_BOARD_KEY, PURCHASE_BOARD_KEY } from "../../lib/queryKeys";

export { KHATA_BOARD_KEY, PURCHASE_BOARD_KEY };

export const EXPIRY_BOARD_KEY = ["board", "expiry"] as const;

export const purchaseBoard = (api: Caller) => api("purchase_board");
export const expiryBoard = (api: Caller) => api("expiry_board");
export const rxBoard = (api: Caller) => api("rx_board");
export const khataBoard = (api: Caller) => api("khata_board");

// A return's and a customer's card always name their row; other kinds of card carry none.
export const markReturnCredit = (api: Caller, card: BoardCard, credited: boolean, ref: string) =>
  api("mark_return_credit", { id: card.id as string, version: card.version as number, credited, credit_ref: ref });
export const promiseKhata = (api: Caller, customerId: string | null, promisedOn: string, amount: number, note: string) =>
  api("khata_promise", { customer_id: customerId as string, promised_on: promisedOn, amount, note });
export const clearKhataPromise = (api: Caller, customerId: string | null) =>
  api("clear_khata_promise", { customer_id: customerId as string });
