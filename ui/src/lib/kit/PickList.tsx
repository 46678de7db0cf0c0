import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { useListNav } from "../keys";
import { ACTIVE_OPTION, cx } from "./cx";

/** Typed text as the add row offers it: trimmed, runs of white space made one space. */
export const cleanPickText = (text: string) => text.trim().replace(/\s+/g, " ");

const CLOSE_WAIT_MS = 120;

type Row<T> = { kind: "empty" } | { kind: "item"; item: T } | { kind: "add"; text: string };

export interface PickListProps<T> {
  id: string;
  /** the field's accessible name */
  label: string;
  items: readonly T[];
  keyOf: (item: T) => string;
  labelOf: (item: T) => string;
  detailOf?: (item: T) => string;
  /** the chosen item's key; "" for none */
  value: string;
  /** shown for a value that is no longer among the items */
  valueLabel?: string;
  /** the empty choice, first in the list; picking it gives null */
  emptyLabel?: string;
  placeholder?: string;
  /** shown under the field while there is at most one item */
  hint?: ReactNode;
  onPick: (item: T | null) => void;
  /** adds the typed text; the item it answers becomes the chosen one */
  onAdd?: (text: string) => Promise<T | null>;
  addLabel?: (text: string) => string;
  className?: string;
}

/**
 * A field that picks one of a list by typing part of its label or detail, with an optional
 * empty choice and an optional last row that adds what was typed.
 */
export function PickList<T>({
  id,
  label,
  items,
  keyOf,
  labelOf,
  detailOf = () => "",
  value,
  valueLabel = "",
  emptyLabel,
  placeholder,
  hint,
  onPick,
  onAdd,
  addLabel = (text) => `Add “${text}”`,
  className,
}: PickListProps<T>) {
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState<string | null>(null);
  const justFocused = useRef(false);
  const chosen = items.find((i) => keyOf(i) === value);
  const shownText = chosen ? labelOf(chosen) : valueLabel || (value === "" ? (emptyLabel ?? "") : "");
  const wanted = cleanPickText(typed ?? "");

  const rows = useMemo<Row<T>[]>(() => {
    const needle = wanted.toLowerCase();
    const match = (i: T) => needle === "" || `${labelOf(i)}\n${detailOf(i)}`.toLowerCase().includes(needle);
    const list: Row<T>[] = [...(emptyLabel !== undefined ? [{ kind: "empty" as const }] : []), ...items.filter(match).map((item) => ({ kind: "item" as const, item }))];
    if (onAdd && wanted !== "" && !items.some((i) => labelOf(i).toLowerCase() === needle)) list.push({ kind: "add", text: wanted });
    return list;
  }, [items, wanted, emptyLabel, onAdd, labelOf, detailOf]);

  const close = () => {
    setOpen(false);
    setTyped(null);
  };
  const pick = async (row: Row<T>) => {
    close();
    if (row.kind === "empty") return onPick(null);
    if (row.kind === "item") return onPick(row.item);
    const added = await onAdd?.(row.text);
    if (added) onPick(added);
  };
  const nav = useListNav(rows, (row) => void pick(row), close);
  const { setActive } = nav;
  // Opened with no text, the list starts on the present choice; typed text, on its first match.
  useEffect(() => {
    if (!open) return;
    if (wanted === "") {
      setActive(Math.max(rows.findIndex((r) => (r.kind === "item" ? keyOf(r.item) === value : r.kind === "empty" && value === "")), 0));
    } else {
      setActive(rows[0]?.kind === "empty" && rows.length > 1 ? 1 : 0);
    }
  }, [open, wanted]); // eslint-disable-line react-hooks/exhaustive-deps
  const openList = () => setOpen(true);

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (!open && (e.key === " " || e.key === "F4" || (e.key === "ArrowDown" && e.altKey))) {
      e.preventDefault();
      e.stopPropagation();
      return openList();
    }
    if (!open) return;
    if (e.key === "Escape") e.stopPropagation();
    nav.onKeyDown(e);
  };

  return (
    <div className={cx("relative", className)}>
      <div className="flex">
        <input
          id={id}
          role="combobox"
          aria-label={label}
          aria-expanded={open}
          aria-controls={`${id}-list`}
          autoComplete="off"
          placeholder={placeholder}
          className="h-9 w-full min-w-0 rounded-l border border-slate-300 bg-white px-2 text-sm text-slate-900"
          value={typed ?? shownText}
          onFocus={(e) => {
            justFocused.current = true;
            e.target.select();
          }}
          // A click that focused the field keeps its text selected, so typing replaces it.
          onMouseUp={(e) => {
            if (justFocused.current) e.preventDefault();
            justFocused.current = false;
          }}
          onMouseDown={() => openList()}
          onChange={(e) => {
            setTyped(e.target.value);
            setOpen(true);
          }}
          onKeyDown={onKeyDown}
          onBlur={() => {
            justFocused.current = false;
            window.setTimeout(close, CLOSE_WAIT_MS);
          }}
        />
        <button
          type="button"
          tabIndex={-1}
          aria-label="Show list"
          className="rounded-r border border-l-0 border-slate-300 bg-white px-1.5 text-slate-600 hover:bg-slate-50"
          onMouseDown={(e) => {
            e.preventDefault();
            document.getElementById(id)?.focus();
            justFocused.current = false;
            if (open) close();
            else openList();
          }}
        >
          <ChevronDown className="size-4" aria-hidden />
        </button>
      </div>
      {open && (
        <div
          ref={nav.listRef as React.RefObject<HTMLDivElement>}
          id={`${id}-list`}
          role="listbox"
          className="absolute inset-x-0 top-full z-20 mt-1 max-h-56 overflow-auto rounded-lg border border-slate-200 bg-white shadow-lg"
        >
          {rows.map((row, i) => (
            <div
              key={row.kind === "item" ? keyOf(row.item) : row.kind}
              data-pick={row.kind === "item" ? labelOf(row.item) : row.kind}
              {...nav.optionProps(i)}
              onMouseDown={(e) => {
                e.preventDefault();
                void pick(row);
              }}
              className={cx("cursor-pointer px-3 py-1.5 text-sm", i === nav.active ? ACTIVE_OPTION : "")}
            >
              {row.kind === "empty" ? (
                <span className={cx("text-slate-700", value === "" && "font-semibold")}>{emptyLabel}</span>
              ) : row.kind === "add" ? (
                <span className="text-brand-700">{addLabel(row.text)}</span>
              ) : (
                <>
                  <span className={cx("text-slate-900", keyOf(row.item) === value && "font-semibold")}>{labelOf(row.item)}</span>{" "}
                  <span className="text-xs text-slate-600">{detailOf(row.item)}</span>
                </>
              )}
            </div>
          ))}
          {rows.every((r) => r.kind === "empty") && wanted !== "" && <p className="px-3 py-1.5 text-sm text-slate-600">No match for “{wanted}”</p>}
        </div>
      )}
      {hint && items.length <= 1 && <p className="mt-1 text-xs text-slate-600">{hint}</p>}
    </div>
  );
}
