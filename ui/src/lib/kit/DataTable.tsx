import type { Key, ReactNode } from "react";
import { rowKeys, rowProps } from "../keys";
import { cx } from "./cx";

type Classes = string | false | null | undefined;
/** Attributes the tests and the page's keys find a table, a row or a cell by. */
export type Marks = Partial<Record<`data-${string}`, string | number>>;

/** A cell's padding; a screen's own lead or foot rows use it to line up with the columns. */
export const TABLE_CELL = "px-3 py-2";

export interface Column<R> {
  head: ReactNode;
  cell: (row: R) => ReactNode;
  /** Amounts and counts: the heading and the cells line up on the right. */
  right?: boolean;
  /** The cells' own look, fixed or by row (a difference in red or green). */
  className?: Classes | ((row: R) => Classes);
  headClassName?: string;
  /** An empty attribute every cell of the column carries, e.g. "data-due". */
  mark?: `data-${string}`;
  /** False leaves the column out (a supplier column on one supplier's page). */
  show?: boolean;
}

export interface DataTableProps<R> {
  id?: string;
  marks?: Marks;
  columns: readonly Column<R>[];
  rows: readonly R[];
  rowKey: (row: R, index: number) => Key;
  rowMarks?: (row: R) => Marks;
  rowClassName?: (row: R) => Classes;
  /**
   * Makes every row a keyboard row (rowProps): a tab stop with a focus ring, moved between by
   * the row keys, opened by a click, Enter or Space.
   */
  onOpen?: (row: R) => void;
  /** Shown in place of the whole table when there are no rows. */
  empty?: ReactNode;
  /** The table's one body row when there are no rows, its head and foot kept. */
  none?: ReactNode;
  /** Body rows before the rows (a brought-forward line). */
  lead?: ReactNode;
  /** The footer's rows. */
  foot?: ReactNode;
  footClassName?: string;
  /** The head stays in view while the box scrolls. */
  stickyHead?: boolean;
  /** Rows of an earlier answer, shown faded while the next one loads. */
  dimmed?: boolean;
  /** The first column stays in view while the box scrolls sideways (tq-kept-first). */
  keepFirst?: boolean;
  /** The box around the table: its border, its scrolling. */
  className?: string;
}

/** A table of documents or of a document's lines: one look, one set of row keys, columns declared by the screen. */
export function DataTable<R>({
  id,
  marks,
  columns,
  rows,
  rowKey,
  rowMarks,
  rowClassName,
  onOpen,
  empty,
  none,
  lead,
  foot,
  footClassName,
  stickyHead,
  dimmed,
  keepFirst,
  className,
}: DataTableProps<R>) {
  if (rows.length === 0 && empty !== undefined) return <>{empty}</>;
  const shown = columns.filter((c) => c.show !== false);
  const cellClass = (c: Column<R>, row: R) => cx(TABLE_CELL, c.right && "text-right", typeof c.className === "function" ? c.className(row) : c.className);
  return (
    <div className={cx(keepFirst && "tq-kept-first", className)} onKeyDown={onOpen ? rowKeys : undefined}>
      <table className="w-full text-sm" id={id} {...marks}>
        <thead className={cx(stickyHead && "sticky top-0", "bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase")}>
          <tr>
            {shown.map((c, i) => (
              <th key={i} className={cx(TABLE_CELL, c.right && "text-right", c.headClassName)}>
                {c.head}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className={cx("divide-y divide-slate-100", dimmed && "opacity-60")}>
          {lead}
          {rows.map((row, n) => {
            const open = onOpen ? rowProps(() => onOpen(row)) : null;
            return (
              <tr key={rowKey(row, n)} {...open} {...rowMarks?.(row)} className={cx(open?.className, rowClassName?.(row)) || undefined}>
                {shown.map((c, i) => (
                  <td key={i} className={cellClass(c, row)} {...(c.mark ? { [c.mark]: "" } : {})}>
                    {c.cell(row)}
                  </td>
                ))}
              </tr>
            );
          })}
          {rows.length === 0 && none !== undefined && (
            <tr>
              <td colSpan={shown.length} className="px-3 py-6 text-center text-slate-600">
                {none}
              </td>
            </tr>
          )}
        </tbody>
        {foot && <tfoot className={footClassName}>{foot}</tfoot>}
      </table>
    </div>
  );
}
