import { REASONS, type ReasonList } from "../reasons";
import { cx } from "./cx";

/** The common reasons of a list as chips: a chip puts its text into the reason field. */
export function ReasonChips({ list, value, onPick }: { list: ReasonList; value: string; onPick: (r: string) => void }) {
  return (
    <div role="group" aria-label="Common reasons" className="flex flex-wrap gap-1.5">
      {REASONS[list].map((r) => (
        <button
          key={r}
          type="button"
          aria-pressed={r === value}
          onClick={() => onPick(r)}
          className={cx(
            "rounded-full px-2.5 py-1 text-xs font-medium ring-1 ring-inset",
            r === value ? "bg-brand-700 text-white ring-brand-700" : "bg-white text-slate-700 ring-slate-300 hover:bg-slate-50",
          )}
        >
          {r}
        </button>
      ))}
    </div>
  );
}
