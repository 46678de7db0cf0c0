import { cx } from "./cx";

/** The product mark, drawn inline so it can turn white on dark grounds. */
export function BrandMark({ onDark, className }: { onDark?: boolean; className?: string }) {
  return (
    <svg viewBox="0 0 64 64" role="img" aria-label="Orvanta Crest" className={cx("size-8", className)}>
      <path d="M32 4 8 14v16c0 15 10 26 24 30 14-4 24-15 24-30V14L32 4z" fill={onDark ? "#ffffff" : "#15803D"} />
      <path d="M27 18h10v9h9v10h-9v9H27v-9h-9V27h9z" fill={onDark ? "#0B2117" : "#ffffff"} />
    </svg>
  );
}

export function BrandWordmark({ onDark, stacked }: { onDark?: boolean; stacked?: boolean }) {
  const name = (
    <span className="text-xl leading-none font-bold tracking-tight">
      <span style={{ color: onDark ? "#ffffff" : "#0B2117" }}>Orv</span>
      <span style={{ color: onDark ? "#4ADE80" : "#15803D" }}>anta</span>
    </span>
  );
  if (stacked) {
    return (
      <span className="inline-flex flex-col items-stretch gap-1">
        {name}
        <span className="rounded px-1 text-center text-[9px] leading-4 font-semibold tracking-[0.3em] uppercase" style={{ background: "#1FB86A", color: "#0B2117" }}>
          Crest
        </span>
      </span>
    );
  }
  return (
    <span className="inline-flex items-baseline gap-2">
      {name}
      <span className="text-[10px] font-semibold tracking-[0.3em] text-slate-500 uppercase">Crest</span>
    </span>
  );
}

export function BrandTile({ className }: { className?: string }) {
  return (
    <span className={cx("grid size-11 place-items-center rounded-xl bg-white ring-1 ring-black/5", className)}>
      <BrandMark className="size-[72%]" />
    </span>
  );
}
