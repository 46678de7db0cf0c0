import { useState } from "react";
import type { ColumnField, ColumnMap } from "./calls";
import { movedFields, setColumn } from "./importForm";

/**
 * Column choices made through one select per field. WebKit fires no change for a pick equal to
 * the select's last user pick, even after the page has changed its value since: a field the page
 * moved off its column (taken by another field, or a fresh reading of the file) could not be
 * put back on it. Such a field gets a fresh select, through `keyOf`.
 */
export function useColumnPicks(columns: ColumnMap[], setColumns: (next: ColumnMap[]) => void) {
  const [renewed, setRenewed] = useState<Partial<Record<ColumnField, number>>>({});
  const renew = (before: ColumnMap[], after: ColumnMap[], picked: ColumnField | null) => {
    const moved = movedFields(before, after, picked);
    if (moved.length > 0) setRenewed((old) => ({ ...old, ...Object.fromEntries(moved.map((f) => [f, (old[f] ?? 0) + 1])) }));
  };
  return {
    keyOf: (field: ColumnField) => renewed[field] ?? 0,
    /** The user's pick for the field; a field that had the column loses it. */
    choose: (field: ColumnField, column: number | null) => {
      const next = setColumn(columns, field, column);
      renew(columns, next, field);
      setColumns(next);
    },
    /** Told of the page's own choices, as a new reading of the file brings them. */
    replaced: (next: ColumnMap[]) => renew(columns, next, null),
  };
}
