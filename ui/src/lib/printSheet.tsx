// Pieces of the printed sheets that the bill-kind documents share: the head with the shop at the
// left and the document at the right, and the signature lines at the foot.
import type { ReactNode } from "react";
import type { ShopSettings } from "./wire.gen";

/** What a printed sheet's head shows of the shop. */
export type SheetShop = Pick<ShopSettings, "shop_name" | "address" | "phone" | "gst_mode" | "gstin" | "logo_data_url" | "bill_accent">;

/** The ink of the shop's chosen accent, and its light tint for filled bands. */
export function accentColours(accent: string | undefined): { ink: string; tint: string } {
  if (accent === "blue") return { ink: "#1a44c8", tint: "#eef4ff" };
  if (accent === "black") return { ink: "#000000", tint: "#f1f5f9" };
  return { ink: "#15803d", tint: "#ecfdf3" };
}

export const SHEET_STYLE = { fontFamily: "Poppins, 'Segoe UI', Arial, sans-serif", fontSize: "9pt", color: "#0f172a" } as const;

export function SheetHead({ shop, title, number, date }: { shop: SheetShop; title: string; number?: string; date: ReactNode }) {
  const { ink } = accentColours(shop.bill_accent);
  const gstin = shop.gst_mode !== "unregistered" && shop.gstin ? `GSTIN ${shop.gstin}` : "";
  const contact = [shop.phone, gstin].filter((t) => t !== "").join(" · ");
  return (
    <div style={{ display: "flex", justifyContent: "space-between", borderBottom: `2px solid ${ink}`, paddingBottom: 6 }}>
      <div style={{ display: "flex", gap: 8, alignItems: "flex-start" }}>
        {shop.logo_data_url && <img src={shop.logo_data_url} alt="" style={{ maxHeight: 48, maxWidth: 96 }} />}
        <div>
          <div style={{ fontWeight: 700, fontSize: "14pt" }}>{shop.shop_name}</div>
          <div style={{ whiteSpace: "pre-line" }}>{shop.address}</div>
          {contact && <div>{contact}</div>}
        </div>
      </div>
      <div style={{ textAlign: "right" }}>
        <div style={{ fontWeight: 700, fontSize: "12pt", color: ink }}>{title.toUpperCase()}</div>
        {number && <div style={{ fontWeight: 600 }}>No. {number}</div>}
        <div>Date {date}</div>
      </div>
    </div>
  );
}

export function Signatures({ names, gap }: { names: string[]; gap: number }) {
  return (
    <div style={{ display: "flex", justifyContent: "space-around", marginTop: gap }}>
      {names.map((name) => (
        <span key={name} style={{ borderTop: "1px solid #0f172a", padding: "2px 24px" }}>
          {name}
        </span>
      ))}
    </div>
  );
}

export const SHEET_CELL = { padding: "3px 5px", borderBottom: "1px solid #e2e8f0", verticalAlign: "top" } as const;
export const SHEET_NUMBER = { ...SHEET_CELL, textAlign: "right", whiteSpace: "nowrap" } as const;

/** A sheet's table: full width, its heading row on grey, then the body rows. */
export function SheetTable({ headings, children }: { headings: string[]; children: ReactNode }) {
  return (
    <table style={{ borderCollapse: "collapse", width: "100%" }}>
      <thead style={{ background: "#f1f5f9" }}>
        <tr>
          {headings.map((h) => (
            <th key={h} style={{ ...SHEET_CELL, textAlign: "left" }}>
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>{children}</tbody>
    </table>
  );
}
