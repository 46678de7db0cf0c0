// Receipts, returns, vouchers and day-close slips come out of the bill printer: the thermal
// variant on a roll, the sheet variant on any other paper (an A4 sheet on dot-matrix shops,
// which print only sale bills as text).
import type { ReactNode } from "react";
import { printDocument, type PrintOutcome } from "../../lib/print";
import { billKindAdjustment, billKindPageSetup, isThermal, type PaperSettings } from "./pageSetups";

export type BillKindVariant = "thermal" | "sheet";

export const billKindVariant = (paper: string): BillKindVariant => (isThermal(paper) ? "thermal" : "sheet");

export function printBillKind(shop: PaperSettings, variants: Record<BillKindVariant, ReactNode>): Promise<PrintOutcome> {
  return printDocument(variants[billKindVariant(shop.bill_paper)], billKindPageSetup(shop), billKindAdjustment(shop), "bill");
}
