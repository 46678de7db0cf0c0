import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { formatDateTime, formatIsoDate } from "../../lib/formats";
import { rowKeys, rowProps } from "../../lib/keys";
import { navigate } from "../../lib/route";
import { Badge, EmptyState, ErrorBox, Loading, SearchBox, Segmented, cx } from "../../lib/kit";
import { useSession } from "../session";
import { listPos, posKey, type PoStatus } from "./calls";
import { PO_STATUS } from "./poForm";

const SHOW = [
  { value: "waiting", label: "Waiting" },
  { value: "all", label: "All" },
] as const;

export function PoStatusBadge({ status }: { status: PoStatus }) {
  return <Badge tone={PO_STATUS[status].tone}>{PO_STATUS[status].label}</Badge>;
}

/** Orders, waiting ones first; for one supplier, or for all with a search box. */
export function PoList({ supplierId = null }: { supplierId?: string | null }) {
  const { api } = useSession();
  const [typed, setTyped] = useState("");
  const [text, setText] = useState("");
  const [show, setShow] = useState<"waiting" | "all">("waiting");
  useEffect(() => {
    const wait = setTimeout(() => setText(typed.trim()), 150);
    return () => clearTimeout(wait);
  }, [typed]);

  const query = { supplier_id: supplierId, live_only: show === "waiting", q: supplierId ? "" : text };
  const page = useQuery({ queryKey: posKey(query), queryFn: () => listPos(api, query), placeholderData: keepPreviousData });
  const rows = page.data?.rows ?? [];
  const cell = "px-3 py-2";

  return (
    <div data-list="pos">
      <div className="mb-3 flex flex-wrap items-center gap-3">
        {!supplierId && <SearchBox id="pos-search" label="Search orders" placeholder="Order number or supplier" value={typed} onChange={setTyped} />}
        <Segmented id="pos-show" label="Show" size="sm" value={show} onChange={setShow} options={SHOW} />
      </div>
      <ErrorBox error={page.error} id="pos-error" />
      {page.isPending ? (
        <Loading />
      ) : rows.length === 0 ? (
        <EmptyState
          title={show === "waiting" ? "No orders waiting" : "No orders yet"}
          text="Start one from the reorder list — items at or below their reorder level, grouped by who you last bought them from."
        />
      ) : (
        <div className="tq-kept-first overflow-auto" onKeyDown={rowKeys}>
          <table className="w-full text-sm" id="pos-table">
            <thead className="sticky top-0 bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
              <tr>
                <th className={cell}>Order</th>
                <th className={cell}>Date</th>
                {!supplierId && <th className={cell}>Supplier</th>}
                <th className={cx(cell, "text-right")}>Items</th>
                <th className={cell}>Status</th>
                <th className={cell}>Sent</th>
              </tr>
            </thead>
            <tbody className={cx("divide-y divide-slate-100", page.isPlaceholderData && "opacity-60")}>
              {rows.map((r) => (
                <tr key={r.id} {...rowProps(() => navigate(`po/${r.id}`))} data-po={r.po_no}>
                  <td className={cx(cell, "font-mono text-xs")}>{r.po_no}</td>
                  <td className={cx(cell, "whitespace-nowrap")}>{formatIsoDate(r.order_date)}</td>
                  {!supplierId && <td className={cell}>{r.supplier_name}</td>}
                  <td className={cx(cell, "text-right")}>{r.items}</td>
                  <td className={cell}>
                    <PoStatusBadge status={r.status} />
                  </td>
                  <td className={cx(cell, "whitespace-nowrap")}>{r.sent_at ? formatDateTime(r.sent_at) : <span className="text-amber-700">Not sent</span>}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
