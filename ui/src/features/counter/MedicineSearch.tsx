import { useCallback, useEffect, useMemo, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { expiryLevel, formatExpiry, formatMoney, formatQty, packLabel, todayIst } from "../../lib/formats";
import { useListNav } from "../../lib/keys";
import { ACTIVE_OPTION, cx, useToast } from "../../lib/kit";
import { EXPIRY_CLASSES } from "../../lib/vocab";
import { useSession } from "../session";
import { looksLikeBarcode, scannedRow, type CounterMedicine } from "./bill";
import { counterSearchKey, searchMedicines } from "./calls";
import { useSettled } from "./useSettled";
import { ScheduleBadge } from "./ScheduleBadge";

const SEARCH_WAIT_MS = 90;

export function MedicineSearch({ onTake, onEmptyEnter, inputRef, scanInto }: {
  onTake: (m: CounterMedicine) => void;
  onEmptyEnter: () => void;
  inputRef: React.RefObject<HTMLInputElement | null>;
  /** Set here: takes the first digits of a code scanned while the focus was elsewhere on the bill. */
  scanInto: React.RefObject<((digits: string) => void) | null>;
}) {
  const { api } = useSession();
  const toast = useToast();
  const [text, setText] = useState("");
  const trimmed = text.trim();
  const asked = useSettled(trimmed, SEARCH_WAIT_MS);
  const search = useQuery({
    queryKey: counterSearchKey(asked),
    queryFn: () => searchMedicines(api, asked),
    enabled: asked !== "",
    placeholderData: keepPreviousData,
  });
  const rows = useMemo(() => (search.data?.rows ?? []).filter((r) => r.active !== false), [search.data]);
  const current = asked === trimmed && !search.isPlaceholderData && !search.isFetching && search.data !== undefined;
  // An Enter that came before its answer (a scanner types the code and Enter at once).
  const [waiting, setWaiting] = useState<string | null>(null);

  const take = useCallback(
    (m: CounterMedicine) => {
      setText("");
      setWaiting(null);
      onTake(m);
    },
    [onTake],
  );
  const nav = useListNav(rows, (m) => take(m), () => setText(""));
  useEffect(() => {
    scanInto.current = (digits) => {
      inputRef.current?.focus();
      setText(digits);
      setWaiting(null);
    };
  }, [scanInto, inputRef]);

  // The first row for an Enter on this text; a scanned code that no medicine carries adds
  // nothing, and the box is emptied for the next scan.
  const takeFirst = useCallback(
    (typed: string) => {
      const row = scannedRow(typed, rows);
      if (row) return take(row);
      setText("");
      toast(looksLikeBarcode(typed) ? `No medicine has barcode ${typed}` : `Nothing matches “${typed}”`, "warning");
    },
    [rows, take, toast],
  );
  useEffect(() => {
    if (waiting === null || waiting !== trimmed || !current) return;
    setWaiting(null);
    takeFirst(waiting);
  }, [waiting, trimmed, current, takeFirst]);

  const onKeyDown = (e: ReactKeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter" && !e.shiftKey) {
      e.preventDefault();
      if (trimmed === "") return onEmptyEnter();
      if (!current) return setWaiting(trimmed);
      if (nav.active > 0 && rows[nav.active]) return take(rows[nav.active]!);
      if (rows.length > 0 || looksLikeBarcode(trimmed)) takeFirst(trimmed);
      return;
    }
    nav.onKeyDown(e);
  };

  const today = todayIst();
  return (
    <div className="relative">
      <input
        ref={inputRef}
        id="counter-search"
        data-search=""
        autoFocus
        autoComplete="off"
        aria-label="Find medicine"
        placeholder="Find medicine — name, composition, maker, or scan  (F3)"
        className="w-full rounded-lg border border-slate-300 bg-white px-3 py-2.5 text-sm text-slate-900 xl:text-base shadow-sm outline-none focus:border-brand-500 focus:ring-2 focus:ring-brand-200"
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setWaiting(null);
        }}
        onKeyDown={onKeyDown}
      />
      {trimmed !== "" && (
        <div
          ref={nav.listRef as React.RefObject<HTMLDivElement>}
          role="listbox"
          id="counter-search-list"
          className="absolute inset-x-0 top-full z-20 mt-1 max-h-96 overflow-auto rounded-lg border border-slate-200 bg-white shadow-lg"
        >
          {search.data === undefined ? (
            <p className="px-3 py-2 text-sm text-slate-600">Searching…</p>
          ) : rows.length === 0 ? (
            <p className="px-3 py-2 text-sm text-slate-600">Nothing matches “{trimmed}”</p>
          ) : (
            rows.map((m, i) => (
              <div
                key={m.id}
                data-search-row={m.name}
                {...nav.optionProps(i)}
                onMouseDown={(e) => {
                  e.preventDefault();
                  take(m);
                }}
                className={cx(
                  "flex cursor-pointer items-center gap-3 px-3 py-2 text-sm",
                  i === nav.active ? ACTIVE_OPTION : "",
                  m.stock_units <= 0 ? "opacity-60" : "",
                )}
              >
                <div className="min-w-0 flex-1">
                  <div className="flex items-center gap-2 font-medium text-slate-900">
                    {m.name} <ScheduleBadge schedule={m.schedule} />
                  </div>
                  <div className="truncate text-xs text-slate-600">
                    {[m.salt, m.manufacturer, packLabel(m)].filter(Boolean).join(" · ")}
                  </div>
                </div>
                <div className="text-right text-xs text-slate-700">
                  {m.stock_units > 0 ? formatQty(m.stock_units, m) : <span className="text-red-700">Out of stock</span>}
                  <div>
                    {m.nearest_expiry && (
                      <span className={cx("rounded px-1", EXPIRY_CLASSES[expiryLevel(m.nearest_expiry, today)])}>{formatExpiry(m.nearest_expiry)}</span>
                    )}
                    {m.rack ? ` · Rack ${m.rack}` : ""} · {formatMoney(m.sale || m.mrp || 0)}
                  </div>
                </div>
              </div>
            ))
          )}
        </div>
      )}
    </div>
  );
}
