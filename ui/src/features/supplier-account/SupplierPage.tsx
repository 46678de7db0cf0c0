import { useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Printer } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { addDays, formatIsoDate, formatMoney, fyStart, todayIst } from "../../lib/formats";
import { BackLink, Button, Card, cx, ErrorBox, Loading, PageHeader, Segmented, StatementTable, Tabs, useToast } from "../../lib/kit";
import { navigate } from "../../lib/route";
import type { PageProps } from "../../lib/pageProps";
import { BillsTable, isOverdue, listPurchases, type PurchaseListRow, supplierBillsKey } from "../purchases";
import { useSession } from "../session";
import { contactLine, CorrectionDialog, creditText, getSupplier, LEDGER_KIND_LABEL, ledgerKey, PayDialog, payModeLabel, printVoucher, type Supplier, SupplierForm, supplierKey, supplierLedger, type SupplierStatement, supplierVoucher } from "../suppliers";
import { PoList } from "../purchase-orders";
import { SupplierReturns } from "../purchase-returns";

const PERIODS = [
  { value: "90d", label: "90 days" },
  { value: "fy", label: "This FY" },
  { value: "all", label: "All" },
] as const;
type Period = (typeof PERIODS)[number]["value"];

function ledgerFrom(period: Period, today: string): string {
  if (period === "90d") return addDays(today, -89);
  if (period === "fy") return fyStart(today);
  return "";
}

function overdueOf(rows: PurchaseListRow[], today: string) {
  const late = rows.filter((r) => isOverdue(r, today));
  return { count: late.length, due: late.reduce((sum, r) => sum + r.due, 0) };
}

function Cards({ supplier, bills, today }: { supplier: Supplier; bills: PurchaseListRow[] | undefined; today: string }) {
  const b = supplier.balance;
  const late = overdueOf(bills ?? [], today);
  return (
    <div className="grid gap-3 sm:grid-cols-3">
      <Card title="We owe">
        <p id="supplier-balance" className={cx("text-2xl font-semibold", b > 0 ? "text-amber-700" : b < 0 ? "text-green-700" : "text-slate-900")}>
          {b < 0 ? `${formatMoney(-b)} advance` : formatMoney(b)}
        </p>
        <p className="mt-1 text-xs text-slate-600">{creditText(supplier.credit_days)}</p>
      </Card>
      <Card title="Overdue">
        <p className={cx("text-2xl font-semibold", late.count > 0 ? "text-red-700" : "text-slate-900")}>{formatMoney(late.due)}</p>
        <p className="mt-1 text-xs text-slate-600">{late.count > 0 ? `${late.count} bill${late.count === 1 ? "" : "s"} past credit days` : "Nothing past due"}</p>
      </Card>
      <Card title="Last bill">
        <p className="text-sm text-slate-800">{supplier.last_purchase_at ? formatIsoDate(supplier.last_purchase_at) : "No bills yet"}</p>
        {supplier.notes && <p className="mt-1 text-xs text-slate-600">{supplier.notes}</p>}
      </Card>
    </div>
  );
}

function LedgerTable({ statement }: { statement: SupplierStatement }) {
  const { api } = useSession();
  const toast = useToast();
  const reprint = async (paymentId: string) => {
    try {
      await printVoucher(await supplierVoucher(api, paymentId));
    } catch (e) {
      toast(normalizeError(e).message || "The voucher didn't print", "error");
    }
  };
  return (
    <StatementTable
      id="supplier-ledger"
      closingId="supplier-closing"
      statement={statement}
      owesMoreLabel="Bill / owe more"
      rowMark="data-ledger-row"
      entry={(r) => (
        <>
          {LEDGER_KIND_LABEL[r.kind]}
          {r.mode && (
            <span className="text-slate-500">
              {" "}
              · {payModeLabel(r.mode)}
              {r.pay_ref ? ` ${r.pay_ref}` : ""}
            </span>
          )}
        </>
      )}
      reference={(r) =>
        r.kind === "return" && r.return_id ? (
          <a href={`#/preturn/${r.return_id}`} className="text-brand-700 hover:underline">
            {r.reference}
          </a>
        ) : r.purchase_id && r.kind !== "payment" ? (
          <a href={`#/purchase/${r.purchase_id}`} className="text-brand-700 hover:underline">
            {r.reference}
          </a>
        ) : r.payment_id ? (
          <button type="button" title="Print the voucher" className="inline-flex items-center gap-1 text-brand-700 hover:underline" onClick={() => void reprint(r.payment_id!)}>
            <Printer className="size-3.5" aria-hidden /> {r.reference}
          </button>
        ) : (
          r.reference || "—"
        )
      }
    />
  );
}

