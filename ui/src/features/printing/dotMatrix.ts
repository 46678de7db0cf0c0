// The 80-column text bill of dot-matrix printers: one block of lines per copy.
import { formatDate, formatExpiry } from "../../lib/formats";
import { type BillPrint, hasGst, money, payModeName, type SaleLine, scheduleTag } from "./billPayload";

export const W = 80;

export const cut = (s: string, n: number) => s.slice(0, Math.max(0, n));
export const left = (s: string, n: number) => cut(s, n).padEnd(n);
export const right = (s: string, n: number) => cut(s, n).padStart(n);
export const centre = (s: string) => {
  const t = cut(s, W);
  return " ".repeat(Math.floor((W - t.length) / 2)) + t;
};
export const both = (a: string, b: string) => `${left(a, W - b.length - 1)} ${b}`;
export const rule = (c = "-") => c.repeat(W);

/** A number never loses a digit: without its grouping commas when too wide, else as it is. */
export function fitNumber(text: string, width: number): string {
  const plain = text.length > width ? text.replaceAll(",", "") : text;
  return plain.padStart(width);
}

const NAME = 22;
const COLUMNS = [3, NAME, 9, 5, 12, 8, 4, 10] as const;

export function dotMatrixQty(line: Pick<SaleLine, "units" | "pack_size" | "pack_unit" | "loose_unit">): string {
  if (line.pack_size > 1 && line.units % line.pack_size === 0) return `${line.units / line.pack_size} ${line.pack_unit || "pack"}`;
  const word = line.pack_size > 1 ? line.loose_unit || "unit" : line.pack_unit || "unit";
  return `${line.units} ${word}`;
}

// One bill line; the number columns take width from the medicine column when they need it.
function itemLines(n: number, line: SaleLine): string[] {
  const nameTag = line.name + scheduleTag(line.schedule);
  const numbers = [dotMatrixQty(line), money(line.mrp), String(line.gst_bp / 100), money(line.calc.total)].map((text, i) => {
    const width = COLUMNS[4 + i]!;
    return fitNumber(text, width);
  });
  const borrowed = numbers.reduce((sum, text, i) => sum + Math.max(0, text.length - COLUMNS[4 + i]!), 0);
  const nameWidth = NAME - borrowed;
  const first = [right(String(n), 3), left(nameTag, nameWidth), left(line.batch_no, 9), left(formatExpiry(line.expiry), 5), ...numbers].join(" ");
  const out = [first];
  if (nameTag.length > nameWidth) out.push(`    ${nameTag.slice(nameWidth, nameWidth + NAME)}`);
  return out;
}

function totalLine(label: string, value: string): string {
  return right(`${label} ${fitNumber(value, 12)}`, W);
}

function header(p: BillPrint): string[] {
  const s = p.shop;
  const out: string[] = [];
  if (s.dot_matrix_hide_header) {
    const blank = Math.round((s.bill_content_offset_mm || 0) / 4.23);
    for (let i = 0; i < blank; i++) out.push("");
  } else {
    const own = (s.dot_matrix_header_lines ?? "").trim();
    if (own) {
      for (const l of own.split("\n")) out.push(centre(l.trim()));
    } else {
      out.push(centre(s.shop_name.toUpperCase()));
      for (const l of s.address.split("\n")) if (l.trim()) out.push(centre(l.trim()));
      if (s.phone) out.push(centre(`Ph: ${s.phone}`));
    }
  }
  const licence = [s.drug_licence_20b && `DL 20B: ${s.drug_licence_20b}`, s.drug_licence_21b && `21B: ${s.drug_licence_21b}`].filter(Boolean);
  if (licence.length) out.push(centre(licence.join("  ")));
  if (s.gst_mode !== "unregistered" && s.gstin) out.push(centre(`GSTIN: ${s.gstin}`));
  return out;
}

/** The lines of one copy, without the copy mark. */
export function dotMatrixLines(p: BillPrint): string[] {
  const sale = p.detail.sale;
  const party = sale.party;
  const t = sale.totals;
  const out = header(p);
  out.push(centre(p.detail.title.toUpperCase() + (sale.status === "cancelled" ? " - CANCELLED" : "")));
  if (p.tax_note) out.push(centre(p.tax_note));
  out.push(rule("="));
  out.push(both(`Bill No: ${sale.bill_no}`, `Date: ${formatDate(sale.created_at)}`));
  out.push(both(`To: ${party.customer_name || party.patient_name || "Cash customer"}`, party.customer_phone ? `Ph: ${party.customer_phone}` : ""));
  if (party.customer_gstin) out.push(`GSTIN: ${party.customer_gstin}`);
  if (party.patient_name && party.patient_name !== party.customer_name) {
    out.push(`Patient: ${party.patient_name}${party.patient_address ? `, ${party.patient_address}` : ""}`);
  }
  if (party.prescriber_name) out.push(`Doctor: ${party.prescriber_name}${party.prescriber_reg ? ` (Reg ${party.prescriber_reg})` : ""}`);
  out.push(rule());
  out.push(
    [right("#", 3), left("Medicine", 22), left("Batch", 9), left("Exp", 5), right("Qty", 12), right("MRP", 8), right("GST", 4), right("Amount", 10)].join(" "),
  );
  out.push(rule());
  p.detail.lines.forEach((line, i) => out.push(...itemLines(i + 1, line)));
  out.push(rule());
  if (t.discount > 0) out.push(totalLine("Discount:", `-${money(t.discount)}`));
  if (hasGst(t)) {
    out.push(totalLine("Taxable:", money(t.taxable)));
    if (t.igst > 0) out.push(totalLine("IGST:", money(t.igst)));
    else {
      out.push(totalLine("CGST:", money(t.cgst)));
      out.push(totalLine("SGST:", money(t.sgst)));
    }
  }
  if (t.round_off !== 0) out.push(totalLine("Round off:", money(t.round_off)));
  out.push(totalLine("NET AMOUNT: Rs.", money(t.grand_total)));
  if (sale.credit > 0) out.push(totalLine("On khata: Rs.", money(sale.credit)));
  if (p.shop.bill_show_words) out.push(cut(p.amount_words, W));
  out.push(`Paid: ${p.detail.payments.map((pay) => `${payModeName(pay.mode)} ${money(pay.amount)}`).join(", ")}`);
  out.push(rule());
  out.push(both(p.shop.dot_matrix_footer_text || p.shop.bill_footer || "", `Pharmacist: ${sale.pharmacist_name}`));
  if (sale.pharmacist_reg) out.push(right(`Reg ${sale.pharmacist_reg}`, W));
  return out;
}

/** Every copy as its block of text; with more than one, marked Original and Duplicate. */
export function dotMatrixCopies(p: BillPrint): string[] {
  const copies = Math.min(3, Math.max(1, Math.trunc(p.shop.dot_matrix_copies || 1)));
  const lines = dotMatrixLines(p);
  return Array.from({ length: copies }, (_, i) =>
    (copies > 1 ? [...lines, right(i === 0 ? "Original" : "Duplicate", W)] : lines).join("\n"),
  );
}
