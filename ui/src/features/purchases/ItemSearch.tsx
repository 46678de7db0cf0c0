import { useEffect, useRef, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Search } from "lucide-react";
import { formatMoney, formatQty, packLabel } from "../../lib/formats";
import { useListNav } from "../../lib/keys";
import { TextInput, cx } from "../../lib/kit";
import { listMedicines, type Medicine } from "../inventory";
import { useSession } from "../session";
import { itemSearchKey } from "./calls";

const WAIT_MS = 90;

export interface ItemSearchProps {
  onPick: (m: Medicine) => void;
  /** the purchase entry's own variant: F3 in the placeholder, MRP shown, "New medicine" hint */
  entry?: boolean;
  placeholder?: string;
  id?: string;
  inputRef?: React.RefObject<HTMLInputElement | null>;
}

/** Finds a medicine by name, composition or barcode; picking hands it over and clears the box. */
export function ItemSearch({ onPick, entry, placeholder, id = "item-search", inputRef }: ItemSearchProps) {
  const { api } = useSession();
  const [typed, setTyped] = useState("");
  const [text, setText] = useState("");
  const ownRef = useRef<HTMLInputElement>(null);
  const ref = inputRef ?? ownRef;

  useEffect(() => {
    const wait = setTimeout(() => setText(typed.trim()), WAIT_MS);
    return () => clearTimeout(wait);
  }, [typed]);

  const query = { q: text, filter: "all" as const, schedule: null, limit: 12, offset: 0 };
  const found = useQuery({
    queryKey: itemSearchKey(entry, text),
    queryFn: () => listMedicines(api, query),
    enabled: text !== "",
    placeholderData: keepPreviousData,
  });
  const rows = text !== "" && typed.trim() !== "" ? (found.data?.rows ?? []).filter((m) => m.active) : [];
  const pick = (m: Medicine) => {
    setTyped("");
    setText("");
    onPick(m);
  };
  const nav = useListNav(rows, pick, () => {
    setTyped("");
    setText("");
  });
  const open = typed.trim() !== "";
  const label = placeholder ?? (entry ? "Add item — name, composition or scan  (F3)" : "Add item — name, composition or scan");

  return (
    <div className="relative min-w-72 flex-1">
      <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" aria-hidden />
      <TextInput
        id={id}
        ref={ref}
        role="combobox"
        aria-expanded={open}
        aria-label={entry ? "Add item" : label}
        placeholder={label}
        autoComplete="off"
        autoFocus={entry}
        value={typed}
        onChange={(e) => setTyped(e.target.value)}
        onKeyDown={nav.onKeyDown}
        className="w-full pl-9"
      />
      {open && (
        <ul
          ref={(el) => {
            nav.listRef.current = el;
          }}
          role="listbox"
          className="absolute z-30 mt-1 max-h-80 w-full overflow-auto rounded-lg border border-slate-200 bg-white py-1 shadow-lg"
        >
          {rows.map((m, i) => (
            <li
              key={m.id}
              {...nav.optionProps(i)}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(m);
              }}
              className={cx("flex cursor-pointer justify-between gap-3 px-3 py-1.5 text-sm", i === nav.active && "bg-brand-50")}
            >
              <span>
                <span className="font-medium text-slate-900">{m.name}</span>
                <span className="block text-xs text-slate-500">{[m.salt, m.manufacturer, packLabel(m)].filter((p) => p).join(" · ")}</span>
              </span>
              <span className="text-right text-xs text-slate-600">
                {m.stock_units > 0 ? formatQty(m.stock_units, m) : "None in stock"}
                {entry && m.mrp ? <span className="block">MRP {formatMoney(m.mrp)}</span> : null}
              </span>
            </li>
          ))}
          {rows.length === 0 && (
            <li className="px-3 py-2 text-sm text-slate-600">
              {found.isFetching || text !== typed.trim() ? "Searching…" : entry ? `Nothing matches “${typed.trim()}” — use New medicine` : `Nothing matches “${typed.trim()}”`}
            </li>
          )}
        </ul>
      )}
    </div>
  );
}
