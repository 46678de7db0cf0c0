// A saved sale bill in the layout of the shop's bill paper, and its print.
import type { Caller } from "../../lib/api";
import { printDocument, type PrintOutcome } from "../../lib/print";
import { qrDataUrl } from "../../lib/qr";
import type { BillPrint } from "./billPayload";
import { dotMatrixCopies } from "./dotMatrix";
import { billPageSetup, isDotMatrix, isThermal, saleBillAdjustment } from "./pageSetups";
import { SheetBill } from "./SheetBill";
import { ThermalBill } from "./ThermalBill";
import { salePrint } from "./calls";

export function DotMatrixBill({ print }: { print: BillPrint }) {
  const copies = dotMatrixCopies(print);
  return (
    <div data-layout="dot-matrix">
      {copies.map((text, i) => (
        <pre
          key={i}
          style={{
            fontFamily: "'Courier New', Courier, monospace", fontSize: "11pt", lineHeight: "12pt", color: "#000", margin: 0, whiteSpace: "pre",
            breakAfter: i < copies.length - 1 ? "page" : undefined,
          }}
        >
          {text}
        </pre>
      ))}
    </div>
  );
}

export function SaleBill({ print, qr }: { print: BillPrint; qr: string | null }) {
  const paper = print.shop.bill_paper;
  if (isDotMatrix(paper)) return <DotMatrixBill print={print} />;
  if (isThermal(paper)) return <ThermalBill print={print} qr={qr} />;
  return <SheetBill print={print} qr={qr} />;
}

/** Prints a bill as laid out from its payload (the design screen's sample goes through here too). */
export async function printBillPayload(print: BillPrint): Promise<PrintOutcome> {
  const qr = print.upi_uri ? await qrDataUrl(print.upi_uri) : null;
  return printDocument(<SaleBill print={print} qr={qr} />, billPageSetup(print.shop), saleBillAdjustment(print.shop), "bill");
}

/** sale_print (which records the print), then the bill on the bill printer. */
export async function printSaleBill(api: Caller, id: string): Promise<PrintOutcome> {
  return printBillPayload(await salePrint(api, id));
}
