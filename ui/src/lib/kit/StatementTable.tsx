import type { ReactNode } from "react";
import { formatIsoDate, formatMoney } from "../formats";
import { cx } from "./cx";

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
  const cell = "px-3 py-2";
  return (
    <table className="w-full text-sm" id={id}>
      <thead className="bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
        <tr>
          <th className={cell}>Date</th>
          <th className={cell}>Entry</th>
          <th className={cell}>Ref</th>
          <th className={cx(cell, "text-right")}>{owesMoreLabel}</th>
          <th className={cx(cell, "text-right")}>Paid / off</th>
          <th className={cx(cell, "text-right")}>Balance</th>
        </tr>
      </thead>
      <tbody className="divide-y divide-slate-100">
        {statement.from !== "" && (
          <tr className="text-slate-500">
            <td className={cell}>{formatIsoDate(statement.from)}</td>
            <td className={cell} colSpan={4}>
              Brought forward
            </td>
            <td className={cx(cell, "text-right")}>{formatMoney(statement.opening)}</td>
          </tr>
        )}
        {statement.rows.map((r, i) => (
          <tr key={i} {...{ [rowMark]: r.kind }}>
            <td className={cx(cell, "whitespace-nowrap")}>{formatIsoDate(r.date)}</td>
            <td className={cell}>
              <div className="text-slate-900">{entry(r)}</div>
              {r.note && <div className="text-xs text-slate-600">{r.note}</div>}
              {r.by_name && <div className="text-xs text-slate-500">by {r.by_name}</div>}
            </td>
            <td className={cx(cell, "font-mono text-xs")}>{reference(r)}</td>
            <td className={cx(cell, "text-right")}>{r.amount > 0 ? formatMoney(r.amount) : ""}</td>
            <td className={cx(cell, "text-right text-green-700")}>{r.amount < 0 ? formatMoney(-r.amount) : ""}</td>
            <td className={cx(cell, "text-right font-medium")}>{formatMoney(r.balance)}</td>
          </tr>
        ))}
        {statement.rows.length === 0 && (
          <tr>
            <td colSpan={6} className="px-3 py-6 text-center text-slate-600">
              Nothing in this period
            </td>
          </tr>
        )}
      </tbody>
      <tfoot className="border-t border-slate-200 bg-slate-50 font-medium">
        <tr>
          <td className={cell} colSpan={3}>
            In this period
          </td>
          <td className={cx(cell, "text-right")}>{formatMoney(statement.debits)}</td>
          <td className={cx(cell, "text-right text-green-700")}>{formatMoney(statement.credits)}</td>
          <td className={cx(cell, "text-right")} id={closingId}>
            {formatMoney(statement.closing)}
          </td>
        </tr>
      </tfoot>
    </table>
  );
}
