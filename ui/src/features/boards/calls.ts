import type { Caller } from "../../lib/api";
import type { CardRow } from "./board";
import { KHATA_BOARD_KEY, PURCHASE_BOARD_KEY } from "../../lib/queryKeys";

export { KHATA_BOARD_KEY, PURCHASE_BOARD_KEY };

export const EXPIRY_BOARD_KEY = ["board", "expiry"] as const;

export const purchaseBoard = (api: Caller) => api("purchase_board");
export const expiryBoard = (api: Caller) => api("expiry_board");
export const rxBoard = (api: Caller) => api("rx_board");
export const khataBoard = (api: Caller) => api("khata_board");

export const markReturnCredit = (api: Caller, note: CardRow, credited: boolean, ref: string) =>
  api("mark_return_credit", { id: note.id, version: note.version, credited, credit_ref: ref });
export const promiseKhata = (api: Caller, customerId: string, promisedOn: string, amount: number, note: string) =>
  api("khata_promise", { customer_id: customerId, promised_on: promisedOn, amount, note });
export const clearKhataPromise = (api: Caller, customerId: string) => api("clear_khata_promise", { customer_id: customerId });
