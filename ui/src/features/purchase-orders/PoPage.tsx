import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { formatDateTime, formatIsoDate, formatMoney, todayIst } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { BackLink, Button, Card, DataTable, Dialog, ErrorBox, Loading, PageHeader, ReasonChips, TextInput, useAttempt, useToast, type Column } from "../../lib/kit";
import type { PageProps } from "../../lib/pageProps";
import { BillsTable } from "../purchases";
import { useSession } from "../session";
import { closePo, poBills, poBillsKey, poDetail, type PoDetail, poKey, POS_KEY, sendPo } from "./calls";
import { PoStatusBadge } from "./PoList";
import { isLive } from "./poForm";
import { printPurchaseOrder } from "./PoSheet";

type PoLine = PoDetail["lines"][number];

const PO_LINE_COLUMNS: Column<PoLine>[] = [
  {
    head: "Item",
    cell: (l) => (
      <>
        <div className="font-medium text-slate-900">{l.name}</div>
        {l.pack_label && <div className="text-xs text-slate-500">{l.pack_label}</div>}
      </>
    ),
  },
  { head: "Ordered", right: true, cell: (l) => l.qty },
  { head: "Came", right: true, cell: (l) => (l.received > 0 ? l.received : "—") },
  {
    head: "Still to come",
    right: true,
    mark: "data-due",
    cell: (l) => (l.qty > l.received ? <span className="font-medium text-amber-700">{l.qty - l.received}</span> : <span className="font-medium text-green-700">✓</span>),
  },
  { head: "Expected rate", right: true, cell: (l) => (l.rate > 0 ? formatMoney(l.rate) : "—") },
];

function LinesTable({ d }: { d: PoDetail }) {
  return (
    <>
      <DataTable id="po-lines" columns={PO_LINE_COLUMNS} rows={d.lines} rowKey={(l) => l.id} rowMarks={(l) => ({ "data-line": l.name })} keepFirst className="overflow-auto" />
      {d.po.est_total > 0 && <p className="border-t border-slate-100 px-3 py-2 text-right text-sm text-slate-700">Estimate before GST {formatMoney(d.po.est_total)}</p>}
    </>
  );
}

function CloseDialog({ d, cancel, onClose }: { d: PoDetail; cancel: boolean; onClose: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [reason, setReason] = useState("");
  const { busy, error, attempt } = useAttempt();
  const po = d.po;
  const save = async () => {
    if (reason.trim() === "") return;
    const done = await attempt(() => closePo(api, po.id, po.version, cancel, reason));
    if (!done) return;
    toast(cancel ? `Cancelled ${po.po_no}` : `Closed ${po.po_no} — no longer waiting`, "success");
    onClose();
    for (const key of [POS_KEY, poKey(po.id)]) void client.invalidateQueries({ queryKey: key });
  };
  return (
    <Dialog
      open
      id="po-close-dialog"
      title={cancel ? `Cancel order ${po.po_no}` : `Stop waiting on ${po.po_no}`}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Keep it
          </Button>
          <Button id="po-close-save" variant="danger" busy={busy} disabled={reason.trim() === ""} onClick={() => void save()}>
            {cancel ? "Cancel order" : "Close order"}
          </Button>
        </>
      }
    >
      <div className="space-y-4">
        <p className="text-sm text-slate-700">
          {cancel ? "Nothing came in on this order. It stays in the list as cancelled." : "Some goods came. What is still missing won't be waited for any more."}
        </p>
        <div className="flex flex-col gap-1.5">
          <label htmlFor="po-close-reason" className="text-xs font-semibold tracking-wide text-slate-600 uppercase">
            Reason
          </label>
          <ReasonChips list="poClose" value={reason} onPick={setReason} />
          <TextInput id="po-close-reason" maxLength={200} value={reason} onChange={(e) => setReason(e.target.value)} />
        </div>
        <ErrorBox error={error} id="po-close-error" />
      </div>
    </Dialog>
  );
}

export default function PoPage({ id = "" }: PageProps) {
  const { api, can } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [closing, setClosing] = useState(false);
  const [sending, setSending] = useState(false);
  const detail = useQuery({ queryKey: poKey(id), queryFn: () => poDetail(api, id) });
  const bills = useQuery({ queryKey: poBillsKey(id), queryFn: () => poBills(api, id) });
  const d = detail.data;
  const po = d?.po;
  const writes = can("purchases_write");

  const refresh = () => {
    for (const key of [POS_KEY, poKey(id)]) void client.invalidateQueries({ queryKey: key });
  };
  const send = async (whatsapp: boolean) => {
    if (!d || sending) return;
    setSending(true);
    try {
      // Only a sheet that reached the printer counts as sent.
      if (!whatsapp && (await printPurchaseOrder(d)) !== "printed") return;
      await sendPo(api, d.po.id, whatsapp);
      if (whatsapp) toast("WhatsApp opened with the order — press send there", "info");
      refresh();
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setSending(false);
    }
  };

  const live = po ? isLive(po.status) : false;
  const actions = d && po && writes && (
    <>
      {d.editable && (
        <Button id="po-edit" variant="secondary" onClick={() => navigate(`po/${po.id}/edit`)}>
          Edit
        </Button>
      )}
      {live && (
        <Button id="po-close" variant="secondary" onClick={() => setClosing(true)}>
          {po.bills > 0 ? "Stop waiting" : "Cancel order"}
        </Button>
      )}
      {po.status !== "cancelled" && (
        <Button id="po-print" variant="secondary" busy={sending} onClick={() => void send(false)}>
          Print
        </Button>
      )}
      {po.status !== "cancelled" && d.supplier.phone.length >= 10 && (
        <Button id="po-whatsapp" variant="secondary" busy={sending} onClick={() => void send(true)}>
          WhatsApp
        </Button>
      )}
      {live && (
        <Button id="po-receive" onClick={() => navigate(`purchase/receive/${po.id}`)}>
          Enter the bill
        </Button>
      )}
    </>
  );

  return (
    <div data-screen="po">
      <BackLink />
      <PageHeader
        title={po ? `Order ${po.po_no}` : "Purchase order"}
        subtitle={
          po &&
          `${po.supplier_name} · ${formatIsoDate(po.order_date)}${po.by_name ? ` by ${po.by_name}` : ""}${po.sent_at ? ` · sent ${formatDateTime(po.sent_at)}` : " · not sent yet"}`
        }
        actions={actions}
      />
      <ErrorBox error={detail.error} id="po-error" />
      {detail.isPending && <Loading />}
      {d && po && (
        <div className="space-y-4">
          <div className="flex flex-wrap items-center gap-3 text-sm text-slate-700" id="po-status">
            <PoStatusBadge status={po.status} />
            {po.closed_reason && <span>{po.closed_reason}</span>}
            {po.note && <span>Note: {po.note}</span>}
          </div>
          <Card padded={false}>
            <LinesTable d={d} />
          </Card>
          <Card title="Bills against this order" padded={false}>
            {bills.error ? <ErrorBox error={bills.error} /> : bills.data ? <BillsTable rows={bills.data.rows} today={todayIst()} showSupplier={false} /> : <Loading />}
          </Card>
        </div>
      )}
      {d && closing && <CloseDialog d={d} cancel={d.po.bills === 0} onClose={() => setClosing(false)} />}
    </div>
  );
}
