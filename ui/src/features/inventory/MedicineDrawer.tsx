import { useEffect, useMemo, useRef, useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { X } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { expiryLevel, formatDateTime, formatMoney, formatRate, packLabel } from "../../lib/formats";
import { Badge, Button, EmptyState, ErrorBox, Loading, Tabs, cx, useModalLayer, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { ExpiryChip } from "./ExpiryChip";
import { AdjustDialog, BatchEditDialog, OpeningStockDialog } from "./BatchDialogs";
import { MEDICINES_KEY, STOCK_SUMMARY_KEY, medicineDetail, medicineKey, setMedicineActive, type Batch, type MedicineDetail } from "./calls";
import { MOVE_KIND_LABELS, qty, saltAndMaker, stockTone } from "./inventory";
import { MedicineForm } from "./MedicineForm";
import { LabelDialog, medicineLabelRows } from "./LabelDialog";

const SCHEDULE_NAMES: Record<string, string> = { h: "Schedule H", h1: "Schedule H1", x: "Schedule X" };

type Open = { kind: "stock" } | { kind: "edit" } | { kind: "labels" } | { kind: "batch"; batch: Batch } | { kind: "adjust"; batch: Batch } | null;

/** The medicine detail, sliding in from the right over the inventory screen. */
export function MedicineDrawer({ id, onClose }: { id: string; onClose: () => void }) {
  const { api } = useSession();
  const detail = useQuery({ queryKey: medicineKey(id), queryFn: () => medicineDetail(api, id) });
  const [open, setOpen] = useState<Open>(null);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    panel.current?.focus();
  }, []);
  // A modal layer: Tab and Shift+Tab stay in the drawer and nothing reaches the list behind;
  // Escape closes it only while no dialog is open over it.
  useModalLayer(panel, true, { onEscape: onClose });

  const d = detail.data;
  const labelRows = useMemo(() => (d ? medicineLabelRows(d.medicine, d.batches) : []), [d]);
  return (
    <div className="fixed inset-0 z-40 flex justify-end bg-black/40" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={panel}
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-label="Medicine detail"
        data-drawer=""
        className="flex h-full w-full max-w-3xl flex-col overflow-y-auto bg-white shadow-2xl outline-none"
      >
        <div className="flex items-start justify-between gap-3 border-b border-slate-100 px-5 py-4">
          <div className="min-w-0">
            <div className="flex flex-wrap items-center gap-2">
              <h2 className="text-lg font-semibold text-slate-900">{d ? d.medicine.name : "…"}</h2>
              {d && SCHEDULE_NAMES[d.medicine.schedule] && <Badge tone="violet">{SCHEDULE_NAMES[d.medicine.schedule]}</Badge>}
              {d && !d.medicine.active && <Badge tone="red">Switched off</Badge>}
            </div>
            {d && <p className="mt-0.5 text-sm text-slate-500">{saltAndMaker(d.medicine) || "No composition or maker entered"}</p>}
          </div>
          <button type="button" aria-label="Close" onClick={onClose} className="grid size-8 place-items-center rounded-lg text-slate-500 hover:bg-slate-100">
            <X className="size-4" aria-hidden />
          </button>
        </div>
        <div className="space-y-4 px-5 py-4">
          <ErrorBox error={detail.error ? normalizeError(detail.error) : null} />
          {d ? <Body d={d} setOpen={setOpen} /> : <Loading />}
        </div>
      </div>
      {d && (
        <>
          <OpeningStockDialog open={open?.kind === "stock"} detail={d} onClose={() => setOpen(null)} />
          <MedicineForm
            open={open?.kind === "edit"}
            medicine={d.medicine}
            canChangePack={d.can_change_pack}
            onClose={() => setOpen(null)}
            onSaved={() => setOpen(null)}
          />
          {open?.kind === "batch" && <BatchEditDialog batch={open.batch} detail={d} onClose={() => setOpen(null)} />}
          <LabelDialog
            open={open?.kind === "labels"}
            rows={labelRows}
            title={`Labels for ${d.medicine.name}`}
            onClose={() => setOpen(null)}
          />
          {open?.kind === "adjust" && <AdjustDialog batch={open.batch} medicine={d.medicine} today={d.today} onClose={() => setOpen(null)} />}
        </>
      )}
    </div>
  );
}

