import { useQuery } from "@tanstack/react-query";
import { Printer } from "lucide-react";
import { formatExpiry, formatIsoDate, formatMoney, formatQty, formatRate } from "../../lib/formats";
import { BackLink, Button, Card, DataTable, ErrorBox, Loading, PageHeader, useToast, type Column } from "../../lib/kit";
import type { PageProps } from "../../lib/pageProps";
import { useSession } from "../session";
import { preturnKey, purchaseReturnDetail, type PurchaseReturnDetail, type PurchaseReturnLine } from "./calls";
import { printDebitNote } from "./DebitNoteSheet";

const DEBIT_NOTE_LINE_COLUMNS: Column<PurchaseReturnLine>[] = [
  {
    head: "Item",
    cell: (l) => (
      <>
        <div className="font-medium text-slate-900">{l.name}</div>
        {l.purchase_id ? (
          <a href={`#/purchase/${l.purchase_id}`} className="text-xs text-brand-700 hover:underline">
            from its bill
          </a>
        ) : (
          <div className="text-xs text-slate-500">stock not bought on a bill here</div>
        )}
      </>
    ),
  },
  { head: "Batch", className: "font-mono text-xs", cell: (l) => l.batch_no },
  { head: "Exp", cell: (l) => formatExpiry(l.expiry) },
  { head: "Qty", right: true, className: "whitespace-nowrap", cell: (l) => formatQty(l.units, { pack_size: l.pack_size, pack_unit: "pack", loose_unit: "unit" }) },
  { head: "Rate", right: true, cell: (l) => formatMoney(l.rate) },
  { head: "GST", right: true, cell: (l) => formatRate(l.gst_bp) },
  { head: "Amount", right: true, cell: (l) => formatMoney(l.calc.total) },
];

function Lines({ d }: { d: PurchaseReturnDetail }) {
  return <DataTable id="preturn-lines" columns={DEBIT_NOTE_LINE_COLUMNS} rows={d.lines} rowKey={(l) => l.id} rowMarks={(l) => ({ "data-line": l.name })} keepFirst className="overflow-auto" />;
}

/** One debit note: what went back, its value off what is owed, and its print. */
export default function DebitNotePage({ id = "" }: PageProps) {
  const { api } = useSession();
  const toast = useToast();
  const detail = useQuery({ queryKey: preturnKey(id), queryFn: () => purchaseReturnDetail(api, id) });
  const d = detail.data;
  const r = d?.ret;
  const print = async () => {
    if (!d) return;
    if ((await printDebitNote(d)) === "failed") toast("Couldn't print the debit note", "error");
  };
  return (
    <div data-screen="preturn">
      <BackLink />
      <PageHeader
        title={r ? `Debit note ${r.dn_no}` : "Debit note"}
        subtitle={r && `${r.supplier_name} · ${formatIsoDate(r.return_date)}${r.by_name ? ` by ${r.by_name}` : ""}`}
        actions={
          d && (
            <Button id="preturn-print" variant="secondary" onClick={() => void print()}>
              <Printer className="size-4" aria-hidden /> Print
            </Button>
          )
        }
      />
      <ErrorBox error={detail.error} id="preturn-error" />
      {detail.isPending && <Loading />}
      {d && r && (
        <div className="space-y-4">
          <div className="grid gap-3 sm:grid-cols-3">
            <Card title="Credit from supplier">
              <p className="text-2xl font-semibold text-green-700" id="preturn-total">
                {formatMoney(r.totals.grand_total)}
              </p>
              <p className="mt-1 text-xs text-slate-600">
                Taxable {formatMoney(r.totals.taxable)} · GST {formatMoney(r.totals.cgst + r.totals.sgst + r.totals.igst)} — comes off what you owe
              </p>
            </Card>
            <Card title="Reason">
              <p className="text-sm text-slate-900">{r.reason}</p>
              {r.note && <p className="mt-1 text-xs text-slate-600">{r.note}</p>}
            </Card>
            <Card title="Supplier">
              <a href={`#/supplier/${r.supplier_id}`} className="font-medium text-brand-700 hover:underline">
                {r.supplier_name}
              </a>
              <p className="mt-1 text-xs text-slate-600">
                {[r.supplier_gstin ? `GSTIN ${r.supplier_gstin}` : "", r.supply === "inter" ? "IGST (other state)" : "CGST + SGST"].filter((x) => x).join(" · ")}
              </p>
            </Card>
          </div>
          <Card padded={false}>
            <Lines d={d} />
          </Card>
        </div>
      )}
    </div>
  );
}
