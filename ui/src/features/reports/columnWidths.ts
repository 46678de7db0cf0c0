// Column widths worked out once per answer, so a long table keeps its columns still while only
// the rows in view are drawn. Estimated from digit counts rather than formatted texts: a year of
// bills is formatted in no time this way.
import type { ColumnKind, ReportCell, ReportResult } from "./calls";
import { isRealDate, rowStyle, type TableShape } from "./reportRules";

/** Commas that en-IN grouping puts in a whole number of `digits` digits (12,34,567). */
const commas = (digits: number) => (digits > 3 ? 1 + Math.floor((digits - 4) / 2) : 0);

function wholeDigits(n: number): number {
  return String(Math.trunc(Math.abs(n))).length;
}

/** About how many characters the cell takes on screen. */
export function cellChars(kind: ColumnKind, cell: ReportCell | undefined): number {
  if (cell === null || cell === undefined) return 0;
  if (typeof cell === "string") return kind === "date" && isRealDate(cell) ? 11 : cell.length;
  const sign = cell < 0 ? 1 : 0;
  switch (kind) {
    case "money": {
      const d = Math.max(1, wholeDigits(cell / 100));
      return sign + 1 + d + commas(d) + 3;
    }
    case "qty":
      return sign + wholeDigits(cell / 1000) + 4;
    case "int": {
      const d = wholeDigits(cell);
      return sign + d + commas(d);
    }
    case "pct":
      return sign + wholeDigits(cell / 100) + 4;
    default:
      return String(cell).length;
  }
}

const MIN_CH = 4;
const MAX_CH = 36;

/** The width in characters of each column (the hidden ones included, as 0). */
export function columnChars(result: ReportResult, shape: TableShape): number[] {
  const widths = result.columns.map(() => 0);
  // A heading row spans the whole table; its text does not size the first column.
  const rows = result.rows.filter((row) => rowStyle(shape, row) !== "head");
  for (const i of shape.visible) {
    const column = result.columns[i]!;
    // Headings are set smaller than the cells.
    let widest = Math.max(Math.ceil(column.label.length * 0.85), cellChars(column.kind, result.totals[i]), "Total".length);
    for (const row of rows) {
      const chars = cellChars(column.kind, row[i]);
      if (chars > widest) widest = chars;
    }
    widths[i] = Math.min(MAX_CH, Math.max(MIN_CH, widest));
  }
  return widths;
}
