// The narrow receipt of thermal rolls (80 or 58 mm).
import { formatDate, formatExpiry, lineQty } from "../../lib/formats";
import { type BillPrint, hasGst, licenceLine, money, payModeName, scheduleTag, showsGstin } from "./billPayload";
import { doctorText } from "../../lib/vocab";
import { Row, Separator, thermalStyle } from "./thermalPieces";

export function ThermalBill({ print, qr }: { print: BillPrint; qr: string | null }) {
  const s = print.shop;
  const sale = print.detail.sale;
  const party = sale.party;
  const t = sale.totals;
  const narrow = s.bill_paper === "thermal_58";
  const small = { fontSize: narrow ? "6.5pt" : "7.5pt" };
  const header = (s.thermal_header_lines ?? "").trim();
  const customer = [party.customer_name, party.customer_phone].filter(Boolean).join(" · ");
  return (
    <div data-layout="thermal" style={thermalStyle(narrow)}>
      <div style={{ textAlign: "center" }}>
        {s.thermal_show_logo && s.logo_data_url && <img src={s.logo_data_url} alt="" style={{ maxHeight: 36, maxWidth: "60%" }} />}
        <div style={{ fontWeight: 700, fontSize: narrow ? "10pt" : "11pt" }}>{s.shop_name}</div>
        {header ? (
          <div style={{ whiteSpace: "pre-line" }}>{header}</div>
        ) : (
          <>
            <div style={{ whiteSpace: "pre-line" }}>{s.address}</div>
            {s.phone && <div>{s.phone}</div>}
          </>
        )}
        {licenceLine(s) && <div>{licenceLine(s)}</div>}
        {showsGstin(s) && <div>GSTIN {s.gstin}</div>}
        <div style={{ fontWeight: 700 }}>
          {print.detail.title}
          {sale.status === "cancelled" ? " — CANCELLED" : ""}
        </div>
        {print.tax_note && <div style={{ fontSize: "6.5pt" }}>{print.tax_note}</div>}
      </div>
      <Separator />
      <Row label={`No ${sale.bill_no}`} value={formatDate(sale.created_at)} />
      {customer && <div>{customer}</div>}
      {party.patient_name && party.patient_name !== party.customer_name && <div>Patient: {party.patient_name}</div>}
      {party.prescriber_name && (
        <div>
          {doctorText("Dr: ", party.prescriber_name)}
          {party.prescriber_reg ? ` (${party.prescriber_reg})` : ""}
        </div>
      )}
      <Separator />
      {print.detail.lines.map((l, i) => (
        <div key={i} data-print-line>
          <div>{l.name + scheduleTag(l.schedule)}</div>
          <div style={small}>
            B:{l.batch_no} E:{formatExpiry(l.expiry)} MRP {money(l.mrp)}
          </div>
          <Row label={`${lineQty(l)}${s.bill_show_discount && l.calc.discount > 0 ? ` −${money(l.calc.discount)}` : ""}`} value={money(l.calc.total)} />
        </div>
      ))}
      <Separator />
      {hasGst(t) && (
        <>
          <Row label="Taxable" value={money(t.taxable)} />
          {t.cgst > 0 && <Row label="CGST" value={money(t.cgst)} />}
          {t.sgst > 0 && <Row label="SGST" value={money(t.sgst)} />}
          {t.igst > 0 && <Row label="IGST" value={money(t.igst)} />}
        </>
      )}
      {s.bill_show_savings && t.discount > 0 && <Row label="You saved" value={money(t.discount)} />}
      {t.round_off !== 0 && <Row label="Round off" value={money(t.round_off)} />}
      <Row label="TOTAL" value={`₹${money(t.grand_total)}`} bold style={{ fontSize: narrow ? "9pt" : "10.5pt" }} />
      {print.detail.payments.map((p, i) => (
        <Row key={i} label={p.mode === "credit" ? "On khata" : `Paid ${payModeName(p.mode)}`} value={money(p.amount)} />
      ))}
      {!narrow && qr && (
        <div style={{ textAlign: "center", marginTop: 4 }}>
          {/* Pictures are blocks here, which the centred text does not move. */}
          <img src={qr} alt="" style={{ width: 86, height: 86, display: "block", margin: "0 auto" }} />
          <div>Scan to pay ₹{money(sale.credit)} (UPI)</div>
        </div>
      )}
      <Separator />
      <div>
        Pharmacist: {sale.pharmacist_name}
        {sale.pharmacist_reg ? ` (${sale.pharmacist_reg})` : ""}
      </div>
      {(s.thermal_footer_text || s.bill_footer) && <div style={{ textAlign: "center" }}>{s.thermal_footer_text || s.bill_footer}</div>}
      {s.bill_show_words && <div style={{ textAlign: "center", fontSize: "6.5pt" }}>{print.amount_words}</div>}
    </div>
  );
}
