import { Play } from "lucide-react";
import { Button, TextInput, cx } from "../../lib/kit";
import type { ReportInfo } from "./calls";
import { MedicinePicker, type PickedMedicine } from "./MedicinePicker";
import { QUICK_RANGES, daysLabel, quickRange, type Range } from "./reportRules";

export interface ParamsState {
  range: Range;
  medicine: PickedMedicine | null;
  days: string;
}

const LABEL = "text-xs font-semibold tracking-wide text-slate-600 uppercase";

/** The grey bar of what the open report needs, with "Run" at the right and the first problem under it. */
export function ParamsBar({ info, state, onChange, today, problem, running, onRun }: {
  info: ReportInfo;
  state: ParamsState;
  onChange: (next: ParamsState) => void;
  today: string;
  problem: string | null;
  running: boolean;
  onRun: () => void;
}) {
  const { range } = state;
  const setRange = (next: Range) => onChange({ ...state, range: next });
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-end gap-4 rounded-xl border border-slate-200 bg-slate-100 px-4 py-3" id="report-params">
        {info.needs.includes("range") && (
          <>
            <label className="flex flex-col gap-1">
              <span className={LABEL}>From</span>
              <TextInput id="report-from" type="date" max={range.to || undefined} value={range.from} onChange={(e) => setRange({ ...range, from: e.target.value })} className="w-40" />
            </label>
            <label className="flex flex-col gap-1">
              <span className={LABEL}>To</span>
              <TextInput id="report-to" type="date" min={range.from || undefined} value={range.to} onChange={(e) => setRange({ ...range, to: e.target.value })} className="w-40" />
            </label>
            <div className="flex flex-wrap gap-1.5 pb-1.5" role="group" aria-label="Quick periods">
              {QUICK_RANGES.map((q) => {
                const r = quickRange(q.id, today);
                const on = r.from === range.from && r.to === range.to;
                return (
                  <button
                    key={q.id}
                    id={`range-${q.id}`}
                    type="button"
                    aria-pressed={on}
                    onClick={() => setRange(r)}
                    className={cx(
                      "rounded-full border px-3 py-1 text-xs font-medium",
                      on ? "border-brand-600 bg-white text-brand-700" : "border-slate-300 bg-white text-slate-700 hover:text-slate-900",
                    )}
                  >
                    {q.label}
                  </button>
                );
              })}
            </div>
          </>
        )}
        {info.needs.includes("medicine") && (
          <div className="flex flex-col gap-1">
            <span className={LABEL}>Medicine</span>
            <MedicinePicker value={state.medicine} onChange={(medicine) => onChange({ ...state, medicine })} />
          </div>
        )}
        {info.needs.includes("days") && (
          <label className="flex flex-col gap-1">
            <span className={LABEL}>{daysLabel(info.key)}</span>
            <TextInput id="report-days" inputMode="numeric" value={state.days} onChange={(e) => onChange({ ...state, days: e.target.value })} className="w-32" />
          </label>
        )}
        <Button id="report-run" className="ml-auto" disabled={problem !== null} busy={running} onClick={onRun}>
          {!running && <Play className="size-4" aria-hidden />} Run
        </Button>
      </div>
      {problem && (
        <p id="report-problem" role="alert" className="text-sm text-amber-800">
          {problem}
        </p>
      )}
    </div>
  );
}
