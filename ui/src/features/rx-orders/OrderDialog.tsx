import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { formatDateTime, formatIsoDate, formatMoney, formatQty, todayIst } from "../../lib/formats";
import { focusWhenReady } from "../../lib/keys";
import { navigate } from "../../lib/route";
import { Badge, Button, Dialog, ErrorBox, Loading, ReasonDialog, TextInput, cx, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { RxPhotoStrip } from "../rx-photos";
import { RX_BOARD_KEY, moveRx, packRxLine, rxDetail, rxKey, type RxOrder, type RxOrderDetail, type RxOrderLine, type RxStatus } from "./calls";
import { SOURCE_LABEL, STATUS_LABEL, STATUS_TONE, isOpen, scanLine } from "./order";

export interface OrderDialogProps {
  id: string;
  onClose: () => void;
  onEdit: (detail: RxOrderDetail) => void;
  onBill: (orderId: string) => Promise<void>;
  billing: boolean;
}

/** Keeps an order's answered detail as the cached one and refreshes the board. */
export function useKeepDetail() {
  const client = useQueryClient();
  return (detail: RxOrderDetail) => {
    client.setQueryData(rxKey(detail.order.id), detail);
    void client.invalidateQueries({ queryKey: RX_BOARD_KEY });
  };
}

function Info({ label, wide, children }: { label: string; wide?: boolean; children: React.ReactNode }) {
  return (
    <div className={cx(wide && "col-span-2")}>
      <dt className="text-xs font-semibold tracking-wide text-slate-600 uppercase">{label}</dt>
      <dd className="text-sm text-slate-900">{children}</dd>
    </div>
  );
}

function Badges({ order }: { order: RxOrder }) {
  const open = isOpen(order.status);
  const late = order.due_by !== "" && order.due_by < todayIst();
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm text-slate-600">
      <Badge tone={STATUS_TONE[order.status]}>{STATUS_LABEL[order.status]}</Badge>
      <span>
        {SOURCE_LABEL[order.source]} · taken {formatDateTime(order.created_at)}
        {order.by_name ? ` by ${order.by_name}` : ""}
      </span>
      {open && order.due_by !== "" && <Badge tone={late ? "red" : "slate"}>Wanted by {formatIsoDate(order.due_by)}</Badge>}
      {order.delivery === "home" && <Badge tone="violet">Home delivery</Badge>}
    </div>
  );
}

function stockNote(line: RxOrderLine): string | null {
  if (line.stock_units >= line.units) return null;
  return line.stock_units > 0 ? `only ${formatQty(line.stock_units, line)}` : "out of stock";
}

function Checklist({ detail, keep }: { detail: RxOrderDetail; keep: (d: RxOrderDetail) => void }) {
  const { api } = useSession();
  const toast = useToast();
  const [saving, setSaving] = useState<ReadonlySet<string>>(new Set());
  const [scan, setScan] = useState("");
  const scanRef = useRef<HTMLInputElement>(null);
  const { order, lines } = detail;
  const open = isOpen(order.status);
  const packed = lines.filter((l) => l.packed).length;
  useEffect(() => {
    if (open) focusWhenReady(scanRef.current);
  }, [open]);

  const tick = async (line: RxOrderLine, on: boolean) => {
    setSaving((s) => new Set(s).add(line.id));
    try {
      keep(await packRxLine(api, line.id, on));
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setSaving((s) => {
        const next = new Set(s);
        next.delete(line.id);
        return next;
      });
    }
  };

  const onScan = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    const text = scan.trim();
    setScan("");
    if (text === "") return;
    const found = scanLine(lines, text);
    if ("tick" in found) void tick(found.tick, true);
    else if ("already" in found) toast(`${found.already} is already ticked`, "warning");
    else toast(`${found.missing} is not on this order`, "warning");
  };

  return (
    <section className="space-y-2">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h3 className="text-sm font-semibold text-slate-900">
          Packing checklist · {packed}/{lines.length}
        </h3>
        {open && (
          <TextInput
            ref={scanRef}
            id="rx-scan"
            aria-label="Scan a pack to tick it"
            placeholder="Scan a pack to tick it"
            autoComplete="off"
            value={scan}
            onChange={(e) => setScan(e.target.value)}
            onKeyDown={onScan}
            className="w-64"
          />
        )}
      </div>
      <ul className="divide-y divide-slate-100 rounded-lg border border-slate-200">
        {lines.map((line) => {
          const short = open ? stockNote(line) : null;
          return (
            <li key={line.id} data-rx-line={line.name} className="flex items-center gap-3 px-3 py-2">
              <input
                type="checkbox"
                className="size-4 accent-brand-600"
                aria-label={`${line.name} packed`}
                checked={line.packed}
                disabled={!open || saving.has(line.id)}
                onChange={(e) => void tick(line, e.target.checked)}
              />
              <div className="min-w-0 flex-1">
                <p className={cx("text-sm font-medium text-slate-900", line.packed && "text-slate-500 line-through")}>{line.name}</p>
                <p className="text-xs text-slate-600">
                  {line.rack ? `Rack ${line.rack} · ` : ""}
                  {line.barcode || "no barcode"}
                  {line.note ? ` · ${line.note}` : ""}
                </p>
              </div>
              <span className="text-sm text-slate-800">{formatQty(line.units, line)}</span>
              {short && <Badge tone="red">{short}</Badge>}
            </li>
          );
        })}
      </ul>
      <p className="text-sm text-slate-600" id="rx-value">
        {order.bill_total !== null ? `Billed ${formatMoney(order.bill_total)}` : `About ${formatMoney(order.est_total)} at today's prices — the bill decides.`}
      </p>
    </section>
  );
}

