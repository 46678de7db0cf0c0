import { formatExpiry, formatIsoDate, formatMoney, formatRate } from "../../lib/formats";
import { printDocument, type PrintOutcome } from "../../lib/print";
import { SHEET_NUMBER, SHEET_CELL, SHEET_STYLE, SheetHead, SheetTable, Signatures } from "../../lib/printSheet";
import type { PurchaseReturnDetail, PurchaseReturnLine } from "./calls";

const SHEET = { size: "A4", margin: "12mm" };

/** "{packs} pk" when the units fill whole packs, else "{units} u". */
export function sheetQty(line: Pick<PurchaseReturnLine, "units" | "pack_size">): string {
  const size = Math.max(line.pack_size, 1);
  return line.units % size === 0 && size > 1 ? `${line.units / size} pk` : `${line.units} u`;
}

/** The debit note as an A4 sheet, for the supplier's rep to sign. */
export function DebitNoteSheet({ detail }: { detail: PurchaseReturnDetail }) {
  const { ret, lines, supplier, shop } = detail;
  const t = ret.totals;
  const party = [supplier.address, ret.supplier_gstin ? `GSTIN ${ret.supplier_gstin}` : "", supplier.dl_no ? `DL ${supplier.dl_no}` : ""].filter((p) => p !== "");
  const sum = (label: string, value: string) => (
    <tr key={label}>
      <td style={{ padding: "2px 8px", color: "#64748b" }}>{label}</td>
      <td style={{ padding: "2px 0", textAlign: "right" }}>{value}</td>
    </tr>
  );
  return (
    <div style={SHEET_STYLE} data-slip="debit-note">
      <SheetHead shop={shop} title="Debit note" number={ret.dn_no} date={formatIsoDate(ret.return_date)} />
      <div style={{ margin: "8px 0" }}>
        <div style={{ fontSize: "7pt", textTransform: "uppercase", color: "#64748b" }}>To</div>
        <div style={{ fontWeight: 600, fontSize: "10pt" }}>{ret.supplier_name}</div>
        {party.length > 0 && <div>{party.join(" · ")}</div>}
      </div>
      <p style={{ margin: "6px 0" }}>
        Goods sent back: <b>{ret.reason}</b>
      </p>
      <SheetTable headings={["#", "Item", "HSN", "Batch", "Exp", "Qty", "Rate", "Taxable", "GST", "Amount"]}>
        {lines.map((l, i) => (
          <tr key={l.id}>
            <td style={SHEET_CELL}>{i + 1}</td>
            <td style={SHEET_CELL}>{l.name}</td>
            <td style={SHEET_CELL}>{l.hsn}</td>
            <td style={SHEET_CELL}>{l.batch_no}</td>
            <td style={SHEET_CELL}>{formatExpiry(l.expiry)}</td>
            <td style={SHEET_NUMBER}>{sheetQty(l)}</td>
            <td style={SHEET_NUMBER}>{formatMoney(l.rate)}</td>
            <td style={SHEET_NUMBER}>{formatMoney(l.calc.taxable)}</td>
            <td style={SHEET_NUMBER}>{formatRate(l.gst_bp)}</td>
            <td style={SHEET_NUMBER}>{formatMoney(l.calc.total)}</td>
          </tr>
        ))}
      </SheetTable>
      <table style={{ marginLeft: "auto", marginTop: 8, borderCollapse: "collapse" }}>
        <tbody>
          {sum("Taxable", formatMoney(t.taxable))}
          {ret.supply === "inter" ? sum("IGST", formatMoney(t.igst)) : [sum("CGST", formatMoney(t.cgst)), sum("SGST", formatMoney(t.sgst))]}
          <tr>
            <td style={{ padding: "4px 8px", borderTop: "1px solid #0f172a" }}>Total</td>
            <td style={{ padding: "4px 0", borderTop: "1px solid #0f172a", textAlign: "right", fontWeight: 700, fontSize: "11pt" }}>{formatMoney(t.grand_total)}</td>
          </tr>
        </tbody>
      </table>
      {ret.note && <p>Note: {ret.note}</p>}
      <Signatures names={["Received by (supplier)", `For ${shop.shop_name}`]} gap={40} />
      {ret.by_name && <p style={{ fontSize: "6pt", color: "#64748b" }}>Made by {ret.by_name}</p>}
    </div>
  );
}

export function printDebitNote(detail: PurchaseReturnDetail): Promise<PrintOutcome> {
  return printDocument(<DebitNoteSheet detail={detail} />, SHEET, null, "document");
}
