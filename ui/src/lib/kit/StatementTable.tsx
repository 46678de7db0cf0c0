import type { ReactNode } from "react";
import { formatIsoDate, formatMoney } from "../formats";
import { cx } from "./cx";
import { DataTable, TABLE_CELL, type Column } from "./DataTable";

/** A line of a running account: above zero it adds to what is owed, below zero it takes off. */
export interface StatementLine {
  date: string;
  kind: string;
  amount: number;
  balance: number;
  note: string;
  by_name: string | null;
}

export interface Statement<R extends StatementLine> {
  from: string;
  opening: number;
  rows: R[];
  debits: number;
  credits: number;
  closing: number;
}

export interface StatementTableProps<R extends StatementLine> {
  id: string;
  closingId: string;
  statement: Statement<R>;
  /** The heading of the amounts that add to what is owed. */
  owesMoreLabel: string;
  /** The attribute each row carries with its kind, e.g. "data-ledger-row". */
  rowMark: `data-${string}`;
  /** The entry's first line: what it is and how it was paid. */
  entry: (row: R) => ReactNode;
  /** The reference cell: a link to the bill or voucher, or its number. */
  reference: (row: R) => ReactNode;
}

/** A customer's khata or a supplier's ledger for a period: brought forward, each entry, the period's sums. */
export function StatementTable<R extends StatementLine>({ id, closingId, statement, owesMoreLabel, rowMark, entry, reference }: StatementTableProps<R>) {
  const columns: Column<R>[] = [
    { head: "Date", className: "whitespace-nowrap", cell: (r) => formatIsoDate(r.date) },
    {
      head: "Entry",
      cell: (r) => (
        <>
          <div className="text-slate-900">{entry(r)}</div>
          {r.note && <div className="text-xs text-slate-600">{r.note}</div>}
          {r.by_name && <div className="text-xs text-slate-500">by {r.by_name}</div>}
        </>
      ),
    },
    { head: "Ref", className: "font-mono text-xs", cell: reference },
    { head: owesMoreLabel, right: true, cell: (r) => (r.amount > 0 ? formatMoney(r.amount) : "") },
    { head: "Paid / off", right: true, className: "text-green-700", cell: (r) => (r.amount < 0 ? formatMoney(-r.amount) : "") },
    { head: "Balance", right: true, className: "font-medium", cell: (r) => formatMoney(r.balance) },
  ];
  return (
    <DataTable
      id={id}
      columns={columns}
      rows={statement.rows}
      rowKey={(_, i) => i}
      rowMarks={(r) => ({ [rowMark]: r.kind })}
      lead={
        statement.from !== "" && (
          <tr className="text-slate-500">
            <td className={TABLE_CELL}>{formatIsoDate(statement.from)}</td>
            <td className={TABLE_CELL} colSpan={4}>
              Brought forward
            </td>
            <td className={cx(TABLE_CELL, "text-right")}>{formatMoney(statement.opening)}</td>
          </tr>
        )
      }
      none="Nothing in this period"
      foot={
        <tr>
          <td className={TABLE_CELL} colSpan={3}>
            In this period
          </td>
          <td className={cx(TABLE_CELL, "text-right")}>{formatMoney(statement.debits)}</td>
          <td className={cx(TABLE_CELL, "text-right text-green-700")}>{formatMoney(statement.credits)}</td>
          <td className={cx(TABLE_CELL, "text-right")} id={closingId}>
            {formatMoney(statement.closing)}
          </td>
        </tr>
      }
      footClassName="border-t border-slate-200 bg-slate-50 font-medium"
    />
  );
}
