import { formatIsoDate, formatMoney } from "../../lib/formats";
import type { PrintOutcome } from "../../lib/print";
import { SHEET_STYLE, SheetHead, Signatures } from "../../lib/printSheet";
import { printBillKind, Row, Separator, SignLine, ThermalDocument } from "../printing";
import type { SupplierVoucher } from "./calls";
import { payModeLabel } from "./format";

const cell = { padding: "3px 5px", borderBottom: "1px solid #e2e8f0", verticalAlign: "top" } as const;

function wayOfPayment(v: SupplierVoucher): string {
  const p = v.payment;
  if (!p.pay_ref) return payModeLabel(p.mode);
  return `${payModeLabel(p.mode)} · ${p.mode === "cheque" ? "Cheque no. " : "Ref "}${p.pay_ref}`;
}

function stateAfter(balance: number): string {
  if (balance > 0) return `${formatMoney(balance)} still owed`;
  if (balance < 0) return `${formatMoney(-balance)} paid in advance`;
  return "Nothing owed";
}

export function VoucherThermal({ voucher }: { voucher: SupplierVoucher }) {
  const { payment, supplier, shop } = voucher;
  return (
    <ThermalDocument shop={shop} title="Payment voucher" kind="voucher">
      <Separator />
      <div>No: {payment.voucher_no}</div>
      <div>Date: {formatIsoDate(payment.date)}</div>
      <Separator />
      <div>
        Paid to: <b>{supplier.name}</b>
      </div>
      <Row label="AMOUNT" value={formatMoney(payment.amount)} bold style={{ fontSize: "10pt" }} />
      <div>{voucher.amount_words}</div>
      <div>By: {wayOfPayment(voucher)}</div>
      {payment.note && <div>For: {payment.note}</div>}
      <div>After this: {stateAfter(voucher.balance_after)}</div>
      <Separator />
      <SignLine text="Received by: ____________" />
      <SignLine text={`Paid by: ${payment.by_name || "____________"}`} />
    </ThermalDocument>
  );
}

/** The payment voucher as a sheet, for the supplier's salesman to sign. */
export function VoucherSheet({ voucher }: { voucher: SupplierVoucher }) {
  const { payment, supplier, shop } = voucher;
  const party = [supplier.address, supplier.phone, supplier.gstin ? `GSTIN ${supplier.gstin}` : "", supplier.dl_no ? `DL ${supplier.dl_no}` : ""].filter(
    (p) => p !== "",
  );
  const rows: [string, React.ReactNode][] = [
    ["Amount", <b style={{ fontSize: "13pt" }}>{formatMoney(payment.amount)}</b>],
    ["In words", <i>{voucher.amount_words}</i>],
    ["Paid by", wayOfPayment(voucher)],
    ...(payment.note ? [["Towards", payment.note] as [string, string]] : []),
    ["After this payment", stateAfter(voucher.balance_after)],
  ];
  return (
    <div style={SHEET_STYLE} data-slip="voucher">
      <SheetHead shop={shop} title="Payment voucher" number={payment.voucher_no} date={formatIsoDate(payment.date)} />
      <div style={{ margin: "8px 0" }}>
        <div style={{ fontSize: "7pt", textTransform: "uppercase", color: "#64748b" }}>Paid to</div>
        <div style={{ fontWeight: 600, fontSize: "10pt" }}>{supplier.name}</div>
        {party.length > 0 && <div>{party.join(" · ")}</div>}
      </div>
      <table style={{ borderCollapse: "collapse", width: "100%" }}>
        <tbody>
          {rows.map(([label, value]) => (
            <tr key={label}>
              <td style={{ ...cell, width: "30%", color: "#64748b" }}>{label}</td>
              <td style={cell}>{value}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <Signatures names={["Received by (supplier)", `Paid by${payment.by_name ? ` · ${payment.by_name}` : ""}`, `For ${shop.shop_name}`]} gap={40} />
      <p style={{ textAlign: "right", fontSize: "6pt", color: "#64748b" }}>Printed by {voucher.printed_by}</p>
    </div>
  );
}

export function printVoucher(voucher: SupplierVoucher): Promise<PrintOutcome> {
  return printBillKind(voucher.shop, { thermal: <VoucherThermal voucher={voucher} />, sheet: <VoucherSheet voucher={voucher} /> });
}
