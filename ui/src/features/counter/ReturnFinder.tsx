import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { formatDateTime, formatMoney } from "../../lib/formats";
import { useListNav } from "../../lib/keys";
import { ACTIVE_OPTION, cx, Dialog, TextInput } from "../../lib/kit";
import { navigate } from "../../lib/route";
import { useSession } from "../session";
import { listSales, type SaleListRow } from "../bills";
import { findReturnKey } from "./calls";

const FIND_WAIT_MS = 150;

/** F8 at the counter: find a saved bill by number, customer or phone and take its return. */
export function ReturnFinder({ onClose }: { onClose: () => void }) {
  const { api } = useSession();
  const [text, setText] = useState("");
  const [q, setQ] = useState("");
  useEffect(() => {
    const t = window.setTimeout(() => setQ(text.trim()), FIND_WAIT_MS);
    return () => window.clearTimeout(t);
  }, [text]);
  const found = useQuery({
    queryKey: findReturnKey(q),
    queryFn: () => listSales(api, { from: "", to: "", q, customer_id: null, status: "posted", limit: 20, offset: 0 }),
    enabled: q.length >= 2,
    placeholderData: keepPreviousData,
  });
  const rows = q.length >= 2 ? (found.data?.rows ?? []) : [];
  const open = (row: SaleListRow) => {
    onClose();
    navigate(`bill/${row.id}/return`);
  };
  const nav = useListNav(rows, open, onClose);
  return (
    <Dialog open id="return-finder" title="Return — find the bill" onClose={onClose}>
      <TextInput
        id="return-finder-text"
        data-autofocus=""
        autoComplete="off"
        aria-label="Find bill"
        placeholder="Bill number, customer name or phone"
        className="w-full"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Escape") nav.onKeyDown(e);
        }}
      />
      <div ref={nav.listRef as React.RefObject<HTMLDivElement>} role="listbox" aria-label="Bills" className="mt-2 max-h-72 overflow-auto">
        {rows.map((r, i) => (
          <div
            key={r.id}
            data-found-bill={r.bill_no}
            {...nav.optionProps(i)}
            onClick={() => open(r)}
            className={cx("flex cursor-pointer items-center justify-between gap-3 rounded px-3 py-2 text-sm", i === nav.active ? ACTIVE_OPTION : "")}
          >
            <span>
              <span className="font-medium text-slate-900">{r.bill_no}</span>{" "}
              <span className="text-slate-700">
                {r.customer_name || "Walk-in"} · {formatDateTime(r.created_at)}
              </span>
            </span>
            <span className="text-slate-900">{formatMoney(r.grand_total)}</span>
          </div>
        ))}
        {q.length >= 2 && found.data && rows.length === 0 && <p className="px-3 py-2 text-sm text-slate-600">No saved bill matches “{q}”</p>}
      </div>
    </Dialog>
  );
}
