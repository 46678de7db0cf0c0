import type { ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import {
  ArrowRight,
  Banknote,
  CalendarClock,
  CircleCheck,
  Circle,
  Contact,
  CreditCard,
  HardDrive,
  NotebookPen,
  PackageX,
  Pill,
  ReceiptText,
  TriangleAlert,
  Truck,
  Users,
  type LucideIcon,
} from "lucide-react";
import { formatDateTime, formatMoney } from "../../lib/formats";
import { PageHeader, cx } from "../../lib/kit";
import { BACKUP_KEY, backupStatus } from "../backup";
import { SALES_TODAY_KEY, salesToday } from "../bills";
import { BILLING_MISSING_KEY, billingMissing } from "../counter";
import { STOCK_SUMMARY_KEY, stockSummary } from "../inventory";
import { useSession } from "../session";
import { listUsers, USERS_KEY } from "../staff";
import { DUES_TOTAL_KEY, listCustomers } from "../customers";
import { readySteps, greeting, withS, type Step } from "./today";
import { listSuppliers, suppliersKey } from "../suppliers";

const OWED_QUERY = { q: "", dues_only: true, include_inactive: false, limit: 1 };

function Checklist({ steps }: { steps: Step[] }) {
  const done = steps.filter((s) => s.done).length;
  if (steps.length === 0 || done === steps.length) return null;
  return (
    <section className="rounded-2xl border border-slate-200 bg-white p-5 shadow-sm" id="today-checklist">
      <div className="flex items-baseline justify-between gap-3">
        <h2 className="text-base font-semibold text-slate-900">Get the shop ready</h2>
        <span className="text-sm text-slate-600">
          {done} of {steps.length} done
        </span>
      </div>
      <div
        role="progressbar"
        aria-label="Setup progress"
        aria-valuemin={0}
        aria-valuemax={steps.length}
        aria-valuenow={done}
        className="mt-2 h-1.5 overflow-hidden rounded-full bg-slate-100"
      >
        <div className="h-full rounded-full bg-brand-600" style={{ width: `${(done / steps.length) * 100}%` }} />
      </div>
      <ul className="mt-3 space-y-1.5">
        {steps.map((s) => (
          <li key={s.id}>
            <a
              href={s.href}
              data-step={s.id}
              data-done={s.done ? "" : undefined}
              // The checklist is the page's first action: its first step takes the focus on arrival.
              data-card=""
              className={cx(
                "group flex items-start gap-3 rounded-lg px-3 py-2 outline-none focus-visible:ring-2 focus-visible:ring-brand-500",
                s.done ? "bg-green-50" : "hover:bg-slate-50",
              )}
            >
              {s.done ? (
                <CircleCheck className="mt-0.5 size-5 shrink-0 text-green-700" aria-label="Done" />
              ) : (
                <Circle className="mt-0.5 size-5 shrink-0 text-slate-400" aria-label="To do" />
              )}
              <span className="min-w-0 flex-1">
                <span className="block text-sm font-medium text-slate-900">{s.title}</span>
                {s.detail && <span className="block text-xs text-slate-600">{s.detail}</span>}
              </span>
              {!s.done && <ArrowRight className="mt-0.5 size-4 shrink-0 text-slate-400 transition-transform group-hover:translate-x-0.5" aria-hidden />}
            </a>
          </li>
        ))}
      </ul>
    </section>
  );
}

function FigureCard({ id, icon: Icon, label, value, href, warn, danger }: {
  id: string;
  icon: LucideIcon;
  label: string;
  value: ReactNode;
  href: string;
  warn?: boolean;
  danger?: boolean;
}) {
  const tint = warn ? (danger ? "bg-red-100 text-red-700" : "bg-amber-100 text-amber-700") : "bg-brand-50 text-brand-700";
  return (
    <a
      href={href}
      data-figure={id}
      data-card=""
      className="flex items-center gap-3 rounded-xl border border-slate-200 bg-white p-3 shadow-sm outline-none hover:border-brand-300 focus-visible:ring-2 focus-visible:ring-brand-500"
    >
      <span className={cx("grid size-10 shrink-0 place-items-center rounded-lg", tint)}>
        <Icon className="size-5" aria-hidden />
      </span>
      <span className="min-w-0">
        <span className="block text-xs leading-tight text-slate-600">{label}</span>
        <span className="block truncate text-lg font-semibold text-slate-900" data-value="">
          {value}
        </span>
      </span>
    </a>
  );
}

const ROW = "grid gap-3 sm:grid-cols-2 lg:grid-cols-4";

/** The home page: the greeting, what the shop still needs before billing, and the day's figures. */
export default function TodayPage() {
  const { api, can, session } = useSession();
  const sells = can("sales_write") || can("reports_finance");
  const buys = can("purchases_write") || can("cost_view");
  const missing = useQuery({ queryKey: BILLING_MISSING_KEY, queryFn: () => billingMissing(api) });
  const backup = useQuery({ queryKey: BACKUP_KEY, queryFn: () => backupStatus(api), enabled: can("backup_manage") });
  const users = useQuery({ queryKey: USERS_KEY, queryFn: () => listUsers(api), enabled: can("users_manage") });
  const stock = useQuery({ queryKey: STOCK_SUMMARY_KEY, queryFn: () => stockSummary(api) });
  const sales = useQuery({ queryKey: SALES_TODAY_KEY, queryFn: () => salesToday(api), enabled: sells });
  const dues = useQuery({
    queryKey: DUES_TOTAL_KEY,
    queryFn: () => listCustomers(api, { q: "", dues_only: true, limit: 1 }),
    enabled: can("customers_read"),
  });
  const owed = useQuery({
    queryKey: suppliersKey(OWED_QUERY),
    queryFn: () => listSuppliers(api, OWED_QUERY),
    enabled: buys,
  });

  const steps = readySteps(can, {
    missing: missing.data,
    medicines: stock.data?.medicines,
    accounts: users.data?.length,
    lastPendriveAt: backup.data?.last_pendrive_at,
  });
  const s = sales.data;
  const st = stock.data;

  return (
    <div data-screen="today" className="space-y-5">
      <PageHeader title={greeting(new Date().getHours(), session.user.display_name)} subtitle={session.shop_name} />
      <Checklist steps={steps} />
      {s && (
        <div className={ROW} id="today-money">
          <FigureCard id="sales" icon={ReceiptText} label={`Sales today · ${s.bills} ${withS(s.bills, "bill")}`} value={formatMoney(s.total)} href="#/bills" />
          <FigureCard
            id="cash"
            icon={Banknote}
            label={s.paid_out_cash !== 0 ? `Cash in drawer · ${formatMoney(s.paid_out_cash)} paid out` : "Cash in drawer"}
            value={formatMoney(s.cash_net)}
            href="#/bills"
          />
          <FigureCard id="upi-card" icon={CreditCard} label="UPI + card" value={formatMoney(s.upi + s.card)} href="#/bills" />
          <FigureCard id="credit" icon={NotebookPen} label="Given on khata" value={formatMoney(s.credit)} href="#/bills" warn={s.credit > 0} />
          {can("customers_read") && (
            <FigureCard
              id="khata-due"
              icon={Contact}
              label={dues.data && dues.data.with_dues > 0 ? `Khata due · ${dues.data.with_dues} ${withS(dues.data.with_dues, "customer")}` : "Khata due"}
              value={formatMoney(dues.data?.total_due ?? 0)}
              href="#/customers"
              warn={(dues.data?.total_due ?? 0) > 0}
            />
          )}
          {owed.data && (
            <FigureCard
              id="suppliers-due"
              icon={Truck}
              label={owed.data.with_dues > 0 ? `Owed to suppliers · ${owed.data.with_dues}` : "Owed to suppliers"}
              value={formatMoney(owed.data.total_due)}
              href="#/suppliers"
            />
          )}
        </div>
      )}
      {st && st.medicines > 0 && (
        <div className={ROW} id="today-stock">
          <FigureCard id="in-stock" icon={Pill} label="Medicines in stock" value={st.medicines - st.out} href="#/inventory" />
          <FigureCard id="low" icon={PackageX} label="Low or out of stock" value={st.low} href="#/inventory/low" warn={st.low > 0} />
          <FigureCard id="expiring" icon={CalendarClock} label="Expiring in 90 days" value={st.expiring} href="#/inventory/expiring" warn={st.expiring > 0} />
          <FigureCard id="expired" icon={TriangleAlert} label="Expired on the shelf" value={st.expired} href="#/inventory/expired" warn={st.expired > 0} danger />
        </div>
      )}
      {(can("backup_manage") || can("users_manage")) && (
        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3" id="today-housekeeping">
          {can("backup_manage") && (
            <FigureCard
              id="backup"
              icon={HardDrive}
              label="Last backup"
              value={backup.data?.last_backup_at ? formatDateTime(backup.data.last_backup_at) : "Not yet"}
              href="#/settings/backup"
            />
          )}
          {can("users_manage") && <FigureCard id="staff" icon={Users} label="Staff accounts" value={users.data ? users.data.length : "—"} href="#/users" />}
        </div>
      )}
    </div>
  );
}
