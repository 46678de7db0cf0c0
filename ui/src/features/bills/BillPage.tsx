import { useEffect, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { ArrowLeft, Ban, Printer, Undo2 } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { formatDateTime, formatExpiry, formatMoney, formatQty, scheduleBadge } from "../../lib/formats";
import { focusIfLost, focusWhenReady } from "../../lib/keys";
import { Badge, Button, Card, cx, DataTable, ErrorBox, Loading, PageHeader, useToast, type Column } from "../../lib/kit";
import { navigate, useRoute } from "../../lib/route";
import { usePageKeys } from "../../lib/keys";
import { PAYMENT_MODE_LABELS, type PaymentMode } from "../../lib/vocab";
import type { PageProps } from "../../lib/pageProps";
import { useSession } from "../session";
import type { SaleDetail } from "../../lib/sales";
import { RxPhotoStrip } from "../rx-photos";
import { leftOf, ReturnDialog } from "../returns";
import { BillReturns } from "./BillReturns";
import { CancelBillDialog } from "./CancelBillDialog";
import { doctorLine, printBill, saleDetail, saleKey } from "./calls";

type SaleLine = SaleDetail["lines"][number];

const modeLabel = (mode: string) => PAYMENT_MODE_LABELS[mode as PaymentMode] ?? mode;

/** Whether the user may take a return on the bill now: posted, with something left to come back. */
const returnable = (d: SaleDetail) => d.sale.status === "posted" && d.lines.some((l) => leftOf(l) > 0);

const LINE_COLUMNS: Column<SaleLine>[] = [
  {
    head: "Medicine",
    cell: (l) => (
      <>
        <div className="flex items-center gap-2 font-medium text-slate-900">
          {l.name} {scheduleBadge(l.schedule) && <Badge tone="violet">{scheduleBadge(l.schedule)}</Badge>}
        </div>
        <div className="text-xs text-slate-600">{l.manufacturer}</div>
      </>
    ),
  },
  {
    head: "Batch · Exp",
    className: "text-slate-800",
    cell: (l) => (
      <>
        {l.batch_no} · {formatExpiry(l.expiry)}
      </>
    ),
  },
  {
    head: "Qty",
    className: "text-slate-800",
    cell: (l) => (
      <>
        {formatQty(l.units, l)}
        {l.returned_units > 0 && <div className="text-xs text-amber-700">{formatQty(l.returned_units, l)} back</div>}
      </>
    ),
  },
  { head: "MRP", right: true, className: "text-slate-800", cell: (l) => formatMoney(l.mrp) },
  { head: "Disc", right: true, className: "text-slate-800", cell: (l) => (l.calc.discount ? formatMoney(l.calc.discount) : "—") },
  { head: "GST", right: true, className: "text-slate-800", cell: (l) => `${l.gst_bp / 100}%` },
  { head: "Amount", right: true, className: "text-slate-900", cell: (l) => formatMoney(l.calc.total) },
];

/** Under the lines: the discount, the GST included, the round-off and the total. */
function LinesFoot({ d }: { d: SaleDetail }) {
  const t = d.sale.totals;
  return (
    <>
      {t.discount !== 0 && (
        <tr>
          <td colSpan={6} className="px-3 py-1 text-right text-slate-700">Discount</td>
          <td className="px-3 py-1 text-right text-slate-800">−{formatMoney(t.discount)}</td>
        </tr>
      )}
      {d.sale.supply !== "no_tax" && (
        <tr>
          <td colSpan={6} className="px-3 py-1 text-right text-slate-700">GST included (taxable {formatMoney(t.taxable)})</td>
          <td className="px-3 py-1 text-right text-slate-800">{formatMoney(t.cgst + t.sgst + t.igst)}</td>
        </tr>
      )}
      {t.round_off !== 0 && (
        <tr>
          <td colSpan={6} className="px-3 py-1 text-right text-slate-700">Round off</td>
          <td className="px-3 py-1 text-right text-slate-800">{formatMoney(t.round_off)}</td>
        </tr>
      )}
      <tr>
        <td colSpan={6} className="px-3 py-2 text-right font-semibold text-slate-900">Total</td>
        <td className="px-3 py-2 text-right font-semibold text-slate-900" id="bill-total">{formatMoney(t.grand_total)}</td>
      </tr>
    </>
  );
}

/** One saved bill: who it was for, what was sold from which batch, how it was paid. */
export default function BillPage({ id }: PageProps) {
  const { api, can } = useSession();
  const toast = useToast();
  const route = useRoute();
  const [printing, setPrinting] = useState(false);
  const [dialog, setDialog] = useState<"cancel" | "return" | null>(null);
  const query = useQuery({ queryKey: saleKey(id ?? ""), queryFn: () => saleDetail(api, id!), enabled: !!id });
  const d = query.data;
  const canReturn = !!d && can("sales_return") && returnable(d);
  const canCancel = !!d && can("sales_cancel") && d.sale.status === "posted";

  // bill/{id}/return: the return dialog opens once, as soon as the bill can take one.
  const askedReturn = route[2] === "return";
  const autoOpened = useRef(false);
  useEffect(() => {
    if (!askedReturn || autoOpened.current || !canReturn) return;
    autoOpened.current = true;
    setDialog("return");
  }, [askedReturn, canReturn]);
  const latest = useRef({ canReturn, dialog });
  latest.current = { canReturn, dialog };
  usePageKeys((e) => {
    if (e.key !== "F8") return;
    e.preventDefault();
    if (latest.current.canReturn && !latest.current.dialog) setDialog("return");
  });

  const print = async () => {
    setPrinting(true);
    try {
      await printBill(api, id!);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setPrinting(false);
      // Busy, the button could not hold the focus; it takes it back for the next key.
      focusWhenReady(document.getElementById("bill-print"));
    }
  };
  // A dialog hands the focus back to what opened it; when that went with the change it made (a
  // cancelled bill has no Cancel button) or the route opened it, the page's next action takes it.
  const closeDialog = () => {
    setDialog(null);
    focusIfLost(() => document.getElementById("bill-return") ?? document.getElementById("bill-print"));
  };
  const askCancel = () => {
    if (d?.cancel_blocked) toast(d.cancel_blocked, "warning");
    else setDialog("cancel");
  };
  const p = d?.sale.party;
  const returned = (d?.returns ?? []).reduce((s, r) => s + r.totals.total, 0);
  return (
    <div data-screen="bill" className="flex flex-col gap-3">
      <div>
        <Button variant="ghost" size="sm" aria-label="Back" onClick={() => window.history.back()}>
          <ArrowLeft className="size-4" aria-hidden /> Back
        </Button>
      </div>
      <PageHeader
        title={d ? `${d.title} ${d.sale.bill_no}` : "Bill"}
        subtitle={d ? `${formatDateTime(d.sale.created_at)}${d.sale.by_name ? ` · billed by ${d.sale.by_name}` : ""}` : undefined}
        actions={
          d && (
            <>
              {canCancel && (
                <Button
                  variant="secondary"
                  id="bill-cancel"
                  aria-disabled={d.cancel_blocked ? true : undefined}
                  className={cx(d.cancel_blocked && "opacity-50")}
                  onClick={askCancel}
                >
                  <Ban className="size-4" aria-hidden /> Cancel bill
                </Button>
              )}
              {canReturn && (
                <Button variant="secondary" id="bill-return" onClick={() => setDialog("return")}>
                  <Undo2 className="size-4" aria-hidden /> Return <kbd className="text-[11px]">F8</kbd>
                </Button>
              )}
              <Button variant="secondary" id="bill-print" busy={printing} onClick={() => void print()}>
                <Printer className="size-4" aria-hidden /> Print
              </Button>
            </>
          )
        }
      />
      {query.error && <ErrorBox error={normalizeError(query.error)} />}
      {!d ? (
        !query.error && <Loading />
      ) : (
        <>
          {d.sale.status === "cancelled" && (
            <div role="alert" className="rounded-lg border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-800">
              Cancelled{d.sale.cancel_reason ? `: ${d.sale.cancel_reason}` : ""}
            </div>
          )}
          <div className="grid gap-3 md:grid-cols-3">
            <Card title="Customer">
              <div className="text-sm" id="bill-customer">
                {p!.customer_id && can("customers_read") ? (
                  <button type="button" className="font-medium text-brand-700 hover:underline" onClick={() => navigate(`customer/${p!.customer_id}`)}>
                    {p!.customer_name}
                  </button>
                ) : (
                  <div className="font-medium text-slate-900">{p!.customer_name || "Walk-in customer"}</div>
                )}
                <div className="text-slate-700">{[p!.customer_phone, p!.customer_gstin && `GSTIN ${p!.customer_gstin}`].filter(Boolean).join(" · ")}</div>
                <div className="text-slate-700">{p!.customer_address}</div>
                {d.customer_balance !== null && d.customer_balance !== 0 && <div className="text-amber-700">Khata balance now {formatMoney(d.customer_balance)}</div>}
              </div>
            </Card>
            <Card title="Prescription">
              <div className="text-sm" id="bill-prescription">
                {p!.prescriber_name ? (
                  <div className="text-slate-900">
                    {doctorLine(p!.prescriber_name)}
                    {p!.prescriber_reg ? ` · Reg ${p!.prescriber_reg}` : ""}
                  </div>
                ) : (
                  <div className="text-slate-600">No doctor</div>
                )}
                {p!.patient_name && <div className="text-slate-800">Patient: {p!.patient_name}</div>}
                {p!.patient_address && <div className="text-slate-700">{p!.patient_address}</div>}
                {d.sale.schedule_reason && <div className="text-amber-700">Sold without full details: {d.sale.schedule_reason}</div>}
                <RxPhotoStrip requestId={d.request_id} saved />
              </div>
            </Card>
            <Card title="Payment">
              <div className="text-sm" id="bill-payments">
                {d.payments.map((pay, i) => (
                  <div key={i} className="flex justify-between text-slate-800">
                    <span>
                      {modeLabel(pay.mode)}
                      {pay.reference ? ` · ${pay.reference}` : ""}
                    </span>
                    <span>{formatMoney(pay.amount)}</span>
                  </div>
                ))}
                <div className="mt-1 flex justify-between border-t border-slate-200 pt-1 font-medium text-slate-900">
                  <span>Total</span>
                  <span>{formatMoney(d.sale.totals.grand_total)}</span>
                </div>
                {returned > 0 && (
                  <div className="flex justify-between text-amber-700">
                    <span>Returned</span>
                    <span>−{formatMoney(returned)}</span>
                  </div>
                )}
                {d.sale.pharmacist_name && (
                  <div className="mt-1 text-xs text-slate-600">
                    Pharmacist {d.sale.pharmacist_name}
                    {d.sale.pharmacist_reg ? ` (${d.sale.pharmacist_reg})` : ""}
                  </div>
                )}
              </div>
            </Card>
          </div>
          <DataTable
            id="bill-lines"
            columns={LINE_COLUMNS}
            rows={d.lines}
            rowKey={(_, i) => i}
            rowMarks={(l) => ({ "data-bill-line": l.name })}
            foot={<LinesFoot d={d} />}
            footClassName="text-sm"
            className="overflow-auto rounded-xl border border-slate-200 bg-white"
          />
          {d.returns.length > 0 && <BillReturns returns={d.returns} />}
          {dialog === "cancel" && <CancelBillDialog bill={d} onClose={closeDialog} />}
          <ReturnDialog bill={d} open={dialog === "return"} onClose={closeDialog} />
        </>
      )}
    </div>
  );
}
