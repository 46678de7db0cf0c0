import { formatMoney } from "../../lib/formats";
import { Badge, Button, Card, cx } from "../../lib/kit";
import type { ImportPlan } from "./calls";
import { grouped, LEVEL_LABELS } from "./importForm";
import type { ImportChoices, ImportWizard, IssueFilter } from "./useImportWizard";

const LEVEL_TONES = { error: "red", warning: "amber", skipped: "slate" } as const;

function Tile({ label, value, tone }: { label: string; value: string; tone?: string }) {
  return (
    <div className="rounded-lg border border-slate-200 px-3 py-2">
      <div className="text-xs font-semibold text-slate-600 uppercase">{label}</div>
      <div className={cx("text-lg font-semibold tabular-nums", tone ?? "text-slate-900")}>{value}</div>
    </div>
  );
}

/** The filter chips over the problem list: every level that has problems, and all of them. */
function filterChips(plan: ImportPlan): [IssueFilter, string][] {
  const chips: [IssueFilter, string, number][] = [
    ["all", `All ${plan.issues_total}`, 1],
    ["error", `Needs fixing ${plan.errors}`, plan.errors],
    ["warning", `Check ${plan.warnings}`, plan.warnings],
    ["skipped", `Left out ${plan.skipped}`, plan.skipped],
  ];
  return chips.filter(([, , n]) => n > 0).map(([level, text]) => [level, text]);
}

/** The checked plan: what would come in, the problems line by line, and the import. */
export function CheckStep({ wizard, choices, plan }: { wizard: ImportWizard; choices: ImportChoices; plan: ImportPlan }) {
  const { filter, issues, leaveOut, commitLabel } = wizard;
  return (
    <Card title="Check before importing">
      <div className="grid grid-cols-2 gap-2 md:grid-cols-6" id="import-plan">
        <Tile label="New medicines" value={grouped(plan.new_medicines)} />
        {choices.addStock && (
          <>
            <Tile label="Already in your list" value={grouped(plan.existing_medicines)} />
            <Tile label="Batches of stock" value={grouped(plan.batches)} />
            <Tile label="Stock worth (MRP)" value={formatMoney(plan.value_mrp)} />
          </>
        )}
        <Tile label="Need fixing" value={grouped(plan.errors)} tone={plan.errors > 0 ? "text-red-700" : undefined} />
        <Tile label="Left out" value={grouped(plan.skipped)} />
      </div>
      {plan.notes.map((n) => <p key={n} className="mt-2 text-sm text-blue-800">{n}</p>)}
      {plan.expired_batches > 0 && (
        <p className="mt-2 text-sm text-slate-700">
          {`${plan.expired_batches} ${plan.expired_batches === 1 ? "batch is" : "batches are"} already expired. They come in so you can return or write them off; they can't be billed.`}
        </p>
      )}
      {plan.issues_total > 0 ? (
        <div className="mt-3">
          <div className="flex flex-wrap items-center gap-2">
            {filterChips(plan).map(([level, text]) => (
              <button
                key={level}
                type="button"
                aria-pressed={filter === level}
                className={cx("rounded-full border px-3 py-1 text-xs font-medium", filter === level ? "border-brand-500 bg-brand-50 text-brand-800" : "border-slate-200 text-slate-700")}
                onClick={() => wizard.setFilter(level)}
              >
                {text}
              </button>
            ))}
            <Button size="sm" variant="secondary" className="ml-auto" id="import-save-csv" onClick={() => void wizard.saveProblems()}>
              Save list as CSV
            </Button>
          </div>
          <div className="tq-kept-first mt-2 max-h-80 overflow-auto rounded-lg border border-slate-200">
            <table className="w-full text-sm" id="import-issues">
              <thead className="sticky top-0 bg-slate-50 text-left text-xs font-semibold text-slate-600 uppercase">
                <tr>
                  <th className="px-3 py-2">Line</th>
                  <th className="px-3 py-2">Medicine</th>
                  <th className="px-3 py-2">What</th>
                </tr>
              </thead>
              <tbody className="divide-y divide-slate-100">
                {issues.map((i, n) => (
                  <tr key={`${i.line}-${n}`} data-issue-line={i.line}>
                    <td className="px-3 py-1.5 tabular-nums">{i.line}</td>
                    <td className="px-3 py-1.5">{i.name || "—"}</td>
                    <td className="px-3 py-1.5">
                      <Badge tone={LEVEL_TONES[i.level]}>{LEVEL_LABELS[i.level]}</Badge> {i.message}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          {plan.issues_total > plan.issues.length && (
            <p className="mt-1 text-xs text-slate-600">Showing the first {plan.issues.length} of {plan.issues_total}.</p>
          )}
        </div>
      ) : (
        <p className="mt-3 text-sm text-green-700">Every line reads cleanly.</p>
      )}
      <div className="mt-4 flex flex-wrap items-center gap-4">
        {plan.errors > 0 && (
          <label className="flex items-center gap-2 text-sm text-slate-800">
            <input id="import-leave-out" type="checkbox" checked={leaveOut} onChange={(e) => wizard.setLeaveOut(e.target.checked)} />
            {`Leave out the ${plan.errors} ${plan.errors === 1 ? "line" : "lines"} that need fixing and import the rest`}
          </label>
        )}
        <Button
          id="import-commit"
          className="ml-auto"
          disabled={commitLabel === null || (plan.errors > 0 && !leaveOut)}
          busy={wizard.busy === "commit"}
          onClick={() => void wizard.commit()}
        >
          {commitLabel ?? "Nothing new to import"}
        </Button>
      </div>
    </Card>
  );
}
