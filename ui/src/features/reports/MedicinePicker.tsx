import { useEffect, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { useListNav } from "../../lib/keys";
import { TextInput, cx } from "../../lib/kit";
import { useSession } from "../session";
import { medicineSearchKey, searchMedicines, type PickMedicine } from "./calls";

const WAIT_MS = 250;
const CLOSE_MS = 120;

export interface PickedMedicine {
  id: string;
  name: string;
}

/** Search-as-you-type choice of one medicine; the box shows the chosen one's name. */
export function MedicinePicker({ value, onChange }: { value: PickedMedicine | null; onChange: (m: PickedMedicine) => void }) {
  const { api } = useSession();
  const [typed, setTyped] = useState(value?.name ?? "");
  const [text, setText] = useState("");
  const [open, setOpen] = useState(false);
  const closing = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const wait = setTimeout(() => setText(typed.trim()), WAIT_MS);
    return () => clearTimeout(wait);
  }, [typed]);
  useEffect(() => () => {
    if (closing.current) clearTimeout(closing.current);
  }, []);

  const found = useQuery({
    queryKey: medicineSearchKey(text),
    queryFn: () => searchMedicines(api, text),
    enabled: open && text !== "",
    staleTime: 30_000,
  });
  const wanted = typed.trim();
  const due = wanted !== text || found.isFetching;
  const rows: PickMedicine[] = wanted !== "" && !due ? (found.data?.rows ?? []) : [];

  const pick = (m: PickMedicine) => {
    setTyped(m.name);
    setOpen(false);
    onChange({ id: m.id, name: m.name });
  };
  const nav = useListNav(rows, pick, () => setOpen(false));

  const show = (e: { currentTarget: HTMLInputElement }) => {
    setOpen(true);
    e.currentTarget.select();
  };

  let status: string | null = null;
  if (wanted === "") status = "Nothing to pick yet";
  else if (due) status = "Searching…";
  else if (found.error) status = normalizeError(found.error).message;
  else if (rows.length === 0) status = `No match for “${wanted}”`;

  return (
    <div className="relative w-80">
      <TextInput
        id="report-medicine"
        role="combobox"
        aria-expanded={open}
        aria-label="Medicine"
        aria-controls="report-medicine-list"
        placeholder="Search medicine name or barcode"
        autoComplete="off"
        value={typed}
        onChange={(e) => {
          setTyped(e.target.value);
          setOpen(true);
        }}
        onFocus={show}
        onClick={(e) => {
          if (!open) show(e);
        }}
        onBlur={() => {
          closing.current = setTimeout(() => setOpen(false), CLOSE_MS);
        }}
        onKeyDown={nav.onKeyDown}
        className="w-full"
      />
      {open && (
        <ul
          id="report-medicine-list"
          ref={(el) => {
            nav.listRef.current = el;
          }}
          role="listbox"
          className="absolute z-30 mt-1 max-h-80 w-[28rem] overflow-auto rounded-lg border border-slate-200 bg-white py-1 shadow-lg"
        >
          {rows.map((m, i) => (
            <li
              key={m.id}
              {...nav.optionProps(i)}
              data-value={m.id}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(m);
              }}
              className={cx("flex cursor-pointer justify-between gap-3 px-3 py-1.5 text-sm", i === nav.active && "bg-brand-50")}
            >
              <span className="font-medium text-slate-900">{m.name}</span>
              <span className="text-right text-xs text-slate-600">{[m.manufacturer, m.pack_label].filter((p) => p).join(" · ")}</span>
            </li>
          ))}
          {status && (
            <li className="px-3 py-2 text-sm text-slate-600" id="report-medicine-status">
              {status}
            </li>
          )}
        </ul>
      )}
    </div>
  );
}
