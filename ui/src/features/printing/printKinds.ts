import type { PrintKind } from "../../lib/print";

/** The kinds of print, each with the printer chosen for it on this computer. */
export const PRINT_KINDS: readonly { kind: PrintKind; label: string; hint: string }[] = [
  { kind: "bill", label: "Bills & receipts", hint: "Sale bills, returns, receipts, vouchers and day close — e.g. the thermal printer." },
  { kind: "document", label: "A4 documents", hint: "Statements, purchase orders, debit notes, stock counts and reports." },
  { kind: "label", label: "Labels", hint: "Price and shelf labels." },
];
