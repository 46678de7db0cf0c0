import { useState } from "react";
import { useListNav } from "../../lib/keys";
import { TextInput, cx } from "../../lib/kit";
import type { Supplier } from "../suppliers";

type Option = { supplier: Supplier } | { add: string };

const clean = (t: string) => t.replace(/\s+/g, " ").trim();

/**
 * The bill's supplier: type to narrow the active suppliers, or add one by the typed name.
 * Without `onAdd` there is no adding, and `withInactive` offers switched-off suppliers too.
 */
export function SupplierPick({
  suppliers,
  chosen,
  onChoose,
  onAdd,
  withInactive,
  id = "purchase-supplier",
  detail = (s) => s.gstin || s.phone,
}: {
  suppliers: Supplier[];
  chosen: Supplier | null;
  onChoose: (s: Supplier) => void;
  onAdd?: (name: string) => void;
  withInactive?: boolean;
  id?: string;
  detail?: (s: Supplier) => string;
}) {
  const [typed, setTyped] = useState<string | null>(null);
  const text = clean(typed ?? "");
  const shown = suppliers.filter((s) => (withInactive || s.active) && s.name.toLowerCase().includes(text.toLowerCase())).slice(0, 50);
  const options: Option[] = shown.map((supplier) => ({ supplier }));
  if (onAdd && text !== "" && !suppliers.some((s) => s.name.toLowerCase() === text.toLowerCase())) options.push({ add: text });
  const pick = (o: Option) => {
    setTyped(null);
    if ("supplier" in o) onChoose(o.supplier);
    else onAdd?.(o.add);
  };
  const nav = useListNav(options, pick, () => setTyped(null));
  const open = typed !== null;
  return (
    <div className="relative">
      <TextInput
        id={id}
        role="combobox"
        aria-expanded={open}
        placeholder="Pick supplier"
        autoComplete="off"
        value={typed ?? chosen?.name ?? ""}
        onFocus={(e) => e.target.select()}
        onChange={(e) => setTyped(e.target.value)}
        onKeyDown={(e) => {
          if (open) nav.onKeyDown(e);
          else if (e.key === "ArrowDown") setTyped("");
        }}
        onBlur={() => setTimeout(() => setTyped(null), 150)}
        className="w-full"
      />
      {open && (
        <ul
          ref={(el) => {
            nav.listRef.current = el;
          }}
          role="listbox"
          className="absolute z-30 mt-1 max-h-72 w-full min-w-64 overflow-auto rounded-lg border border-slate-200 bg-white py-1 shadow-lg"
        >
          {options.map((o, i) => (
            <li
              key={"supplier" in o ? o.supplier.id : "add"}
              {...nav.optionProps(i)}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(o);
              }}
              className={cx("cursor-pointer px-3 py-1.5 text-sm", i === nav.active && "bg-brand-50")}
            >
              {"supplier" in o ? (
                <>
                  <span className="font-medium text-slate-900">{o.supplier.name}</span>
                  <span className="block text-xs text-slate-500">{detail(o.supplier)}</span>
                </>
              ) : (
                <span className="font-medium text-brand-700">Add supplier “{o.add}”</span>
              )}
            </li>
          ))}
          {options.length === 0 && <li className="px-3 py-2 text-sm text-slate-600">No supplier matches</li>}
        </ul>
      )}
    </div>
  );
}
