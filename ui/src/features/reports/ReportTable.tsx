import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { isTypingTarget } from "../../lib/keys";
import { navigate } from "../../lib/route";
import { cx } from "../../lib/kit";
import type { ReportResult } from "./calls";
import { columnChars } from "./columnWidths";
import { NUMERIC_KINDS, formatCell, isNegativeMoney, rowStyle, rowTarget, tableShape, totalCells } from "./reportRules";

// Only the rows in view (and a few either side) are drawn; spacers keep the scroll length.
const ROW_GUESS_PX = 33;
const VIEW_GUESS_PX = 600;
const OVERSCAN = 12;

const CELL = "px-3 py-1.5 whitespace-nowrap overflow-hidden text-ellipsis";
// The first column stays in view while a narrow window scrolls the table sideways.
const KEPT = "sticky left-0";

/** The answer as a table: header at the top and totals at the bottom while the rows scroll. */
export function ReportTable({ result, faded }: { result: ReportResult; faded?: boolean }) {
  const shape = useMemo(() => tableShape(result), [result]);
  const widths = useMemo(() => columnChars(result, shape), [result, shape]);
  const totals = useMemo(() => totalCells(result, shape), [result, shape]);
  const targets = useMemo(() => result.rows.map((row) => rowTarget(result, shape, row)), [result, shape]);
  const openable = useMemo(() => targets.flatMap((t, i) => (t ? [i] : [])), [targets]);

  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: VIEW_GUESS_PX });
  const [rowPx, setRowPx] = useState(ROW_GUESS_PX);
  const [focusAt, setFocusAt] = useState<number | null>(null);
  // The kept first column tells the rows apart: it widens to the widest value drawn so far, which
  // an estimate by characters can't promise (capitals and marks are wider than digits).
  const [keptPx, setKeptPx] = useState(0);

  const count = result.rows.length;
  const first = Math.max(0, Math.floor(view.top / rowPx) - OVERSCAN);
  const last = Math.min(count, Math.ceil((view.top + view.height) / rowPx) + OVERSCAN);

  const readView = () => {
    const el = box.current;
    if (el) setView({ top: el.scrollTop, height: el.clientHeight || VIEW_GUESS_PX });
  };

  // eslint-disable-next-line react-hooks/exhaustive-deps -- measures the drawn rows and box after every render
  useLayoutEffect(() => {
    const el = box.current;
    const row = el?.querySelector<HTMLElement>("tbody tr[data-index]");
    const px = row?.getBoundingClientRect().height ?? 0;
    if (px > 0 && Math.abs(px - rowPx) > 0.5) setRowPx(px);
    if (el && el.clientHeight > 0 && el.clientHeight !== view.height) readView();
    const kept = el?.querySelectorAll<HTMLElement>("tbody tr:not([data-style=head]) > td:first-child, tfoot td:first-child") ?? [];
    let cut = 0;
    for (const cell of kept) if (cell.scrollWidth > cell.clientWidth) cut = Math.max(cut, cell.scrollWidth - cell.clientWidth);
    if (cut > 0) setKeptPx(Math.ceil((kept[0]?.getBoundingClientRect().width ?? 0) + cut));
  });

  useLayoutEffect(() => {
    if (focusAt === null) return;
    box.current?.querySelector<HTMLElement>(`tr[data-index="${focusAt}"]`)?.focus({ preventScroll: true });
  }, [focusAt, first, last]);

  // Brings row i into the box, clear of the sticky header and totals, then focuses it.
  const goTo = (i: number) => {
    const el = box.current;
    if (el) {
      const head = el.querySelector("thead")?.getBoundingClientRect().height ?? 0;
      const foot = el.querySelector("tfoot")?.getBoundingClientRect().height ?? 0;
      const top = head + i * rowPx;
      if (top - head < el.scrollTop) el.scrollTop = top - head;
      else if (top + rowPx > el.scrollTop + el.clientHeight - foot) el.scrollTop = top + rowPx - el.clientHeight + foot;
      readView();
    }
    setFocusAt(i);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (isTypingTarget(e) || e.altKey || e.ctrlKey || e.metaKey || openable.length === 0) return;
    const at = focusAt === null ? -1 : openable.indexOf(focusAt);
    let next: number;
    switch (e.key) {
      case "ArrowDown":
      case "j":
        next = at < 0 ? 0 : Math.min(at + 1, openable.length - 1);
        break;
      case "ArrowUp":
      case "k":
        next = at < 0 ? 0 : Math.max(at - 1, 0);
        break;
      case "Home":
        next = 0;
        break;
      case "End":
        next = openable.length - 1;
        break;
      case "Enter":
      case " ": {
        const target = focusAt === null ? null : targets[focusAt];
        if (!target) return;
        e.preventDefault();
        navigate(target);
        return;
      }
      default:
        return;
    }
    e.preventDefault();
    goTo(openable[next]!);
  };

  const span = shape.visible.length;
  const numeric = (i: number) => NUMERIC_KINDS.has(result.columns[i]!.kind);
  // A character of Poppins is mostly narrower than its "0", which is what 1ch measures.
  const width = (chars: number) => `calc(${(chars * 0.9).toFixed(1)}ch + 1.5rem)`;
  const keptWidth = (chars: number) => (keptPx > 0 ? `max(${width(chars)}, ${keptPx}px)` : width(chars));
  const keptChars = widths[shape.visible[0]!] ?? 0;
  const restChars = widths.reduce((a, b) => a + b, 0) - keptChars;
  const minWidth = `calc(${(restChars * 0.9).toFixed(1)}ch + ${(span - 1) * 1.5}rem + ${keptWidth(keptChars)})`;

  return (
    <div
      ref={box}
      id="report-table"
      onScroll={readView}
      onKeyDown={onKeyDown}
      className={cx(
        "max-h-[max(18rem,calc(100vh-17rem))] overflow-auto rounded-xl border border-slate-200 bg-white transition-opacity",
        faded && "opacity-50",
      )}
    >
      <table className="w-full text-sm tabular-nums" style={{ tableLayout: "fixed", minWidth }} aria-rowcount={count + 1}>
        <colgroup>
          {shape.visible.map((i, n) => (
            <col key={i} style={{ width: n === 0 ? keptWidth(widths[i]!) : width(widths[i]!) }} />
          ))}
        </colgroup>
        <thead>
          <tr>
            {shape.visible.map((i) => (
              <th
                key={i}
                scope="col"
                title={result.columns[i]!.label}
                className={cx(
                  CELL,
                  "sticky top-0 bg-slate-50 shadow-[inset_0_-1px_0_var(--color-slate-300)] text-xs font-semibold text-slate-600",
                  numeric(i) ? "text-right" : "text-left",
                  i === shape.visible[0] ? cx(KEPT, "z-20") : "z-10",
                )}
              >
                {result.columns[i]!.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {first > 0 && <tr aria-hidden style={{ height: first * rowPx }} />}
          {result.rows.slice(first, last).map((row, n) => {
            const index = first + n;
            const style = rowStyle(shape, row);
            const target = targets[index];
            const opens = target
              ? {
                  "data-row": "",
                  tabIndex: focusAt === index || (focusAt === null && index === openable[0]) ? 0 : -1,
                  onClick: () => navigate(target),
                  onFocus: () => setFocusAt(index),
                }
              : {};
            return (
              <tr
                key={index}
                data-index={index}
                aria-rowindex={index + 2}
                data-style={style === "plain" ? undefined : style}
                {...opens}
                className={cx(
                  "border-b border-slate-100",
                  target && "cursor-pointer outline-none hover:bg-slate-50 focus:bg-brand-100 focus:outline-2 focus:-outline-offset-2 focus:outline-brand-500",
                  style === "head" ? "bg-brand-50" : "bg-white",
                  style === "total" && "font-semibold",
                )}
              >
                {style === "head" ? (
                  <td colSpan={span} className={cx(CELL, "font-semibold text-slate-900")}>
                    {formatCell(result.columns[shape.visible[0]!]!.kind, row[shape.visible[0]!])}
                  </td>
                ) : (
                  shape.visible.map((i) => {
                    const kind = result.columns[i]!.kind;
                    const text = formatCell(kind, row[i]);
                    return (
                      <td
                        key={i}
                        title={kind === "text" && text.length > widths[i]! ? text : undefined}
                        className={cx(CELL, i === shape.visible[0] && cx(KEPT, "z-[1] bg-inherit"), numeric(i) && "text-right", style === "total" && "shadow-[inset_0_1px_0_var(--color-slate-400)]", isNegativeMoney(kind, row[i]) ? "text-red-700" : "text-slate-800")}
                      >
                        {text}
                      </td>
                    );
                  })
                )}
              </tr>
            );
          })}
          {last < count && <tr aria-hidden style={{ height: (count - last) * rowPx }} />}
        </tbody>
        {totals && (
          <tfoot id="report-totals">
            <tr>
              {shape.visible.map((i, n) => (
                <td
                  key={i}
                  className={cx(
                    CELL,
                    "sticky bottom-0 bg-slate-50 font-semibold shadow-[inset_0_2px_0_var(--color-slate-400)]",
                    n === 0 ? cx(KEPT, "z-20") : "z-10",
                    numeric(i) && "text-right",
                    isNegativeMoney(result.columns[i]!.kind, result.totals[i]) ? "text-red-700" : "text-slate-900",
                  )}
                >
                  {totals[n]}
                </td>
              ))}
            </tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}
