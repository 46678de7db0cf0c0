import { formatQty, type PackFields } from "../../lib/formats";
import type { Medicine, StockFilter, StockMoveKind } from "./calls";

export const STOCK_FILTERS: readonly StockFilter[] = ["all", "low", "out", "expiring", "expired", "inactive"];

/** The route's second piece as a stock filter; anything else is "all". */
export function filterOfRoute(piece: string | undefined): StockFilter {
  return STOCK_FILTERS.find((f) => f === piece) ?? "all";
}

export const MOVE_KIND_LABELS: Record<StockMoveKind, string> = {
  opening: "Opening stock",
  purchase: "Purchase",
  purchase_return: "Returned to supplier",
  sale: "Sale",
  sale_return: "Sale return",
  adjust: "Correction",
  write_off: "Write-off",
  count: "Stock count",
};

/** At or below a reorder level above 0 (the list also asks that the medicine be active). */
export function atReorderLevel(m: Pick<Medicine, "reorder_units" | "stock_units">): boolean {
  return m.reorder_units > 0 && m.stock_units <= m.reorder_units;
}

export type StockTone = "out" | "low" | "plain";

/** How a stock figure is tinted: out before low. */
export function stockTone(m: Pick<Medicine, "reorder_units" | "stock_units" | "active">, needActive = true): StockTone {
  if (m.stock_units === 0) return "out";
  if ((!needActive || m.active) && atReorderLevel(m)) return "low";
  return "plain";
}

export const qty = (units: number, pack: PackFields) => formatQty(units, pack);

/** The composition and the maker joined, blanks left out. */
export function saltAndMaker(m: Pick<Medicine, "salt" | "manufacturer">): string {
  return [m.salt, m.manufacturer].filter((t) => t.trim() !== "").join(" · ");
}
