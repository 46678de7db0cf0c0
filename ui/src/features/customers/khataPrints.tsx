// The khata statement and the payment receipt as printed sheets.
import type { ReactNode } from "react";
import { formatIsoDate } from "../../lib/formats";
import { printDocument } from "../../lib/print";
import { SHEET_CELL, SHEET_NUMBER, SHEET_STYLE, SheetHead, SheetTable } from "../../lib/printSheet";
import { PAYMENT_MODE_LABELS } from "../../lib/vocab";
import type { Caller } from "../../lib/api";
import { documentPageSetup, money, printBillKind, printerAdjustment, Row, Separator, ThermalDocument } from "../printing";
import { statementPrint, type KhataReceipt, type StatementPrint } from "./calls";
import { KHATA_KIND_LABEL } from "./format";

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
              {r.mode ? ` (${PAYMENT_MODE_LABELS[r.mode]})` : ""}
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

function receiptRows(r: KhataReceipt): [string, ReactNode][] {
  return [
    ["Received from", <b>{r.customer.name}</b>],
    ...(r.customer.phone ? [["Phone", r.customer.phone] as [string, string]] : []),
    ["Amount", <b>₹{money(r.amount)}</b>],
    ["By", `${PAYMENT_MODE_LABELS[r.mode]}${r.note ? ` · ${r.note}` : ""}`],
    ["Still due", `₹${money(Math.max(r.customer.balance, 0))}`],
  ];
}

const receivedBy = (r: KhataReceipt) => <div style={{ color: "#64748b" }}>Received by {r.received_by}</div>;

export function ReceiptThermal({ receipt: r }: { receipt: KhataReceipt }) {
  return (
    <ThermalDocument shop={r.shop} title="Payment receipt" kind="receipt">
      <Separator />
      <div>No: {r.receipt_no}</div>
      <div>Date: {formatIsoDate(r.date)}</div>
      <Separator />
      {receiptRows(r).map(([label, value]) => (
        <Row key={label} label={label} value={value} />
      ))}
      {receivedBy(r)}
    </ThermalDocument>
  );
}

export function ReceiptSheet({ receipt: r }: { receipt: KhataReceipt }) {
  return (
    <div style={SHEET_STYLE} data-sheet="receipt">
      <SheetHead shop={r.shop} title="Payment receipt" number={r.receipt_no} date={formatIsoDate(r.date)} />
      <table style={{ maxWidth: 360, lineHeight: 1.7, marginTop: 8 }}>
        <tbody>
          {receiptRows(r).map(([label, value]) => (
            <tr key={label}>
              <td style={{ paddingRight: 16 }}>{label}</td>
              <td>{value}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div style={{ marginTop: 8 }}>{receivedBy(r)}</div>
    </div>
  );
}

/** Asks for the statement of the period and prints it on the document printer. */
export async function printStatement(api: Caller, customerId: string, from: string): Promise<void> {
  const print = await statementPrint(api, customerId, from);
  await printDocument(<StatementSheet print={print} />, documentPageSetup(print.shop), printerAdjustment(print.shop), "document");
}

export async function printReceipt(receipt: KhataReceipt): Promise<void> {
  await printBillKind(receipt.shop, { thermal: <ReceiptThermal receipt={receipt} />, sheet: <ReceiptSheet receipt={receipt} /> });
}
