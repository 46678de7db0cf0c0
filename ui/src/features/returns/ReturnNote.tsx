import { formatDate, formatIsoDate } from "../../lib/formats";
import { SHEET_CELL, SHEET_NUMBER, SHEET_STYLE, SheetHead, SheetTable, Signatures } from "../../lib/printSheet";
import { money, payModeName, printBillKind, Row, Separator, SignLine, ThermalDocument } from "../printing";
import type { ReturnPrint } from "./calls";

const cell = SHEET_CELL;
const num = SHEET_NUMBER;

const customerName = ({ party }: ReturnPrint) => party.customer_name || party.patient_name || "Walk-in customer";
const refundModeName = ({ ret }: ReturnPrint) => payModeName(ret.refund_mode ?? "cash");

export function ReturnThermal({ print }: { print: ReturnPrint }) {
  const { ret, shop } = print;
  const t = ret.totals;
  const gst = t.cgst + t.sgst + t.igst;
  return (
    <ThermalDocument shop={shop} title={print.title} kind="return">
      <Separator />
      <div>No: {ret.return_no}</div>
      <div>Date: {formatDate(ret.created_at)}</div>
      <div>
        Against bill {ret.bill_no} of {formatIsoDate(ret.bill_date)}
      </div>
      <div>{customerName(print)}</div>
      <Separator />
      {ret.lines.map((l) => (
        <div key={l.line} data-print-line>
          <div>{l.name}</div>
          <Row label={`${l.units} u · ${l.batch_no}${l.restock ? "" : " · not restocked"}`} value={money(l.calc.total)} />
        </div>
      ))}
      <Separator />
      {gst > 0 && <Row label="GST included" value={money(gst)} />}
      {t.round_off !== 0 && <Row label="Round off" value={money(t.round_off)} />}
      <Row label="TOTAL" value={`₹${money(t.total)}`} bold />
      {ret.to_khata > 0 && <Row label="Off khata" value={money(ret.to_khata)} />}
      {ret.refunded > 0 && <Row label={`Refunded (${refundModeName(print)})`} value={money(ret.refunded)} />}
      <Separator />
      <div>Reason: {ret.reason}</div>
      <SignLine text="Customer sign: ____________" />
    </ThermalDocument>
  );
}

/** A sale return or credit note as a sheet. */
export function ReturnNote({ print }: { print: ReturnPrint }) {
  const { ret, shop, party } = print;
  const name = customerName(print);
  const t = ret.totals;
  return (
    <div style={SHEET_STYLE} data-slip="return">
      <SheetHead shop={shop} title={print.title} number={ret.return_no} date={formatDate(ret.created_at)} />
      <div style={{ display: "flex", justifyContent: "space-between", margin: "8px 0" }}>
        <div>
          <div style={{ fontSize: "7pt", color: "#64748b" }}>CUSTOMER</div>
          <div style={{ fontWeight: 600, fontSize: "10pt" }}>{name}</div>
          <div>{[party.customer_phone, party.customer_gstin && `GSTIN ${party.customer_gstin}`].filter(Boolean).join(" · ")}</div>
        </div>
        <div style={{ textAlign: "right" }}>
          <div>
            Against bill <b>{ret.bill_no}</b>
          </div>
          <div>dated {formatIsoDate(ret.bill_date)}</div>
        </div>
      </div>
      <SheetTable headings={["Medicine", "Batch", "Units", "Taxable", "GST", "Amount"]}>
        {ret.lines.map((l) => (
          <tr key={l.line}>
            <td style={cell}>
              {l.name}
              {!l.restock && <span style={{ color: "#64748b" }}> (not restocked)</span>}
            </td>
            <td style={cell}>{l.batch_no}</td>
            <td style={num}>{l.units}</td>
            <td style={num}>{money(l.calc.taxable)}</td>
            <td style={num}>{money(l.calc.cgst + l.calc.sgst + l.calc.igst)}</td>
            <td style={num}>{money(l.calc.total)}</td>
          </tr>
        ))}
      </SheetTable>
      <div style={{ display: "flex", justifyContent: "space-between", marginTop: 8 }}>
        <div>
          <div style={{ fontStyle: "italic" }}>{print.amount_words}</div>
          <div>Reason: {ret.reason}</div>
          {ret.credit_note && <div>Issued under section 34 of the CGST Act against the bill above.</div>}
        </div>
        <table style={{ borderCollapse: "collapse" }}>
          <tbody>
            {t.cgst > 0 && <tr><td style={cell}>CGST</td><td style={num}>{money(t.cgst)}</td></tr>}
            {t.sgst > 0 && <tr><td style={cell}>SGST</td><td style={num}>{money(t.sgst)}</td></tr>}
            {t.igst > 0 && <tr><td style={cell}>IGST</td><td style={num}>{money(t.igst)}</td></tr>}
            {t.round_off !== 0 && <tr><td style={cell}>Round off</td><td style={num}>{money(t.round_off)}</td></tr>}
            <tr>
              <td style={{ ...cell, borderTop: "2px solid #0f172a" }}>Total</td>
              <td style={{ ...num, borderTop: "2px solid #0f172a", fontWeight: 700 }}>₹{money(t.total)}</td>
            </tr>
            {ret.to_khata > 0 && <tr><td style={cell}>Taken off khata</td><td style={num}>{money(ret.to_khata)}</td></tr>}
            {ret.refunded > 0 && (
              <tr>
                <td style={cell}>Refunded by {refundModeName(print)}</td>
                <td style={num}>{money(ret.refunded)}</td>
              </tr>
            )}
          </tbody>
        </table>
      </div>
      <Signatures names={["Customer", `For ${shop.shop_name}`]} gap={28} />
      <div style={{ textAlign: "right", fontSize: "6pt" }}>Printed by {print.printed_by}</div>
    </div>
  );
}

export function printReturnNote(print: ReturnPrint) {
  return printBillKind(print.shop, { thermal: <ReturnThermal print={print} />, sheet: <ReturnNote print={print} /> });
}