type Asking = "hold" | "cancel" | null;

/** One order: its details, the packing checklist with barcode ticking, photos and its moves. */
export function OrderDialog({ id, onClose, onEdit, onBill, billing }: OrderDialogProps) {
  const { api } = useSession();
  const toast = useToast();
  const keep = useKeepDetail();
  const [asking, setAsking] = useState<Asking>(null);
  const [moving, setMoving] = useState(false);
  // Read afresh on each opening: the counter moves an order on when its bill is saved.
  const detail = useQuery({ queryKey: rxKey(id), queryFn: () => rxDetail(api, id), staleTime: 0 });
  const d = detail.data;

  const move = async (order: RxOrder, to: RxStatus) => {
    setMoving(true);
    try {
      keep(await moveRx(api, order, to));
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setMoving(false);
    }
  };

  if (!d) {
    return (
      <Dialog open wide id="rx-order" title="Order" onClose={onClose}>
        {detail.error ? <ErrorBox error={normalizeError(detail.error)} id="rx-order-error" /> : <Loading />}
      </Dialog>
    );
  }

  const { order, lines } = d;
  const open = isOpen(order.status);
  const allPacked = lines.length > 0 && lines.every((l) => l.packed);
  const footer = (
    <>
      {open && (
        <Button variant="ghost" id="rx-cancel" onClick={() => setAsking("cancel")}>
          Cancel order
        </Button>
      )}
      {open && order.status !== "on_hold" && (
        <Button variant="secondary" id="rx-hold" onClick={() => setAsking("hold")}>
          Hold
        </Button>
      )}
      {order.status === "on_hold" && (
        <Button variant="secondary" id="rx-requeue" busy={moving} onClick={() => void move(order, "queue")}>
          Back to queue
        </Button>
      )}
      <span className="flex-1" />
      {open && (
        <Button variant="secondary" id="rx-edit" onClick={() => onEdit(d)}>
          Edit
        </Button>
      )}
      {open && allPacked && order.status !== "ready" && (
        <Button variant="secondary" id="rx-ready" busy={moving} onClick={() => void move(order, "ready")}>
          Mark ready
        </Button>
      )}
      {open && (
        <Button id="rx-bill" busy={billing} onClick={() => void onBill(order.id)}>
          Bill it
        </Button>
      )}
      {order.sale_id && (
        <Button variant="secondary" id="rx-open-bill" onClick={() => navigate(`bill/${order.sale_id}`)}>
          Open bill {order.bill_no}
        </Button>
      )}
    </>
  );

  return (
    <Dialog open wide id="rx-order" title={`Order ${order.order_no}`} onClose={onClose} footer={footer}>
      <Badges order={order} />
      {order.status === "on_hold" && order.hold_reason && <p className="text-sm font-medium text-amber-800">On hold: {order.hold_reason}</p>}
      {order.status === "cancelled" && <p className="text-sm font-medium text-slate-700">Cancelled: {order.cancel_reason}</p>}
      <dl className="grid grid-cols-2 gap-x-6 gap-y-2 sm:grid-cols-4">
        <Info label="Customer">
          {order.customer_name || "—"}
          {order.customer_id && (
            <button type="button" className="ml-2 text-xs text-brand-700 underline" onClick={() => navigate(`customer/${order.customer_id}`)}>
              open
            </button>
          )}
        </Info>
        <Info label="Phone">{order.customer_phone || "—"}</Info>
        <Info label="Patient">{order.patient_name || "—"}</Info>
        <Info label="Doctor">{order.prescriber_name || "—"}</Info>
        <Info label="Address" wide>
          {order.address || "—"}
        </Info>
        {order.note && (
          <div className="col-span-full">
            <dt className="text-xs font-semibold tracking-wide text-slate-600 uppercase">Note</dt>
            <dd className="text-sm whitespace-pre-line text-slate-900">{order.note}</dd>
          </div>
        )}
      </dl>
      <Checklist detail={d} keep={keep} />
      <section>
        <h3 className="text-sm font-semibold text-slate-900">Prescription photos</h3>
        <RxPhotoStrip requestId={order.bill_request_id} saved={!open} compact />
      </section>
      {asking === "hold" && (
        <ReasonDialog
          id="rx-hold-dialog"
          title={`Put ${order.order_no} on hold`}
          reasons="rxHold"
          action="Put on hold"
          onSave={async (reason) => keep(await moveRx(api, order, "on_hold", reason))}
          onClose={() => setAsking(null)}
        />
      )}
      {asking === "cancel" && (
        <ReasonDialog
          id="rx-cancel-dialog"
          title={`Cancel order ${order.order_no}`}
          reasons="rxCancel"
          action="Cancel order"
          danger
          onSave={async (reason) => keep(await moveRx(api, order, "cancelled", reason))}
          onClose={() => setAsking(null)}
        />
      )}
    </Dialog>
  );
}
