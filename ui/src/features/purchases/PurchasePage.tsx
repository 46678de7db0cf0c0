import { useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";

import { formatBp, formatDateTime, formatExpiry, formatIsoDate, formatMoney, formatQty, formatRate } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { BackLink, Button, Card, cx, DataTable, Dialog, ErrorBox, Loading, PageHeader, ReasonChips, TextInput, useAttempt, useToast, type Column } from "../../lib/kit";
import type { PageProps } from "../../lib/pageProps";
import { useSession } from "../session";
import { LabelDialog, purchaseLabelRows } from "../inventory";
import { DebitNotesTable } from "./DebitNotesTable";
import { cancelPurchase, MEDICINES_KEY, PURCHASE_BOARD_KEY, purchaseDetail, type PurchaseDetail, type PurchaseLine, purchaseKey, PURCHASES_KEY, supplierKey, SUPPLIERS_KEY } from "./calls";

function TotalsCards({ d }: { d: PurchaseDetail }) {
  const p = d.purchase;
  const t = p.totals;
  const cancelled = p.status === "cancelled";
  const gst = t.cgst + t.sgst + t.igst;
  const tone = cancelled ? "text-slate-500" : d.due <= 0 ? "text-green-700" : d.overdue ? "text-red-700" : "text-amber-700";
  return (
    <div className="grid gap-3 sm:grid-cols-3">
      <Card title="Bill total">
        <p className="text-2xl font-semibold text-slate-900" id="purchase-total">
          {formatMoney(t.grand_total)}
        </p>
        <p className="mt-1 text-xs text-slate-600">
          Taxable {formatMoney(t.taxable)} · GST {formatMoney(gst)}
          {t.round_off !== 0 ? ` · round-off ${formatMoney(t.round_off)}` : ""}
        </p>
      </Card>
      <Card title="Unpaid on this bill">
        <p className={cx("text-2xl font-semibold", tone)} id="purchase-due">
          {cancelled ? "—" : d.due > 0 ? formatMoney(d.due) : "Paid"}
        </p>
        {!cancelled && d.due > 0 && (
          <p className="mt-1 text-xs text-slate-600">{d.overdue ? `Overdue since ${formatIsoDate(d.due_date)}` : `Due by ${formatIsoDate(d.due_date)}`}</p>
        )}
      </Card>
      <Card title="Supplier">
        <a href={`#/supplier/${p.supplier_id}`} className="font-medium text-brand-700 hover:underline">
          {p.supplier_name}
        </a>
        <p className="mt-1 text-xs text-slate-600">
          {[p.supplier_gstin ? `GSTIN ${p.supplier_gstin}` : "", p.supply === "inter" ? "IGST (other state)" : "CGST + SGST"].filter((x) => x).join(" · ")}
        </p>
      </Card>
    </div>
  );
}

const PURCHASE_LINE_COLUMNS: Column<PurchaseLine>[] = [
  {
    head: "Item",
    cell: (l) => (
      <>
        <div className="min-w-36 font-medium text-slate-900">{l.name}</div>
        <div className="text-xs text-slate-500">
          {formatQty(l.units, { pack_size: l.pack_size })} into stock{l.hsn ? ` · HSN ${l.hsn}` : ""}
        </div>
      </>
    ),
  },
  { head: "Batch", className: "font-mono text-xs", cell: (l) => l.batch_no },
  { head: "Exp", cell: (l) => formatExpiry(l.expiry) },
  { head: "MRP", right: true, cell: (l) => formatMoney(l.mrp) },
  {
    head: "Qty + free",
    right: true,
    headClassName: "whitespace-nowrap",
    cell: (l) => (
      <>
        {l.qty}
        {l.free > 0 && <span className="text-green-700"> + {l.free}</span>}
      </>
    ),
  },
  { head: "Rate", right: true, cell: (l) => formatMoney(l.rate) },
  { head: "Disc", right: true, cell: (l) => (l.discount_bp ? formatBp(l.discount_bp) : "—") },
  { head: "GST", right: true, cell: (l) => formatRate(l.gst_bp) },
  { head: "Cost/pack", right: true, cell: (l) => formatMoney(l.cost) },
  { head: "Amount", right: true, cell: (l) => formatMoney(l.calc.total) },
];

function LinesTable({ d }: { d: PurchaseDetail }) {
  return <DataTable id="purchase-lines" columns={PURCHASE_LINE_COLUMNS} rows={d.lines} rowKey={(l) => l.id} rowMarks={(l) => ({ "data-line": l.name })} keepFirst className="overflow-auto" />;
}

function CancelDialog({ d, onClose }: { d: PurchaseDetail; onClose: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [reason, setReason] = useState("");
  const { busy, error, attempt } = useAttempt();
  const p = d.purchase;
  const n = d.lines.length;
  const save = async () => {
    if (reason.trim() === "") return;
    const done = await attempt(() => cancelPurchase(api, p.id, p.version, reason));
    if (!done) return;
    toast(`Cancelled ${p.grn_no}. Its stock is off the shelf and off what you owe.`, "success");
    onClose();
    for (const key of [PURCHASES_KEY, purchaseKey(p.id), SUPPLIERS_KEY, supplierKey(p.supplier_id), MEDICINES_KEY, PURCHASE_BOARD_KEY]) {
      void client.invalidateQueries({ queryKey: key });
    }
  };
  return (
    <Dialog
      open
      id="purchase-cancel-dialog"
      title={`Cancel purchase ${p.grn_no}`}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Keep it
          </Button>
          <Button id="purchase-cancel-save" variant="danger" busy={busy} disabled={reason.trim() === ""} onClick={() => void save()}>
            Cancel purchase
          </Button>
        </>
      }
    >
      <div className="space-y-4">
        <p className="text-sm text-slate-700">
          For a bill entered by mistake. All {n} item{n === 1 ? "" : "s"} come off the shelf and {formatMoney(p.totals.grand_total)} comes off what you owe {p.supplier_name}.
          Anything already paid stays as an advance.
        </p>
        <div className="flex flex-col gap-1.5">
          <label htmlFor="purchase-cancel-reason" className="text-xs font-semibold tracking-wide text-slate-600 uppercase">
            Reason
          </label>
          <ReasonChips list="purchaseCancel" value={reason} onPick={setReason} />
          <TextInput id="purchase-cancel-reason" maxLength={200} value={reason} onChange={(e) => setReason(e.target.value)} />
        </div>
        <ErrorBox error={error} id="purchase-cancel-error" />
      </div>
    </Dialog>
  );
}

export default function PurchasePage({ id = "" }: PageProps) {
  const { api, can } = useSession();
  const toast = useToast();
  const [dialog, setDialog] = useState<"labels" | "cancel" | null>(null);
  const detail = useQuery({ queryKey: purchaseKey(id), queryFn: () => purchaseDetail(api, id) });
  const d = detail.data;
  const p = d?.purchase;
  const posted = p?.status === "posted";
  const labelRows = useMemo(() => purchaseLabelRows(d?.lines ?? []), [d]);

  const actions = d && p && posted && can("purchases_write") && (
    <>
      <Button
        id="purchase-cancel"
        variant="secondary"
        className={cx(d.cancel_blocked && "opacity-60")}
        onClick={() => (d.cancel_blocked ? toast(d.cancel_blocked, "warning") : setDialog("cancel"))}
      >
        Cancel purchase
      </Button>
      <Button id="purchase-labels" variant="secondary" onClick={() => setDialog("labels")}>
        Labels
      </Button>
      <Button variant="secondary" onClick={() => navigate(`preturn/new/${p.supplier_id}/${p.id}`)}>
        Return to supplier
      </Button>
    </>
  );

  return (
    <div data-screen="purchase">
      <BackLink />
      <PageHeader
        title={p ? `Purchase ${p.grn_no}` : "Purchase"}
        subtitle={
          p &&
          `${p.supplier_name} · invoice ${p.invoice_no} of ${formatIsoDate(p.invoice_date)} · received ${formatIsoDate(p.received_date)}${p.by_name ? ` by ${p.by_name}` : ""}`
        }
        actions={actions}
      />
      <ErrorBox error={detail.error} id="purchase-error" />
      {detail.isPending && <Loading />}
      {d && p && (
        <div className="space-y-4">
          {p.status === "cancelled" && (
            <p className="rounded-lg bg-red-50 px-3 py-2 text-sm font-medium text-red-800" role="alert">
              Cancelled {formatDateTime(p.cancelled_at)}
              {p.cancel_reason ? `: ${p.cancel_reason}` : ""}
            </p>
          )}
          {posted && d.cancel_blocked && <p className="text-xs text-slate-600">Can't be cancelled: {d.cancel_blocked}.</p>}
          <TotalsCards d={d} />
          <Card padded={false}>
            <LinesTable d={d} />
          </Card>
          {d.returns.length > 0 && (
            <Card title="Sent back from this bill" padded={false}>
              <DebitNotesTable rows={d.returns} showSupplier={false} />
            </Card>
          )}
          {p.note && <p className="text-sm text-slate-700">Note: {p.note}</p>}
          {p.po_id && (
            <p className="text-sm text-slate-700">
              Against order{" "}
              <a href={`#/po/${p.po_id}`} className="font-medium text-brand-700 hover:underline">
                {p.po_no}
              </a>
            </p>
          )}
        </div>
      )}
      {d && dialog === "cancel" && <CancelDialog d={d} onClose={() => setDialog(null)} />}
      {p && <LabelDialog open={dialog === "labels"} rows={labelRows} title={`Labels for ${p.grn_no}`} onClose={() => setDialog(null)} />}
    </div>
  );
}
