import { useState } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Printer } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { formatDateTime, formatMoney, todayIst } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Button, Card, ErrorBox, Loading, PageHeader, Segmented, StatementTable, Tabs, cx, useToast } from "../../lib/kit";
import type { PageProps } from "../../lib/pageProps";
import { PAYMENT_MODE_LABELS } from "../../lib/vocab";
import { useSession } from "../session";
import { type Customer, customerKey, getCustomer, KHATA_BOARD_KEY, khataReminder, khataStatement, type KhataStatement, statementKey } from "./calls";
import { CustomerBills } from "./CustomerBills";
import { CustomerDialog } from "./CustomerDialog";
import { printStatement } from "./khataPrints";
import { CollectDialog, CorrectionDialog } from "./dialogs";
import { KHATA_KIND_LABEL, canRemind, periodFrom, relativeDay, type Period } from "./format";

const PERIODS = [
  { value: "30", label: "30 days" },
  { value: "90", label: "90 days" },
  { value: "fy", label: "This FY" },
  { value: "all", label: "All" },
] as const;

function contactLine(c: Customer): string {
  const parts = [c.phone, c.address, c.gstin ? `GSTIN ${c.gstin}` : ""].filter((p) => p !== "");
  return parts.length > 0 ? parts.join(" · ") : "No contact details";
}

function BalanceCards({ customer }: { customer: Customer }) {
  const b = customer.balance;
  return (
    <div className="grid gap-3 sm:grid-cols-3">
      <Card title="Khata balance">
        <p id="customer-balance" className={cx("text-2xl font-semibold", b > 0 ? "text-amber-700" : b < 0 ? "text-green-700" : "text-slate-900")}>
          {b < 0 ? `${formatMoney(-b)} advance` : formatMoney(b)}
        </p>
        <p className="mt-1 text-xs text-slate-600">{customer.credit_limit > 0 ? `Limit ${formatMoney(customer.credit_limit)}` : "No khata limit"}</p>
      </Card>
      <Card title="Last bill">
        <p className="text-sm text-slate-800">{customer.last_bill_at ? formatDateTime(customer.last_bill_at) : "No bills yet"}</p>
      </Card>
      <Card title="Last reminder">
        <p id="customer-last-reminder" className="text-sm text-slate-800">
          {customer.last_reminded_at
            ? `${formatDateTime(customer.last_reminded_at)} (${relativeDay(customer.last_reminded_at)})`
            : "Never reminded"}
        </p>
        {customer.notes && <p className="mt-1 text-xs text-slate-600">{customer.notes}</p>}
      </Card>
    </div>
  );
}

function StatementOfKhata({ statement }: { statement: KhataStatement }) {
  return (
    <StatementTable
      id="khata-statement"
      closingId="khata-closing"
      statement={statement}
      owesMoreLabel="They owe more"
      rowMark="data-khata-row"
      entry={(r) => `${KHATA_KIND_LABEL[r.kind]}${r.mode ? ` · ${PAYMENT_MODE_LABELS[r.mode]}` : ""}`}
      reference={(r) =>
        r.sale_id ? (
          <a href={`#/bill/${r.sale_id}`} className="text-brand-700 hover:underline">
            {r.reference || "Bill"}
          </a>
        ) : (
          r.reference || "—"
        )
      }
    />
  );
}

function KhataTab({ customerId }: { customerId: string }) {
  const { api } = useSession();
  const [period, setPeriod] = useState<Period>("90");
  const from = periodFrom(period, todayIst());
  const statement = useQuery({
    queryKey: statementKey(customerId, from),
    queryFn: () => khataStatement(api, customerId, from),
    placeholderData: keepPreviousData,
  });
  const toast = useToast();
  const [printing, setPrinting] = useState(false);
  const print = async () => {
    setPrinting(true);
    try {
      await printStatement(api, customerId, from);
    } catch (err) {
      toast(normalizeError(err).message, "error");
    } finally {
      setPrinting(false);
    }
  };
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <Segmented id="khata-period" label="Period" size="sm" value={period} onChange={setPeriod} options={PERIODS} />
        <Button id="khata-print" variant="secondary" size="sm" busy={printing} onClick={() => void print()}>
          <Printer className="size-4" aria-hidden /> Statement
        </Button>
      </div>
      <ErrorBox error={statement.error} id="khata-error" />
      {statement.data ? <StatementOfKhata statement={statement.data} /> : statement.isPending && <Loading />}
    </div>
  );
}

export default function CustomerPage({ id = "" }: PageProps) {
  const { api, can } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [dialog, setDialog] = useState<"edit" | "collect" | "correct" | null>(null);
  const [tab, setTab] = useState("khata");
  const [reminding, setReminding] = useState(false);
  const customer = useQuery({ queryKey: customerKey(id), queryFn: () => getCustomer(api, id) });
  const c = customer.data;

  const remind = async () => {
    if (!c) return;
    setReminding(true);
    try {
      await khataReminder(api, c.id);
      toast("WhatsApp opened with the reminder — press send there", "info");
    } catch (err) {
      toast(normalizeError(err).message, "error");
    } finally {
      setReminding(false);
      void client.invalidateQueries({ queryKey: customerKey(id) });
      void client.invalidateQueries({ queryKey: KHATA_BOARD_KEY });
    }
  };

  const actions = c && (
    <>
      {can("customers_write") && (
        <Button id="customer-edit" variant="secondary" onClick={() => setDialog("edit")}>
          Edit
        </Button>
      )}
      {can("sales_cancel") && (
        <Button id="customer-correct" variant="secondary" onClick={() => setDialog("correct")}>
          Correction
        </Button>
      )}
      {can("customers_write") && canRemind(c) && (
        <Button id="customer-remind" variant="secondary" busy={reminding} onClick={remind}>
          Remind on WhatsApp
        </Button>
      )}
      {can("sales_write") && c.balance > 0 && (
        <Button id="customer-collect" onClick={() => setDialog("collect")}>
          Collect
        </Button>
      )}
    </>
  );

  return (
    <div data-screen="customer">
      <button
        type="button"
        onClick={() => navigate("customers")}
        className="mb-2 inline-flex items-center gap-1 text-sm font-medium text-brand-700 hover:underline"
      >
        <ArrowLeft className="size-4" aria-hidden /> Customers
      </button>
      <PageHeader title={c?.name ?? "Customer"} subtitle={c ? contactLine(c) : undefined} actions={actions} />
      <ErrorBox error={customer.error} id="customer-error" />
      {customer.isPending && <Loading />}
      {c && (
        <div className="space-y-4">
          <BalanceCards customer={c} />
          <Card padded={false}>
            <div className="px-4 pt-2">
              <Tabs
                tabs={[
                  { id: "khata", label: "Khata" },
                  { id: "bills", label: "Bills", show: can("sales_write") || can("reports_finance") },
                ]}
                value={tab}
                onChange={setTab}
              />
            </div>
            <div className="p-4">
              {tab === "khata" && <KhataTab customerId={c.id} />}
              {tab === "bills" && <CustomerBills customerId={c.id} />}
            </div>
          </Card>
        </div>
      )}
      {c && dialog === "edit" && <CustomerDialog customer={c} onClose={() => setDialog(null)} />}
      {c && dialog === "collect" && <CollectDialog customer={c} onClose={() => setDialog(null)} />}
      {c && dialog === "correct" && <CorrectionDialog customer={c} onClose={() => setDialog(null)} />}
    </div>
  );
}
