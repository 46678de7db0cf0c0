// The supplier screens' words for balances, credit terms and ledger entries, and the checks
// the supplier form makes before it asks the core.
import { formatMoney, parseRupees } from "../../lib/formats";
import { SUPPLIER_PAY_MODE_LABELS } from "../../lib/vocab";
import type { LedgerKind, Supplier, SupplierPage, SupplierPayMode } from "./calls";

export const LEDGER_KIND_LABEL: Record<LedgerKind, string> = {
  opening: "Due from before",
  purchase: "Purchase bill",
  payment: "Paid",
  return: "Goods returned",
  cancel: "Bill cancelled",
  adjust: "Correction",
};

export const payModeLabel = (mode: SupplierPayMode) => SUPPLIER_PAY_MODE_LABELS[mode];

/** What the shop owes: "—" at zero, the money above, "{money} adv" for an advance. */
export function balanceWords(balance: number): string {
  if (balance === 0) return "—";
  return balance > 0 ? formatMoney(balance) : `${formatMoney(-balance)} adv`;
}

export const creditText = (days: number) => (days > 0 ? `${days} days credit` : "Pay on delivery");

/** Who they are, in one line, or "No contact details". */
export function contactLine(s: Supplier): string {
  const parts = [s.contact_person, s.phone, s.gstin ? `GSTIN ${s.gstin}` : "", s.dl_no ? `DL ${s.dl_no}` : ""].filter((p) => p !== "");
  return parts.length > 0 ? parts.join(" · ") : "No contact details";
}

export type Checked<T> = { ok: true; value: T } | { ok: false; message: string };

/** Credit days as typed: blank is 0, else a whole number 0..365. */
export function readCreditDays(text: string): Checked<number> {
  const t = text.trim();
  if (t === "") return { ok: true, value: 0 };
  if (!/^\d+$/.test(t) || Number(t) > 365) return { ok: false, message: "Credit days must be a whole number from 0 to 365" };
  return { ok: true, value: Number(t) };
}

/** The due carried over from the old book: blank is none, else rupees in paise. */
export function readOpeningDue(text: string): Checked<number | null> {
  if (text.trim() === "") return { ok: true, value: null };
  const paise = parseRupees(text);
  if (paise === null) return { ok: false, message: "Amount looks wrong — use rupees like 5000 or 4999.50" };
  return { ok: true, value: paise };
}

/** The toast after a payment: what is left, an advance, or all clear. */
export function paidToast(amount: number, voucherNo: string, balance: number): string {
  const after = balance > 0 ? ` · still owe ${formatMoney(balance)}` : balance < 0 ? ` · ${formatMoney(-balance)} advance` : " · all clear";
  return `Paid ${formatMoney(amount)} · voucher ${voucherNo}${after}`;
}

export function owedLine(page: Pick<SupplierPage, "total_due" | "with_dues">, none: string): string {
  if (page.with_dues === 0) return none;
  return `You owe ${formatMoney(page.total_due)} to ${page.with_dues} supplier${page.with_dues === 1 ? "" : "s"}`;
}