function Body({ d, setOpen }: { d: MedicineDetail; setOpen: (o: Open) => void }) {
  const { api, can } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [tab, setTab] = useState("batches");
  const [showEmpty, setShowEmpty] = useState(false);
  const m = d.medicine;
  const tone = stockTone(m, false);

  const toggle = useMutation({
    mutationFn: () => setMedicineActive(api, m.id, m.version, !m.active),
    onSuccess: () => {
      void client.invalidateQueries({ queryKey: MEDICINES_KEY });
      void client.invalidateQueries({ queryKey: medicineKey(m.id) });
      void client.invalidateQueries({ queryKey: STOCK_SUMMARY_KEY });
      toast(m.active ? "Switched off" : "Switched on");
    },
    onError: (e) => toast(normalizeError(e).message, "error"),
  });
  const switchActive = () => {
    if (toggle.isPending) return;
    if (m.active && m.stock_units > 0) {
      const ask = `${m.name} still has ${qty(m.stock_units, m)} in stock. Switch it off anyway? It won't show on bills; the stock stays recorded.`;
      if (!window.confirm(ask)) return;
    }
    toggle.mutate();
  };

  const stocked = d.batches.filter((b) => b.qty_units > 0);
  const empty = d.batches.filter((b) => b.qty_units <= 0);
  const shown = showEmpty ? [...stocked, ...empty] : stocked;
  const anyExpired = stocked.some((b) => expiryLevel(b.expiry, d.today) === "expired");
  const costs = can("cost_view");
  const adjusts = can("stock_adjust");

  return (
    <>
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Tile label="In stock">
          <span className={cx(tone === "out" ? "text-red-700" : tone === "low" ? "text-amber-700" : "text-slate-900")} data-tile-stock="">
            {tone === "out" ? "Out of stock" : qty(m.stock_units, m)}
          </span>
        </Tile>
        <Tile label="Pack" note={m.sell_loose ? `Loose ${m.loose_unit || "unit"}s sold` : "Sold whole"}>
          {packLabel(m)}
        </Tile>
        <Tile label="GST · HSN">
          {formatRate(m.gst_rate_bp)} · {m.hsn || "—"}
        </Tile>
        <Tile label="Rack · reorder">
          {m.rack || "—"} · {m.reorder_units > 0 ? qty(m.reorder_units, m) : "off"}
        </Tile>
      </div>
      <div className="flex flex-wrap gap-2">
        {adjusts && m.active && <Button id="drawer-add-stock" onClick={() => setOpen({ kind: "stock" })}>
            Add stock
          </Button>}
        {can("catalog_write") && (
          <Button id="drawer-edit" variant="secondary" onClick={() => setOpen({ kind: "edit" })}>
            Edit details
          </Button>
        )}
        {(can("catalog_write") || adjusts || can("purchases_write")) && (
          <Button id="drawer-labels" variant="secondary" onClick={() => setOpen({ kind: "labels" })}>
            Labels
          </Button>
        )}
        {can("catalog_write") && (
          <Button variant="ghost" busy={toggle.isPending} onClick={switchActive}>
            {m.active ? "Switch off" : "Switch on"}
          </Button>
        )}
      </div>
      <Tabs
        tabs={[
          { id: "batches", label: `Batches (${stocked.length})` },
          { id: "history", label: "Stock history" },
        ]}
        value={tab}
        onChange={setTab}
      />
      {tab === "batches" ? (
        <div className="space-y-3">
          {shown.length === 0 && empty.length === 0 ? (
            <EmptyState title="No stock yet" text={adjusts ? "Add the stock you have on the shelf, batch by batch." : undefined} />
          ) : (
            shown.length > 0 && (
              <table className="w-full text-sm" data-batch-table="">
                <thead className="text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
                  <tr>
                    <th className="py-2 pr-3">Batch</th>
                    <th className="py-2 pr-3">Expiry</th>
                    <th className="py-2 pr-3 text-right">MRP</th>
                    <th className="py-2 pr-3 text-right">Selling</th>
                    {costs && <th className="py-2 pr-3 text-right">Cost</th>}
                    <th className="py-2 pr-3 text-right">Stock</th>
                    {adjusts && <th className="py-2" />}
                  </tr>
                </thead>
                <tbody>
                  {shown.map((b, i) => {
                    const level = expiryLevel(b.expiry, d.today);
                    return (
                      <tr key={b.id} className="border-t border-slate-100" data-batch={b.batch_no}>
                        <td className="py-2 pr-3 font-medium text-slate-900">
                          {b.batch_no}
                          {i === 0 && b.qty_units > 0 && level !== "expired" && <span className="ml-2 text-xs font-normal text-green-700">sells first</span>}
                        </td>
                        <td className="py-2 pr-3">
                          <ExpiryChip expiry={b.expiry} today={d.today} />
                        </td>
                        <td className="py-2 pr-3 text-right tabular-nums">{formatMoney(b.mrp)}</td>
                        <td className={cx("py-2 pr-3 text-right tabular-nums", b.sale < b.mrp && "text-green-700")}>{formatMoney(b.sale)}</td>
                        {costs && <td className="py-2 pr-3 text-right tabular-nums">{formatMoney(b.cost)}</td>}
                        <td className="py-2 pr-3 text-right tabular-nums">{b.qty_units > 0 ? qty(b.qty_units, m) : <span className="text-slate-500">Empty</span>}</td>
                        {adjusts && (
                          <td className="py-2 text-right whitespace-nowrap">
                            <Button variant="ghost" size="sm" data-action="edit" onClick={() => setOpen({ kind: "batch", batch: b })}>
                              Edit
                            </Button>
                            <Button variant="ghost" size="sm" data-action="adjust" onClick={() => setOpen({ kind: "adjust", batch: b })}>
                              Adjust
                            </Button>
                          </td>
                        )}
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            )
          )}
          {anyExpired && <p className="text-sm text-red-700">Expired stock can't be billed. Return it to the supplier or write it off.</p>}
          {empty.length > 0 && (
            <button type="button" className="text-sm font-medium text-brand-700 hover:underline" onClick={() => setShowEmpty((v) => !v)}>
              {showEmpty ? "Hide" : "Show"} {empty.length} empty {empty.length === 1 ? "batch" : "batches"}
            </button>
          )}
        </div>
      ) : d.moves.length === 0 ? (
        <EmptyState title="No stock movement yet" />
      ) : (
        <ul className="divide-y divide-slate-100" data-moves="">
          {d.moves.map((mv) => (
            <li key={mv.id} className="flex items-start justify-between gap-3 py-2.5">
              <div className="min-w-0">
                <p className="text-sm font-medium text-slate-900">
                  {MOVE_KIND_LABELS[mv.kind]} · batch {mv.batch_no}
                </p>
                <p className="text-xs text-slate-500">
                  {[formatDateTime(mv.at), mv.by_name, mv.reason].filter((t) => t).join(" · ")}
                </p>
              </div>
              <div className="text-right">
                <p className={cx("text-sm font-semibold tabular-nums", mv.qty_units > 0 ? "text-green-700" : "text-red-700")}>
                  {mv.qty_units > 0 ? "+" : "−"}
                  {qty(Math.abs(mv.qty_units), m)}
                </p>
                <p className="text-xs text-slate-500">left {qty(mv.balance_after, m)}</p>
              </div>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

function Tile({ label, note, children }: { label: string; note?: string; children: React.ReactNode }) {
  return (
    <div className="rounded-xl border border-slate-200 px-3 py-2.5">
      <p className="text-xs font-semibold tracking-wide text-slate-500 uppercase">{label}</p>
      <p className="mt-1 text-sm font-semibold">{children}</p>
      {note && <p className="text-xs text-slate-500">{note}</p>}
    </div>
  );
}
