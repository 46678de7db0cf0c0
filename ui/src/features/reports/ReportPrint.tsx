// The report on paper: the shop and the report at the head, the table with its header on every
// page, the totals between two rules and the note under it.
import type { CSSProperties } from "react";
import { formatDateTime } from "../../lib/formats";
import type { ReportResult } from "./calls";
import { NUMERIC_KINDS, formatCell, rowStyle, showSubtitle, tableShape, totalCells } from "./reportRules";

const INK = "#0f172a";
const GREY = "#475569";
const CELL: CSSProperties = { padding: "3px 6px", verticalAlign: "top" };
const RULE = `1.5px solid ${INK}`;

export function ReportPrint({ result, shopName, printedAt }: { result: ReportResult; shopName: string; printedAt: number }) {
  const shape = tableShape(result);
  const totals = totalCells(result, shape);
  const align = (i: number): CSSProperties =>
    NUMERIC_KINDS.has(result.columns[i]!.kind) ? { textAlign: "right", fontVariantNumeric: "tabular-nums", whiteSpace: "nowrap" } : { textAlign: "left" };
  return (
    <div style={{ fontFamily: "Arial, Helvetica, sans-serif", fontSize: "11px", color: INK }} data-print="report">
      <div style={{ display: "flex", justifyContent: "space-between", alignItems: "flex-end", borderBottom: `2px solid ${INK}`, paddingBottom: 6, marginBottom: 8 }}>
        <div>
          <div style={{ fontSize: "15px", fontWeight: 700 }}>{shopName}</div>
          <div style={{ fontSize: "13px", fontWeight: 600 }}>{result.title}</div>
          {result.subtitle && <div style={{ color: GREY }}>{showSubtitle(result.subtitle)}</div>}
        </div>
        <div style={{ fontSize: "9px", color: GREY }}>Printed {formatDateTime(printedAt)}</div>
      </div>
      <table style={{ borderCollapse: "collapse", width: "100%" }}>
        <thead style={{ display: "table-header-group" }}>
          <tr>
            {shape.visible.map((i, n) => (
              <th key={i} style={{ ...CELL, ...align(i), fontVariant: "small-caps", fontWeight: 600, borderBottom: `1px solid ${INK}` }}>
                {result.columns[i]!.label || (n === 0 ? "Particulars" : "")}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {result.rows.map((row, r) => {
            const style = rowStyle(shape, row);
            if (style === "head") {
              const first = shape.visible[0]!;
              return (
                <tr key={r} style={{ breakInside: "avoid", pageBreakInside: "avoid" }}>
                  <td colSpan={shape.visible.length} style={{ ...CELL, fontWeight: 700, background: "#f1f5f9" }}>
                    {formatCell(result.columns[first]!.kind, row[first])}
                  </td>
                </tr>
              );
            }
            const line: CSSProperties = style === "total" ? { fontWeight: 700, borderTop: RULE } : { borderBottom: "1px solid #e2e8f0" };
            return (
              <tr key={r} style={{ breakInside: "avoid", pageBreakInside: "avoid" }}>
                {shape.visible.map((i) => (
                  <td key={i} style={{ ...CELL, ...align(i), ...line }}>
                    {formatCell(result.columns[i]!.kind, row[i])}
                  </td>
                ))}
              </tr>
            );
          })}
          {totals && (
            <tr style={{ breakInside: "avoid", pageBreakInside: "avoid" }}>
              {shape.visible.map((i, n) => (
                <td key={i} style={{ ...CELL, ...align(i), fontWeight: 700, borderTop: RULE, borderBottom: RULE }}>
                  {totals[n]}
                </td>
              ))}
            </tr>
          )}
        </tbody>
      </table>
      {result.note && <p style={{ marginTop: 8, color: GREY }}>{result.note}</p>}
    </div>
  );
}
