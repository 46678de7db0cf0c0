import type { ReactNode } from "react";
import { ArrowLeft, CircleAlert, LoaderCircle, type LucideIcon } from "lucide-react";
import { cx } from "./cx";

export function Card({ title, actions, padded = true, className, children }: {
  title?: ReactNode;
  actions?: ReactNode;
  padded?: boolean;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <section className={cx("rounded-xl border border-brand-500/10 bg-white shadow-sm", className)}>
      {(title || actions) && (
        <header className="flex flex-wrap items-center justify-between gap-x-3 gap-y-2 border-b border-slate-100 px-4 py-3">
          <h2 className="text-sm font-semibold text-slate-900">{title}</h2>
          {actions && <div className="flex items-center gap-2">{actions}</div>}
        </header>
      )}
      <div className={padded ? "p-4" : undefined}>{children}</div>
    </section>
  );
}

export function SectionCard({ title, description, icon: Icon, actions, danger, padded = true, children }: {
  title: ReactNode;
  description?: ReactNode;
  icon?: LucideIcon;
  actions?: ReactNode;
  danger?: boolean;
  padded?: boolean;
  children?: ReactNode;
}) {
  return (
    <section className={cx("rounded-2xl border bg-white shadow-sm", danger ? "border-red-200" : "border-slate-200")}>
      <header className={cx("flex items-start gap-3 rounded-t-2xl border-b px-5 py-4", danger ? "border-red-200 bg-red-50" : "border-slate-100")}>
        {Icon && (
          <span className={cx("grid size-9 shrink-0 place-items-center rounded-lg", danger ? "bg-red-100 text-red-600" : "bg-brand-50 text-brand-700")}>
            <Icon className="size-5" aria-hidden />
          </span>
        )}
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-semibold text-slate-900">{title}</h2>
          {description && <p className="mt-0.5 text-sm text-slate-500">{description}</p>}
        </div>
        {actions && <div className="flex items-center gap-2">{actions}</div>}
      </header>
      <div className={padded ? "divide-y divide-slate-100 px-5" : "overflow-hidden rounded-b-2xl"}>{children}</div>
    </section>
  );
}

/** One row of a settings section; a refusal about its value shows under the control. */
export function SettingRow({ label, hint, controlId, error, children }: {
  label: ReactNode;
  hint?: ReactNode;
  controlId?: string;
  error?: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className="flex scroll-my-24 flex-col gap-2 py-4 md:flex-row md:items-start md:gap-6" data-setting-row>
      <div className="md:w-60 md:max-w-[15rem] md:shrink-0">
        <label htmlFor={controlId} className="text-sm font-medium text-slate-800">
          {label}
        </label>
        {hint && <p className="mt-0.5 text-xs text-slate-500">{hint}</p>}
      </div>
      <div className="min-w-0 flex-1">
        {children}
        {error && (
          <p className="mt-1.5 flex items-start gap-1.5 text-xs text-red-600" role="alert" data-field-error>
            <CircleAlert className="mt-px size-3.5 shrink-0" aria-hidden />
            {error}
          </p>
        )}
      </div>
    </div>
  );
}

/** Above a detail page's header: back to where the page was opened from. */
export function BackLink() {
  return (
    <button type="button" onClick={() => history.back()} className="mb-2 inline-flex items-center gap-1 text-sm font-medium text-brand-700 hover:underline">
      <ArrowLeft className="size-4" aria-hidden /> Back
    </button>
  );
}

export function PageHeader({ title, subtitle, actions }: { title: ReactNode; subtitle?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="mb-5 flex flex-wrap items-start justify-between gap-3">
      <div>
        <h1 className="text-2xl font-semibold text-ink-900">{title}</h1>
        {subtitle && <p className="mt-1 text-sm text-slate-600">{subtitle}</p>}
      </div>
      {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </div>
  );
}

export function Loading({ label = "Loading" }: { label?: string }) {
  return (
    <div role="status" className="flex items-center justify-center gap-2 py-10 text-sm text-slate-600">
      <LoaderCircle className="size-4 animate-spin" aria-hidden /> {label}…
    </div>
  );
}

export function EmptyState({ title, text }: { title: ReactNode; text?: ReactNode }) {
  return (
    <div className="rounded-xl border border-dashed border-slate-300 px-6 py-10 text-center">
      <p className="text-sm font-medium text-slate-700">{title}</p>
      {text && <p className="mt-1 text-xs text-slate-600">{text}</p>}
    </div>
  );
}

export function ErrorBox({ error, id }: { error: { message: string } | null | undefined; id?: string }) {
  if (!error) return null;
  return (
    <div id={id} role="alert" data-error-box className="flex items-start gap-2 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700">
      <CircleAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
      <span>{error.message}</span>
    </div>
  );
}

export function StatusNote({ text }: { text?: string | null }) {
  if (!text) return null;
  return <span className="mr-auto text-sm text-amber-700">{text}</span>;
}

export type BadgeTone = "slate" | "green" | "amber" | "red" | "blue" | "violet" | "brand";
const BADGE: Record<BadgeTone, string> = {
  slate: "bg-slate-100 text-slate-700 ring-slate-300/60",
  green: "bg-green-50 text-green-700 ring-green-600/20",
  amber: "bg-amber-50 text-amber-800 ring-amber-600/25",
  red: "bg-red-50 text-red-700 ring-red-600/20",
  blue: "bg-blue-50 text-blue-700 ring-blue-600/20",
  violet: "bg-violet-50 text-violet-700 ring-violet-600/20",
  brand: "bg-brand-50 text-brand-700 ring-brand-600/20",
};

export function Badge({ tone = "slate", children }: { tone?: BadgeTone; children: ReactNode }) {
  return (
    <span className={cx("inline-flex items-center rounded-full px-2 py-0.5 text-[11px] font-semibold ring-1 ring-inset", BADGE[tone])}>
      {children}
    </span>
  );
}
