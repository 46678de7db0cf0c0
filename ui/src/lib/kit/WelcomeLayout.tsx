import { useEffect, useRef, type ReactNode } from "react";
import { Feather, HardDrive, ReceiptIndianRupee, ShieldCheck, WifiOff } from "lucide-react";
import { BrandMark, BrandTile, BrandWordmark } from "./brand";
import { SupportLink } from "./SupportLink";
import { cx } from "./cx";

const POINTS = [
  { icon: WifiOff, title: "Works without internet", text: "Everything runs on this computer." },
  {
    icon: ReceiptIndianRupee,
    title: "GST returns and H1 / Schedule X registers",
    text: "Filled in from every bill, ready for your CA and the drug inspector.",
  },
  {
    icon: ShieldCheck,
    title: "Encrypted & audited",
    text: "Customer and prescription data stays locked to this PC; every change is logged.",
  },
  { icon: Feather, title: "Light on any PC", text: "Runs smoothly on everyday computers — no special hardware needed." },
  { icon: HardDrive, title: "Daily backups", text: "Encrypted copies on this computer and your pendrive." },
];

export interface WelcomeLayoutProps {
  title: ReactNode;
  subtitle?: ReactNode;
  eyebrow?: ReactNode;
  wide?: boolean;
  children?: ReactNode;
  footer?: ReactNode;
}

/** The field around a control (label, control, hint or error), or the control itself. */
function keepFieldInView(target: EventTarget | null) {
  if (!(target instanceof HTMLElement)) return;
  (target.closest<HTMLElement>("[data-field]") ?? target).scrollIntoView?.({ block: "nearest" });
}

export function WelcomeLayout({ title, subtitle, eyebrow, wide, children, footer }: WelcomeLayoutProps) {
  const main = useRef<HTMLElement>(null);
  // The browser's own check of a refused form scrolls only the control into view, and not at
  // all when it already has the focus: show its whole field, the first refused one only.
  useEffect(() => {
    const area = main.current;
    if (!area) return;
    const onInvalid = (e: Event) => {
      const control = e.target as HTMLInputElement;
      if (control.form?.querySelector(":invalid") === control) keepFieldInView(control);
    };
    area.addEventListener("invalid", onInvalid, true);
    return () => area.removeEventListener("invalid", onInvalid, true);
  }, []);
  return (
    <div className="relative flex h-screen overflow-hidden bg-canvas">
      <div aria-hidden className="pointer-events-none absolute inset-0">
        <div className="absolute -top-32 -left-24 size-[28rem] rounded-full bg-brand-300/30 blur-3xl" />
        <div className="absolute top-1/3 -right-32 size-[26rem] rounded-full bg-brand-400/20 blur-3xl" />
        <div className="absolute -bottom-40 left-1/3 size-[30rem] rounded-full bg-brand-200/30 blur-3xl" />
        <div className="tq-welcome-dots absolute inset-0" />
      </div>

      <aside className="palette-fixed relative hidden w-[42%] max-w-[36rem] shrink-0 flex-col justify-between overflow-hidden bg-ink-900 p-10 text-white min-[1024px]:flex">
        <div aria-hidden className="tq-grid-40 absolute inset-0" />
        <div aria-hidden className="absolute -top-24 -right-24 size-80 rounded-full bg-brand-500/25 blur-3xl" />
        <div aria-hidden className="absolute -bottom-24 -left-24 size-80 rounded-full bg-brand-400/20 blur-3xl" />
        <div className="relative flex items-center gap-3">
          <BrandTile />
          <BrandWordmark onDark stacked />
        </div>
        <div className="relative">
          <h2 className="text-3xl leading-tight font-semibold">
            Fast counter billing, stock and GST — <span className="grad-accent-text">without the cloud.</span>
          </h2>
          <ul className="mt-8 space-y-5">
            {POINTS.map(({ icon: Icon, title, text }) => (
              <li key={title} className="flex gap-3">
                <span className="grid size-9 shrink-0 place-items-center rounded-lg bg-white/10">
                  <Icon className="size-4.5 text-brand-300" aria-hidden />
                </span>
                <div>
                  <div className="text-sm font-semibold">{title}</div>
                  <div className="text-sm text-white/65">{text}</div>
                </div>
              </li>
            ))}
          </ul>
        </div>
        <div />
      </aside>

      {/* Only a focus moved by the keyboard scrolls: a button scrolled between the press and
          the release of a click would lose the click. */}
      <main ref={main} onFocus={(e) => e.target.matches(":focus-visible") && keepFieldInView(e.target)} className="relative flex flex-1 overflow-y-auto px-5 py-10">
        <div className={cx("m-auto w-full", wide ? "max-w-[42rem]" : "max-w-[28rem]")}>
          <div className="mb-6 flex items-center justify-center gap-2 min-[1024px]:hidden">
            <BrandMark className="size-9" />
            <BrandWordmark />
          </div>
          <div className="rounded-3xl border border-white/60 bg-white/85 p-8 shadow-2xl shadow-ink-900/10 backdrop-blur-xl">
            {eyebrow && <div className="text-xs font-semibold tracking-[0.16em] text-brand-700 uppercase" data-eyebrow>{eyebrow}</div>}
            <h1 className="mt-1 text-2xl font-semibold text-ink-900">{title}</h1>
            {subtitle && <p className="mt-1.5 text-sm text-slate-500">{subtitle}</p>}
            <div className="mt-6">{children}</div>
            {footer}
          </div>
          <p className="mt-5 flex items-center justify-center gap-1.5 text-xs text-slate-600">
            <ShieldCheck className="size-3.5" aria-hidden /> Works fully offline · Data stays encrypted on this computer
          </p>
          <div className="mt-2">
            <SupportLink />
          </div>
        </div>
      </main>
    </div>
  );
}
