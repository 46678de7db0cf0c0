// The ruled invoice of A-size and custom sheets.
import type { CSSProperties } from "react";
import { formatDate, formatExpiry, lineQty } from "../../lib/formats";
import { accentColours } from "../../lib/printSheet";
import { type BillPrint, hasGst, licenceLine, money, payModeName, type SaleLine, showsGstin } from "./billPayload";

const scaleOf = (pct: number | undefined) => (pct || 100) / 100;

// One row per pair of HSN code and GST rate, in the order the pairs first occur; no 0% rows.
export function taxSummary(lines: SaleLine[]) {
  const rows: { hsn: string; rate: number; taxable: number; cgst: number; sgst: number; igst: number }[] = [];
  for (const l of lines) {
    if (l.gst_bp === 0) continue;
    let row = rows.find((r) => r.hsn === l.hsn && r.rate === l.gst_bp);
    if (!row) rows.push((row = { hsn: l.hsn, rate: l.gst_bp, taxable: 0, cgst: 0, sgst: 0, igst: 0 }));
    row.taxable += l.calc.taxable;
    row.cgst += l.calc.cgst;
    row.sgst += l.calc.sgst;
    row.igst += l.calc.igst;
  }
  return rows;
}

export function SheetBill({ print, qr }: { print: BillPrint; qr: string | null }) {
  const s = print.shop;
  const sale = print.detail.sale;
  const party = sale.party;
  const t = sale.totals;
  const small = s.bill_paper !== "a4";
  const { ink, tint } = accentColours(s.bill_accent);
  const cell: CSSProperties = { padding: small ? "2px 3px" : "3px 5px", borderBottom: "1px solid #e2e8f0", verticalAlign: "top", textAlign: "left" };
  const num: CSSProperties = { ...cell, textAlign: "right", whiteSpace: "nowrap" };
  const gst = hasGst(t);
  const showDisc = !!s.bill_show_discount && print.detail.lines.some((l) => l.calc.discount > 0);
  const showRate = gst && !!s.bill_show_gst_rate;
  const logoScale = scaleOf(s.bill_logo_scale);
  const title = (
    <div style={{ textAlign: "right" }}>
      <div style={{ fontWeight: 700, color: ink, fontSize: small ? "11pt" : "13pt" }}>{print.detail.title.toUpperCase()}</div>
      {print.tax_note && <div style={{ fontSize: "7pt" }}>{print.tax_note}</div>}
      <div style={{ fontWeight: 600 }}>No. {sale.bill_no}</div>
      <div>Date {formatDate(sale.created_at)}</div>
    </div>
  );
  return (
    <div data-layout="sheet" style={{ fontFamily: "Poppins, 'Segoe UI', Arial, sans-serif", fontSize: small ? "8pt" : "9pt", color: "#0f172a", position: "relative" }}>
      {sale.status === "cancelled" && (
        <div
          style={{
            position: "absolute", top: "35%", left: "50%", transform: "translate(-50%, -50%) rotate(-24deg)", fontSize: "44pt", fontWeight: 800,
            color: "rgba(220,38,38,0.18)", border: "6px solid rgba(220,38,38,0.18)", padding: "4px 24px", borderRadius: 12,
          }}
        >
          CANCELLED
        </div>
      )}
      {s.bill_hide_header ? (
        <div style={{ minHeight: `${s.bill_content_offset_mm || 0}mm`, display: "flex", justifyContent: "flex-end", alignItems: "flex-end" }}>{title}</div>
      ) : (
        <div style={{ display: "flex", justifyContent: "space-between", gap: 12, borderBottom: `2px solid ${ink}`, paddingBottom: 6 }}>
          <div style={{ display: "flex", gap: 8 }}>
            {s.logo_data_url && (
              <img src={s.logo_data_url} alt="" style={{ maxHeight: (small ? 42 : 56) * logoScale, maxWidth: (small ? 84 : 110) * logoScale }} />
            )}
            <div>
              <div style={{ fontWeight: 700, fontSize: `${(small ? 13 : 16) * scaleOf(s.bill_name_scale)}pt` }}>{s.shop_name}</div>
              <div style={{ fontSize: `${scaleOf(s.bill_address_scale) * 100}%`, color: "#334155" }}>
                <div style={{ whiteSpace: "pre-line" }}>{s.address}</div>
                {(s.phone || s.email) && <div>{[s.phone, s.email].filter(Boolean).join(" · ")}</div>}
                {licenceLine(s) && <div>{licenceLine(s)}</div>}
                {showsGstin(s) && (
                  <div>
                    GSTIN {s.gstin}
                    {print.state_name ? ` · ${s.state_code}-${print.state_name}` : ""}
                  </div>
                )}
              </div>
            </div>
          </div>
          {title}
        </div>
      )}
      <div style={{ display: "flex", justifyContent: "space-between", gap: 12, margin: "6px 0" }}>
        <div>
          <div style={{ fontSize: "7pt", textTransform: "uppercase", color: "#64748b" }}>Bill to</div>
          <div style={{ fontWeight: 600 }}>{party.customer_name || party.patient_name || "Walk-in customer"}</div>
          {party.customer_address && <div style={{ whiteSpace: "pre-line" }}>{party.customer_address}</div>}
          <div>{[party.customer_phone, party.customer_gstin && `GSTIN ${party.customer_gstin}`].filter(Boolean).join(" · ")}</div>
          {sale.supply === "inter" && (
            <div>
              Place of supply: {party.customer_state}-{print.customer_state_name}
            </div>
          )}
        </div>
        {(party.patient_name || party.prescriber_name) && (
          <div style={{ textAlign: "right" }}>
            {party.patient_name && party.patient_name !== party.customer_name && (
              <div>
                Patient: <b>{party.patient_name}</b>
              </div>
            )}
            {party.patient_address && <div>{party.patient_address}</div>}
            {party.prescriber_name && (
              <div>
                Doctor: <b>{party.prescriber_name}</b>
                {party.prescriber_reg ? ` (Reg ${party.prescriber_reg})` : ""}
              </div>
            )}
          </div>
        )}
      </div>
      <table style={{ width: "100%", borderCollapse: "collapse" }}>
        <thead>
          <tr style={{ background: tint }}>
            <th style={cell}>#</th>
            <th style={cell}>Medicine</th>
            <th style={cell}>Batch</th>
            <th style={cell}>Exp</th>
            <th style={cell}>Qty</th>
            <th style={num}>MRP</th>
            {showDisc && <th style={num}>Disc</th>}
            {showRate && <th style={num}>GST</th>}
            <th style={num}>Amount</th>
          </tr>
        </thead>
        <tbody>
          {print.detail.lines.map((l, i) => {
            const sub = [l.manufacturer, s.bill_show_hsn && l.hsn ? `HSN ${l.hsn}` : ""].filter(Boolean).join(" · ");
            return (
              <tr key={i} data-print-line>
                <td style={cell}>{i + 1}</td>
                <td style={cell}>
                  <span style={{ fontWeight: 500 }}>{l.name}</span>
                  {l.schedule && l.schedule !== "none" && (
                    <span style={{ fontSize: "6.5pt", border: "1px solid #b91c1c", color: "#b91c1c", marginLeft: 4, padding: "0 2px" }}>
                      Sch {l.schedule.toUpperCase()}
                    </span>
                  )}
                  {sub && <div style={{ fontSize: "7pt" }}>{sub}</div>}
                </td>
                <td style={cell}>{l.batch_no}</td>
                <td style={cell}>{formatExpiry(l.expiry)}</td>
                <td style={cell}>{lineQty(l)}</td>
                <td style={num}>{money(l.mrp)}</td>
                {showDisc && <td style={num}>{l.calc.discount ? money(l.calc.discount) : ""}</td>}
                {showRate && <td style={num}>{l.gst_bp / 100}%</td>}
                <td style={{ ...num, fontWeight: 500 }}>{money(l.calc.total)}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <div style={{ display: "flex", justifyContent: "space-between", gap: 12, marginTop: 6, breakInside: "avoid" }}>
        <div>
          {s.bill_show_words && <div style={{ fontStyle: "italic" }}>{print.amount_words}</div>}
          {s.bill_show_savings && t.discount > 0 && <div style={{ fontWeight: 600 }}>You saved ₹{money(t.discount)} on MRP</div>}
          {gst && (
            <table style={{ borderCollapse: "collapse", fontSize: "7pt", marginTop: 4 }}>
              <thead>
                <tr>
                  <th style={cell}>HSN</th>
                  <th style={num}>Rate</th>
                  <th style={num}>Taxable</th>
                  {t.igst > 0 ? <th style={num}>IGST</th> : (
                    <>
                      <th style={num}>CGST</th>
                      <th style={num}>SGST</th>
                    </>
                  )}
                </tr>
              </thead>
              <tbody>
                {taxSummary(print.detail.lines).map((r) => (
                  <tr key={`${r.hsn}-${r.rate}`}>
                    <td style={cell}>{r.hsn || "—"}</td>
                    <td style={num}>{r.rate / 100}%</td>
                    <td style={num}>{money(r.taxable)}</td>
                    {t.igst > 0 ? <td style={num}>{money(r.igst)}</td> : (
                      <>
                        <td style={num}>{money(r.cgst)}</td>
                        <td style={num}>{money(r.sgst)}</td>
                      </>
                    )}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <div style={{ marginTop: 4 }}>Paid: {print.detail.payments.map((p) => `${payModeName(p.mode)} ₹${money(p.amount)}`).join(" · ")}</div>
          {qr && (
            <div style={{ display: "flex", gap: 6, alignItems: "center", marginTop: 4 }}>
              <img src={qr} alt="" style={{ width: small ? 60 : 76, height: small ? 60 : 76 }} />
              <div>
                <div>Scan to pay ₹{money(sale.credit)}</div>
                <div>UPI {s.upi_vpa}</div>
              </div>
            </div>
          )}
        </div>
        <table style={{ borderCollapse: "collapse", minWidth: small ? 160 : 210 }}>
          <tbody>
            {t.discount > 0 && (
              <>
                <tr><td style={cell}>MRP value</td><td style={num}>{money(t.gross)}</td></tr>
                <tr><td style={cell}>Discount</td><td style={num}>−{money(t.discount)}</td></tr>
              </>
            )}
            {gst && <tr><td style={cell}>Taxable value</td><td style={num}>{money(t.taxable)}</td></tr>}
            {t.cgst > 0 && <tr><td style={cell}>CGST</td><td style={num}>{money(t.cgst)}</td></tr>}
            {t.sgst > 0 && <tr><td style={cell}>SGST</td><td style={num}>{money(t.sgst)}</td></tr>}
            {t.igst > 0 && <tr><td style={cell}>IGST</td><td style={num}>{money(t.igst)}</td></tr>}
            {t.round_off !== 0 && <tr><td style={cell}>Round off</td><td style={num}>{money(t.round_off)}</td></tr>}
            <tr style={{ fontWeight: 700, borderTop: "2px solid #0f172a" }}>
              <td style={cell}>Total</td>
              <td style={{ ...num, fontSize: small ? "11pt" : "12pt" }}>₹{money(t.grand_total)}</td>
            </tr>
            {sale.credit > 0 && <tr style={{ fontWeight: 700 }}><td style={cell}>On khata</td><td style={num}>₹{money(sale.credit)}</td></tr>}
            {(print.detail.customer_balance ?? 0) > 0 && (
              <tr><td style={cell}>Total khata due</td><td style={num}>₹{money(print.detail.customer_balance!)}</td></tr>
            )}
          </tbody>
        </table>
      </div>
      {!s.bill_hide_footer && (
        <div
          style={{
            display: "flex", justifyContent: "space-between", gap: 12, borderTop: "1px solid #e2e8f0", marginTop: 8, paddingTop: 4,
            breakInside: "avoid", marginBottom: `${s.bill_content_bottom_offset_mm || 0}mm`,
          }}
        >
          <div style={{ fontSize: "7pt", whiteSpace: "pre-line" }}>
            {s.bill_footer && <div>{s.bill_footer}</div>}
            {s.bill_terms && <div>{s.bill_terms}</div>}
          </div>
          <div style={{ textAlign: "right" }}>
            <div style={{ height: 26 }} />
            <div style={{ borderTop: "1px solid #94a3b8" }}>Pharmacist: {sale.pharmacist_name}</div>
            {sale.pharmacist_reg && <div style={{ fontSize: "7pt" }}>Reg {sale.pharmacist_reg}</div>}
          </div>
        </div>
      )}
      {s.bill_show_printed_by && (
        <div style={{ textAlign: "right", fontSize: "6pt" }}>
          {sale.by_name ? `Billed by ${sale.by_name} · ` : ""}Printed by {print.printed_by}
        </div>
      )}
    </div>
  );
}
