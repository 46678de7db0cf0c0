// The pieces every thermal-roll print shares: the narrow monospace page, dashed separators,
// label-and-value rows, and the centred head of the bill-kind documents.
import type { CSSProperties, ReactNode } from "react";
import type { ShopSettings } from "../../lib/wire.gen";

export function thermalStyle(narrow: boolean): CSSProperties {
  return { fontFamily: "'Courier New', monospace", fontSize: narrow ? "7.5pt" : "8.5pt", color: "#000", lineHeight: 1.3 };
}

export const Separator = () => <div style={{ borderTop: "1px dashed #000", margin: "3px 0" }} />;

export function Row({ label, value, bold, style }: { label: ReactNode; value: ReactNode; bold?: boolean; style?: CSSProperties }) {
  return (
    <div style={{ display: "flex", justifyContent: "space-between", gap: 6, fontWeight: bold ? 700 : undefined, ...style }}>
      <span style={{ whiteSpace: "pre-wrap" }}>{label}</span>
      <span style={{ whiteSpace: "nowrap" }}>{value}</span>
    </div>
  );
}

/** What a slip's head shows of the shop, and the roll it goes on. */
export type ThermalShop = Pick<ShopSettings, "shop_name" | "phone" | "bill_paper">;

/** A receipt, return, voucher or day-close slip on the roll: the centred head, then its body. */
export function ThermalDocument({ shop, title, kind, children }: { shop: ThermalShop; title: string; kind: string; children: ReactNode }) {
  return (
    <div data-layout="thermal" data-slip={kind} style={thermalStyle(shop.bill_paper === "thermal_58")}>
      <div style={{ textAlign: "center" }}>
        <div style={{ fontWeight: 700, fontSize: "10pt" }}>{shop.shop_name}</div>
        {shop.phone && <div>{shop.phone}</div>}
        <div style={{ fontWeight: 700 }}>{title.toUpperCase()}</div>
      </div>
      {children}
    </div>
  );
}

/** A line to sign on, after a gap. */
export const SignLine = ({ text }: { text: string }) => <div style={{ marginTop: 18 }}>{text}</div>;
