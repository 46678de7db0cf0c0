// The khata statement and the payment receipt as printed sheets.
import type { ReactNode } from "react";
import { formatIsoDate, formatMoney } from "../../lib/formats";
import { printDocument, type PageSetup } from "../../lib/print";
import { SHEET_CELL, SHEET_NUMBER, SHEET_STYLE, SheetHead, SheetTable } from "../../lib/printSheet";
import type { Caller } from "../../lib/api";
import { statementPrint, type KhataReceipt, type StatementPrint } from "./calls";
import { KHATA_KIND_LABEL, MODE_LABEL } from "./format";

const SHEET: PageSetup = { size: "210mm 297mm", margin: "10mm 12mm" };

const money = (paise: number) => formatMoney(paise).replace("₹", "");
const cell = SHEET_CELL;
const num = SHEET_NUMBER;

/** The statement's period: "{from} to {to}" when either end is set, else "up to {today}". */
export function periodText(from: string, to: string, today: string): string {
  if (from === "" && to === "") return `up to ${formatIsoDate(today)}`;
  return `${from === "" ? "start" : formatIsoDate(from)} to ${formatIsoDate(to === "" ? today : to)}`;
}

function closingLine(closing: number): string {
  if (closing > 0) return `Balance due: ₹${money(closing)}`;
  if (closing < 0) return `Advance with the shop: ₹${money(-closing)}`;
  return "Nothing due. Thank you.";
}

export function StatementSheet({ print }: { print: StatementPrint }) {
  const { statement: s, today } = print;
  const c = s.customer;
  return (
    <div style={SHEET_STYLE} data-sheet="statement">
      <SheetHead shop={print.shop} title="Khata statement" date={formatIsoDate(today)} />
      <div style={{ display: "flex", justifyContent: "space-between", margin: "8px 0" }}>
        <div>
          <div style={{ fontWeight: 600, fontSize: "10pt" }}>{c.name}</div>
          <div>{[c.phone, c.address].filter((t) => t !== "").join(" · ")}</div>
        </div>
        <div>Period: {periodText(s.from, s.to, today)}</div>
      </div>
      <SheetTable headings={["Date", "Particulars", "Ref", "Debit", "Credit", "Balance"]}>
        {s.from !== "" && (
          <tr>
            <td style={cell}>{formatIsoDate(s.from)}</td>
            <td style={cell} colSpan={4}>
              Brought forward
            </td>
            <td style={num}>{money(s.opening)}</td>
          </tr>
        )}
        {s.rows.map((r, i) => (
          <tr key={i}>
            <td style={cell}>{formatIsoDate(r.date)}</td>
            <td style={cell}>
              {KHATA_KIND_LABEL[r.kind]}
              {r.mode ? ` (${MODE_LABEL[r.mode]})` : ""}
              {r.note ? ` — ${r.note}` : ""}
            </td>
            <td style={cell}>{r.reference}</td>
            <td style={num}>{r.amount > 0 ? money(r.amount) : ""}</td>
            <td style={num}>{r.amount < 0 ? money(-r.amount) : ""}</td>
            <td style={num}>{money(r.balance)}</td>
          </tr>
        ))}
        <tr style={{ fontWeight: 700 }}>
          <td style={cell} colSpan={3}>
            Totals
          </td>
          <td style={num}>{money(s.debits)}</td>
          <td style={num}>{money(s.credits)}</td>
          <td style={num}>{money(s.closing)}</td>
        </tr>
      </SheetTable>
      <p style={{ fontWeight: 700, fontSize: "10pt", marginTop: 10 }}>{closingLine(s.closing)}</p>
      <p>Printed by {print.printed_by}</p>
    </div>
  );
}

export function ReceiptSheet({ receipt }: { receipt: KhataReceipt }) {
  const r = receipt;
  const rows: [string, ReactNode][] = [
    ["Received from", <b>{r.customer.name}</b>],
    ...(r.customer.phone ? [["Phone", r.customer.phone] as [string, string]] : []),
    ["Amount", <b>₹{money(r.amount)}</b>],
    ["By", `${MODE_LABEL[r.mode]}${r.note ? ` · ${r.note}` : ""}`],
    ["Still due", `₹${money(Math.max(r.customer.balance, 0))}`],
  ];
  return (
    <div style={SHEET_STYLE} data-sheet="receipt">
      <SheetHead shop={r.shop} title="Payment receipt" number={r.receipt_no} date={formatIsoDate(r.date)} />
      <table style={{ maxWidth: 360, lineHeight: 1.7, marginTop: 8 }}>
        <tbody>
          {rows.map(([label, value]) => (
            <tr key={label}>
              <td style={{ paddingRight: 16 }}>{label}</td>
              <td>{value}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p style={{ color: "#64748b", marginTop: 8 }}>Received by {r.received_by}</p>
    </div>
  );
}

/** Asks for the statement of the period and prints it on the document printer. */
export async function printStatement(api: Caller, customerId: string, from: string): Promise<void> {
  const print = await statementPrint(api, customerId, from);
  await printDocument(<StatementSheet print={print} />, SHEET, null, "document");
}

export async function printReceipt(receipt: KhataReceipt): Promise<void> {
  await printDocument(<ReceiptSheet receipt={receipt} />, SHEET, null, "bill");
}
