import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { formatMoney, formatQty } from "../../lib/formats";
import { Button, Dialog, EmptyState, ErrorBox, Loading, Segmented, cx } from "../../lib/kit";
import { useSession } from "../session";
import { reorderKey, reorderList, type ReorderLine } from "./calls";
import { initialTicks } from "./poForm";

const TABS = [
  { value: "supplier", label: "Last bought from this supplier" },
  { value: "all", label: "Everything low" },
] as const;

/** Medicines at or below their reorder level; the ticked ones go to the order form. */
export function ReorderDialog({ supplierId, onAdd, onClose }: { supplierId: string; onAdd: (rows: ReorderLine[]) => void; onClose: () => void }) {
  const { api } = useSession();
  const [tab, setTab] = useState<"supplier" | "all">("supplier");
  const asked = supplierId !== "" && tab === "supplier" ? supplierId : null;
  const list = useQuery({ queryKey: reorderKey(asked), queryFn: () => reorderList(api, asked) });
  const rows = list.data ?? [];
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  useEffect(() => {
    if (list.data) setTicked(initialTicks(list.data));
  }, [list.data]);
  const chosen = rows.filter((r) => ticked.has(r.medicine_id));
  const toggle = (id: string) =>
    setTicked((old) => {
      const next = new Set(old);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  const cell = "px-2 py-1.5";

  return (
    <Dialog
      open
      wide
      id="reorder-dialog"
      title="Reorder list"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="reorder-add" disabled={chosen.length === 0} onClick={() => onAdd(chosen)}>
            Add {chosen.length} {chosen.length === 1 ? "item" : "items"}
          </Button>
        </>
      }
    >
      <div className="space-y-3">
        {supplierId !== "" && <Segmented id="reorder-tabs" size="sm" value={tab} onChange={setTab} options={TABS} />}
        <ErrorBox error={list.error} id="reorder-error" />
        {list.isPending ? (
          <Loading />
        ) : rows.length === 0 ? (
          <EmptyState title="Nothing is low" text="Items show here once their stock is at or below the reorder level set on the medicine." />
        ) : (
          <div className="max-h-[50vh] overflow-auto">
            <table className="w-full text-sm" id="reorder-table">
              <thead className="sticky top-0 bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
                <tr>
                  <th className={cell} />
                  <th className={cell}>Item</th>
                  <th className={cell}>In stock</th>
                  <th className={cell}>Suggest</th>
                  <th className={cell}>Last from</th>
                </tr>
              </thead>
              <tbody className="divide-y divide-slate-100">
                {rows.map((r) => (
                  <tr key={r.medicine_id} data-reorder={r.name}>
                    <td className={cell}>
                      <input
                        type="checkbox"
                        aria-label={`Order ${r.name}`}
                        checked={ticked.has(r.medicine_id)}
                        onChange={() => toggle(r.medicine_id)}
                        className="size-4 accent-brand-600"
                      />
                    </td>
                    <td className={cell}>
                      <div className="font-medium text-slate-900">{r.name}</div>
                      <div className="text-xs text-slate-500">{[r.manufacturer, r.pack_label].filter((x) => x).join(" · ")}</div>
                    </td>
                    <td className={cell}>
                      <div className={cx("font-medium", r.stock_units === 0 ? "text-red-700" : "text-amber-700")}>
                        {formatQty(r.stock_units, { pack_size: r.pack_size, pack_unit: "pack", loose_unit: "unit" })}
                      </div>
                      <div className="text-xs text-slate-500">reorder at {r.reorder_units}</div>
                    </td>
                    <td className={cell}>
                      <div>{r.suggest_packs} packs</div>
                      {r.on_order > 0 && <div className="text-xs text-violet-700">{r.on_order} on order</div>}
                    </td>
                    <td className={cell}>
                      <div>{r.last_supplier ?? "—"}</div>
                      {r.last_rate !== null && <div className="text-xs text-slate-500">{formatMoney(r.last_rate)}</div>}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </div>
    </Dialog>
  );
}
