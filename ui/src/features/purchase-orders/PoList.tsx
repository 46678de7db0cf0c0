import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { formatDateTime, formatIsoDate } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Badge, DataTable, EmptyState, ErrorBox, Loading, SearchBox, Segmented, type Column } from "../../lib/kit";
import { useSession } from "../session";
import { listPos, posKey, type PoPage, type PoStatus } from "./calls";
import { PO_STATUS } from "./poForm";

const SHOW = [
  { value: "waiting", label: "Waiting" },
  { value: "all", label: "All" },
] as const;

type PoRow = PoPage["rows"][number];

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
  const columns: Column<PoRow>[] = [
    { head: "Order", className: "font-mono text-xs", cell: (r) => r.po_no },
    { head: "Date", className: "whitespace-nowrap", cell: (r) => formatIsoDate(r.order_date) },
    { head: "Supplier", show: !supplierId, cell: (r) => r.supplier_name },
    { head: "Items", right: true, cell: (r) => r.items },
    { head: "Status", cell: (r) => <PoStatusBadge status={r.status} /> },
    { head: "Sent", className: "whitespace-nowrap", cell: (r) => (r.sent_at ? formatDateTime(r.sent_at) : <span className="text-amber-700">Not sent</span>) },
  ];

  return (
    <div data-list="pos">
      <div className="mb-3 flex flex-wrap items-center gap-3">
        {!supplierId && <SearchBox id="pos-search" label="Search orders" placeholder="Order number or supplier" value={typed} onChange={setTyped} />}
        <Segmented id="pos-show" label="Show" size="sm" value={show} onChange={setShow} options={SHOW} />
      </div>
      <ErrorBox error={page.error} id="pos-error" />
      {page.isPending ? (
        <Loading />
      ) : (
        <DataTable
          id="pos-table"
          columns={columns}
          rows={rows}
          rowKey={(r) => r.id}
          rowMarks={(r) => ({ "data-po": r.po_no })}
          onOpen={(r) => navigate(`po/${r.id}`)}
          empty={
            <EmptyState
              title={show === "waiting" ? "No orders waiting" : "No orders yet"}
              text="Start one from the reorder list — items at or below their reorder level, grouped by who you last bought them from."
            />
          }
          stickyHead
          dimmed={page.isPlaceholderData}
          keepFirst
          className="overflow-auto"
        />
      )}
    </div>
  );
}
