import type { ShopSettings } from "../shop-settings";
import { formatIsoDate } from "../../lib/formats";
import { SHEET_STYLE, SheetHead, Signatures } from "../../lib/printSheet";
import { money, printBillKind, Row as ThermalRow, Separator, SignLine, ThermalDocument } from "../printing";
import type { DayClose } from "./calls";


type Row = [label: string, value: string, sub?: boolean, bold?: boolean];

function Rows({ caption, rows }: { caption: string; rows: Row[] }) {
  return (
    <table style={{ borderCollapse: "collapse", width: "100%" }}>
      <thead>
        <tr>
          <th colSpan={2} style={{ background: "#f1f5f9", textAlign: "left", padding: "3px 5px" }}>
            {caption}
          </th>
        </tr>
      </thead>
      <tbody>
        {rows.map(([label, value, sub, bold], i) => (
          <tr key={i}>
            <td style={{ padding: "3px 5px", paddingLeft: sub ? 23 : 5, color: sub ? "#64748b" : undefined, borderBottom: "1px solid #e2e8f0" }}>
              {label}
            </td>
            <td style={{ padding: "3px 5px", textAlign: "right", whiteSpace: "nowrap", fontWeight: bold ? 700 : undefined, borderBottom: "1px solid #e2e8f0" }}>
              {value}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function counterRows(close: DayClose): Row[] {
  return [
    ["Bills", String(close.bills)],
    ["Sales", money(close.sales_total)],
    ["Cash", money(close.cash), true],
    ["UPI", money(close.upi), true],
    ["Card", money(close.card), true],
    ["On khata", money(close.credit_given), true],
    ["Khata collected", money(close.collected)],
    ["of it in cash", money(close.collected_cash), true],
    ["Refunds", money(close.refunded)],
    ["of it in cash", money(close.refunded_cash), true],
    ["Cash paid to suppliers", money(close.paid_out_cash)],
  ];
}

export function drawerRows(close: DayClose): Row[] {
  const v = close.variance;
  return [
    ["Opening cash", money(close.opening_cash)],
    ["Expected in drawer", money(close.expected_cash)],
    ["Counted", money(close.counted_cash), false, true],
    [v === 0 ? "Matches" : v > 0 ? "Over" : "Short", money(Math.abs(v)), false, v !== 0],
    ["Kept for tomorrow", money(close.kept_cash)],
    ["To bank / owner", money(close.counted_cash - close.kept_cash), false, true],
  ];
}

/** Sub-rows keep their two leading spaces on the roll. */
const rollRows = (rows: Row[]) =>
  rows.map(([label, value, sub, bold], i) => <ThermalRow key={i} label={sub ? `  ${label}` : label} value={value} bold={bold} />);

export function DayCloseThermal({ close, shop }: { close: DayClose; shop: ShopSettings }) {
  return (
    <ThermalDocument shop={shop} title="Day close" kind="day-close">
      <div style={{ textAlign: "center" }}>
        {formatIsoDate(close.close_date)} · closed by {close.closed_by || "—"}
        {close.reclosed ? " (closed again)" : ""}
      </div>
      <Separator />
      {rollRows(counterRows(close))}
      <Separator />
      {rollRows(drawerRows(close))}
      {close.note && (
        <>
          <Separator />
          <div>Note: {close.note}</div>
        </>
      )}
      <Separator />
      <SignLine text="Cashier: ____________" />
      <SignLine text="Owner: ______________" />
    </ThermalDocument>
  );
}

/** The day-close slip as a sheet: the counter's figures beside the drawer's. */
export function DayCloseSlip({ close, shop }: { close: DayClose; shop: ShopSettings }) {
  return (
    <div style={SHEET_STYLE} data-slip="day-close">
      <SheetHead shop={shop} title="Day close" date={formatIsoDate(close.close_date)} />
      <p style={{ color: "#64748b" }}>
        Closed by {close.closed_by || "—"}
        {close.reclosed ? " · closed again" : ""}
      </p>
      <div style={{ display: "flex", gap: 16, alignItems: "flex-start" }}>
        <Rows caption="Counter" rows={counterRows(close)} />
        <Rows caption="Cash drawer" rows={drawerRows(close)} />
      </div>
      {close.note && <p>Note: {close.note}</p>}
      <Signatures names={["Cashier", "Owner"]} gap={40} />
    </div>
  );
}

export function printSlip(close: DayClose, shop: ShopSettings) {
  return printBillKind(shop, { thermal: <DayCloseThermal close={close} shop={shop} />, sheet: <DayCloseSlip close={close} shop={shop} /> });
}