function LedgerTab({ supplierId, period }: { supplierId: string; period: Period }) {
  const { api } = useSession();
  const from = ledgerFrom(period, todayIst());
  const statement = useQuery({
    queryKey: ledgerKey(supplierId, from),
    queryFn: () => supplierLedger(api, supplierId, from),
    placeholderData: keepPreviousData,
  });
  return (
    <>
      <ErrorBox error={statement.error} id="supplier-ledger-error" />
      {statement.data ? <LedgerTable statement={statement.data} /> : statement.isPending && <Loading />}
    </>
  );
}

export default function SupplierPage({ id = "" }: PageProps) {
  const { api, can } = useSession();
  const today = todayIst();
  const [tab, setTab] = useState("bills");
  const [period, setPeriod] = useState<Period>("90d");
  const [dialog, setDialog] = useState<"edit" | "pay" | "correct" | null>(null);
  const [printVouchers, setPrintVouchers] = useState(true);
  const supplier = useQuery({ queryKey: supplierKey(id), queryFn: () => getSupplier(api, id) });
  const billsQuery = { from: "", q: "", supplier_id: id, limit: 200 };
  const bills = useQuery({
    queryKey: supplierBillsKey(id),
    queryFn: () => listPurchases(api, billsQuery),
    enabled: tab === "bills",
  });
  const s = supplier.data;
  const writes = can("purchases_write");

  const actions = s && (
    <>
      {writes && (
        <Button id="supplier-edit" variant="secondary" onClick={() => setDialog("edit")}>
          Edit
        </Button>
      )}
      {can("sales_cancel") && (
        <Button id="supplier-correct" variant="secondary" onClick={() => setDialog("correct")}>
          Correction
        </Button>
      )}
      {writes && (
        <Button variant="secondary" onClick={() => navigate(`preturn/new/${s.id}`)}>
          Return goods
        </Button>
      )}
      {writes && s.active && (
        <Button variant="secondary" onClick={() => navigate(`po/new/${s.id}`)}>
          New order
        </Button>
      )}
      {writes && s.active && (
        <Button id="supplier-purchase" variant="secondary" onClick={() => navigate(`purchase/new/${s.id}`)}>
          New purchase
        </Button>
      )}
      {writes && (
        <Button id="supplier-pay" onClick={() => setDialog("pay")}>
          Pay
        </Button>
      )}
    </>
  );

  return (
    <div data-screen="supplier">
      <BackLink />
      <PageHeader title={s?.name ?? "Supplier"} subtitle={s ? contactLine(s) : undefined} actions={actions} />
      <ErrorBox error={supplier.error} id="supplier-error" />
      {supplier.isPending && <Loading />}
      {s && (
        <div className="space-y-4">
          <Cards supplier={s} bills={bills.data?.rows} today={today} />
          <Card padded={false}>
            <div className="flex flex-wrap items-center justify-between gap-2 px-4 pt-2">
              <Tabs
                tabs={[
                  { id: "bills", label: "Bills" },
                  { id: "orders", label: "Orders" },
                  { id: "returns", label: "Returns" },
                  { id: "ledger", label: "Ledger" },
                ]}
                value={tab}
                onChange={setTab}
              />
              {tab === "ledger" && <Segmented id="supplier-ledger-period" label="Period" size="sm" value={period} onChange={setPeriod} options={PERIODS} />}
            </div>
            <div className="p-4">
              {tab === "bills" &&
                (bills.error ? <ErrorBox error={bills.error} /> : bills.data ? <BillsTable rows={bills.data.rows} today={today} showSupplier={false} /> : <Loading />)}
              {tab === "orders" && <PoList supplierId={s.id} />}
              {tab === "returns" && <SupplierReturns supplierId={s.id} />}
              {tab === "ledger" && <LedgerTab supplierId={s.id} period={period} />}
            </div>
          </Card>
        </div>
      )}
      {s && dialog === "edit" && <SupplierForm supplier={s} onClose={() => setDialog(null)} onSaved={() => setDialog(null)} />}
      {s && dialog === "pay" && <PayDialog supplier={s} print={printVouchers} onPrintChange={setPrintVouchers} onClose={() => setDialog(null)} />}
      {s && dialog === "correct" && <CorrectionDialog supplier={s} onClose={() => setDialog(null)} />}
    </div>
  );
}
