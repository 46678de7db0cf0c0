import { formatIsoDate } from "../../lib/formats";
import { printDocument, type PrintOutcome } from "../../lib/print";
import { SHEET_CELL, SHEET_NUMBER, SHEET_STYLE, SheetHead, SheetTable } from "../../lib/printSheet";
import { documentPageSetup, printerAdjustment } from "../printing";
import type { PoDetail } from "./calls";

/** The order as an A4 sheet for the supplier: what to send, in packs; no rates. */
export function PoSheet({ detail }: { detail: PoDetail }) {
  const { po, supplier, shop, lines } = detail;
  const party = [supplier.address, supplier.phone, supplier.gstin ? `GSTIN ${supplier.gstin}` : "", supplier.dl_no ? `DL ${supplier.dl_no}` : ""].filter(
    (p) => p !== "",
  );
  const licences = [shop.drug_licence_20b ? `DL 20B ${shop.drug_licence_20b}` : "", shop.drug_licence_21b ? `21B ${shop.drug_licence_21b}` : ""].filter(
    (p) => p !== "",
  );
  return (
    <div style={SHEET_STYLE} data-sheet="purchase-order">
      <SheetHead shop={shop} title="Purchase order" number={po.po_no} date={formatIsoDate(po.order_date)} />
      <div style={{ margin: "8px 0" }}>
        <div style={{ fontSize: "7pt", textTransform: "uppercase", color: "#64748b" }}>To</div>
        <div style={{ fontWeight: 600, fontSize: "10pt" }}>{supplier.name}</div>
        {party.length > 0 && <div>{party.join(" · ")}</div>}
      </div>
      <SheetTable headings={["#", "Item", "Pack", "Qty (packs)"]}>
        {lines.map((l, i) => (
          <tr key={l.id}>
            <td style={SHEET_CELL}>{i + 1}</td>
            <td style={SHEET_CELL}>{l.name}</td>
            <td style={SHEET_CELL}>{l.pack_label}</td>
            <td style={SHEET_NUMBER}>{l.qty}</td>
          </tr>
        ))}
      </SheetTable>
      {po.note && <p style={{ marginTop: 8 }}>Note: {po.note}</p>}
      <p style={{ marginTop: 8 }}>Please send the goods with your bill, quoting this order number.</p>
      <div style={{ display: "flex", justifyContent: "space-between", alignItems: "flex-end", marginTop: 28 }}>
        <span style={{ color: "#64748b" }}>{licences.join(" · ")}</span>
        <span style={{ borderTop: "1px solid #0f172a", padding: "2px 24px" }}>For {shop.shop_name}</span>
      </div>
    </div>
  );
}

export function printPurchaseOrder(detail: PoDetail): Promise<PrintOutcome> {
  return printDocument(<PoSheet detail={detail} />, documentPageSetup(detail.shop), printerAdjustment(detail.shop), "document");
}
