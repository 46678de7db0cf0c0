// The two count prints on A4: the blind sheet to count on (no system figures) and the
// differences of a count.
import { formatDate, formatExpiry, formatMoney } from "../../lib/formats";
import { printDocument } from "../../lib/print";
import { money } from "../printing";
import type { ShopSettings } from "../shop-settings";
import type { CountDetail } from "./calls";
import { differenceValue, lineDifference } from "./countMath";

/** What the count prints show of the shop. */
export type PrintShop = Pick<ShopSettings, "shop_name" | "address" | "phone">;

const SHEET = { size: "A4", margin: "12mm" };
const cell = { padding: "3px 5px", borderBottom: "1px solid #e2e8f0", verticalAlign: "top" } as const;
const num = { ...cell, textAlign: "right", whiteSpace: "nowrap" } as const;
const head = { ...cell, background: "#f1f5f9", textAlign: "left" } as const;

function packsAndLoose(units: number, packSize: number): string {
  const abs = Math.abs(units);
  if (!(packSize > 1)) return String(abs);
  const packs = Math.floor(abs / packSize);
  const rest = abs % packSize;
  return rest > 0 ? `${packs} + ${rest}` : String(packs);
}

function SheetHead({ shop, title, number, date }: { shop: PrintShop; title: string; number: string; date: string }) {
  return (
    <div style={{ display: "flex", justifyContent: "space-between", borderBottom: "2px solid #0f172a", paddingBottom: 6, marginBottom: 8 }}>
      <div>
        <div style={{ fontWeight: 700, fontSize: "14pt" }}>{shop.shop_name}</div>
        <div style={{ whiteSpace: "pre-line" }}>{[shop.address, shop.phone].filter(Boolean).join(" · ")}</div>
      </div>
      <div style={{ textAlign: "right" }}>
        <div style={{ fontWeight: 700, fontSize: "12pt", textTransform: "uppercase" }}>{title}</div>
        <div style={{ fontWeight: 600 }}>No. {number}</div>
        <div>Date {date}</div>
      </div>
    </div>
  );
}

const page = { fontFamily: "Poppins, 'Segoe UI', Arial, sans-serif", fontSize: "9pt", color: "#0f172a" } as const;

function Signatures({ names }: { names: string[] }) {
  return (
    <div style={{ display: "flex", justifyContent: "space-around", marginTop: 28 }}>
      {names.map((n) => (
        <div key={n} style={{ borderTop: "1px solid #0f172a", minWidth: 160, textAlign: "center", paddingTop: 2 }}>{n}</div>
      ))}
    </div>
  );
}

export function CountSheet({ detail, shop }: { detail: CountDetail; shop: PrintShop }) {
  const { count, uncounted, uncounted_total } = detail;
  const write = { ...cell, width: 70, borderBottom: "1px solid #94a3b8" } as const;
  return (
    <div style={page} data-print="count-sheet">
      <SheetHead shop={shop} title="Stock count sheet" number={count.count_no} date={formatDate(count.created_at)} />
      <p style={{ fontWeight: 600 }}>
        {count.title}
        {uncounted.length < uncounted_total ? ` — first ${uncounted.length} of ${uncounted_total} batches` : ""}
      </p>
      <table style={{ width: "100%", borderCollapse: "collapse" }}>
        <thead>
          <tr>
            {["Rack", "Item", "Batch", "Exp", "Packs", "Loose"].map((h) => <th key={h} style={head}>{h}</th>)}
          </tr>
        </thead>
        <tbody>
          {uncounted.map((u) => (
            <tr key={u.batch_id}>
              <td style={cell}>{u.rack}</td>
              <td style={cell}>{u.name}</td>
              <td style={cell}>{u.batch_no}</td>
              <td style={cell}>{formatExpiry(u.expiry)}</td>
              <td style={write} />
              <td style={write} />
            </tr>
          ))}
        </tbody>
      </table>
      <Signatures names={["Counted by", "Checked by"]} />
    </div>
  );
}

export function DifferencesSheet({ detail, shop }: { detail: CountDetail; shop: PrintShop }) {
  const { count, totals } = detail;
  const lines = detail.lines.filter((l) => lineDifference(l) !== 0);
  const plain = (paise: number | null) => formatMoney(paise);
  return (
    <div style={page} data-print="count-differences">
      <SheetHead shop={shop} title="Stock count differences" number={count.count_no} date={formatDate(count.posted_at ?? count.created_at)} />
      <p>
        <b>{count.title}</b>
        {` · ${totals.counted} batches counted, ${totals.matched} matched · short ${plain(totals.short_mrp)} · extra ${plain(totals.extra_mrp)} at MRP`}
        {totals.short_cost !== null ? ` · at cost short ${plain(totals.short_cost)}, extra ${plain(totals.extra_cost)}` : ""}
      </p>
      <table style={{ width: "100%", borderCollapse: "collapse" }}>
        <thead>
          <tr>
            {["Item", "Batch", "Exp", "System", "Counted", "Difference", "Value (MRP)"].map((h) => <th key={h} style={head}>{h}</th>)}
          </tr>
        </thead>
        <tbody>
          {lines.map((l) => {
            const d = lineDifference(l);
            return (
              <tr key={l.id}>
                <td style={cell}>{l.name}</td>
                <td style={cell}>{l.batch_no}</td>
                <td style={cell}>{formatExpiry(l.expiry)}</td>
                <td style={num}>{packsAndLoose(l.expected_units, l.pack_size)}</td>
                <td style={num}>{packsAndLoose(l.counted_units, l.pack_size)}</td>
                <td style={num}>{`${d > 0 ? "+" : "−"}${packsAndLoose(d, l.pack_size)}`}</td>
                <td style={num}>{money(differenceValue(d, l.mrp, l.pack_size))}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p style={{ color: "#64748b" }}>Quantities in packs + loose units.</p>
    </div>
  );
}

export function printCountSheet(detail: CountDetail, shop: PrintShop): Promise<void> {
  return printDocument(<CountSheet detail={detail} shop={shop} />, SHEET, null, "document").then(() => undefined);
}

export function printDifferences(detail: CountDetail, shop: PrintShop): Promise<void> {
  return printDocument(<DifferencesSheet detail={detail} shop={shop} />, SHEET, null, "document").then(() => undefined);
}

