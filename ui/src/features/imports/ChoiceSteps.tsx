import { Badge, Button, Card, cx, Segmented, SelectInput, TextInput } from "../../lib/kit";
import type { ImportPreview } from "./calls";
import { columnOf, FIELDS, samplesOf } from "./importForm";
import type { ImportChoices, ImportWizard } from "./useImportWizard";

const GST_RATES = [0, 500, 1200, 1800, 2800, 4000];

interface StepProps {
  wizard: ImportWizard;
  choices: ImportChoices;
}

/** The medicine list alone, or with its stock for those who may add stock. */
export function WhatStep({ wizard, choices }: StepProps) {
  const { stockRole } = wizard;
  return (
    <Card title="What to bring in">
      <Segmented
        id="import-what"
        label="What to bring in"
        value={choices.addStock ? "stock" : "list"}
        onChange={(v) => wizard.setChoices({ addStock: v === "stock" })}
        options={
          stockRole
            ? [{ value: "list", label: "Medicine list only" }, { value: "stock", label: "Medicines and stock" }]
            : [{ value: "list", label: "Medicine list only" }]
        }
      />
      <p className="mt-2 text-sm text-slate-600">
        {choices.addStock
          ? "Each line with a quantity becomes a batch of opening stock."
          : "Medicines are added without stock. Add stock later, or import a stock statement."}
        {!stockRole && " Adding stock needs the Store role or Admin."}
      </p>
    </Card>
  );
}

/** One column of the file for each field, with a few of its values to tell them apart. */
export function ColumnsStep({ wizard, choices, preview }: StepProps & { preview: ImportPreview }) {
  const { missing, picks } = wizard;
  return (
    <Card
      title="Match the columns"
      actions={
        missing.length > 0 ? <Badge tone="amber">Still needed: {missing.join(", ")}</Badge> : <Badge tone="green">All needed columns matched</Badge>
      }
    >
      {(["Medicine", "Stock"] as const)
        .filter((g) => g === "Medicine" || choices.addStock)
        .map((group) => (
          <div key={group} className="mb-4">
            <h3 className="mb-2 text-xs font-semibold tracking-wide text-slate-600 uppercase">{group}</h3>
            <div className="grid gap-3 md:grid-cols-2">
              {FIELDS.filter((f) => f.group === group).map((f) => {
                const column = columnOf(choices.columns, f.id);
                const required = f.required === "always" || (f.required === "stock" && choices.addStock);
                const samples = column === null ? [] : samplesOf(preview.sample, column);
                return (
                  <div key={f.id} data-column-field={f.id}>
                    <label className="text-sm font-medium text-slate-900" htmlFor={`import-col-${f.id}`}>
                      {f.label}
                      {required && <span className="text-red-600"> *</span>}
                    </label>
                    {f.hint && <div className="text-xs text-slate-600">{f.hint}</div>}
                    <SelectInput
                      key={picks.keyOf(f.id)}
                      id={`import-col-${f.id}`}
                      className={cx(required && column === null && "border-amber-500")}
                      value={column === null ? "" : String(column)}
                      onChange={(e) => picks.choose(f.id, e.target.value === "" ? null : Number(e.target.value))}
                    >
                      <option value="">— not in this file —</option>
                      {preview.headers.map((h, i) => <option key={i} value={String(i)}>{h}</option>)}
                    </SelectInput>
                    {samples.length > 0 && <div className="mt-0.5 truncate text-xs text-slate-600">e.g. {samples.join(" · ")}</div>}
                  </div>
                );
              })}
            </div>
          </div>
        ))}
    </Card>
  );
}

/** Dates, quantities, the GST and HSN to assume, the list's source, and the check. */
export function ReadingStep({ wizard, choices }: StepProps) {
  const { missing, setChoices } = wizard;
  return (
    <Card title="How to read it">
      <div className="space-y-4 text-sm">
        {choices.addStock && (
          <>
            <div>
              <div className="mb-1 font-medium text-slate-900">Dates in the file</div>
              <Segmented
                label="Dates in the file"
                value={choices.dateOrder}
                onChange={(v) => setChoices({ dateOrder: v })}
                options={[{ value: "dmy", label: "31/08/2027" }, { value: "mdy", label: "08/31/2027" }, { value: "ymd", label: "2027/08/31" }]}
              />
              <p className="mt-1 text-xs text-slate-600">Only matters for full dates. “08/27” always means August 2027, usable to the month's end.</p>
            </div>
            <div>
              <div className="mb-1 font-medium text-slate-900">Quantity counts</div>
              <Segmented
                label="Quantity counts"
                value={choices.qtyInUnits ? "units" : "packs"}
                onChange={(v) => setChoices({ qtyInUnits: v === "units" })}
                options={[{ value: "packs", label: "Packs (strips)" }, { value: "units", label: "Loose units (tablets)" }]}
              />
              <p className="mt-1 text-xs text-slate-600">Marg and Busy usually count packs. 2.5 strips of 10 = 25 tablets.</p>
            </div>
          </>
        )}
        <label className="flex flex-col gap-1">
          <span className="font-medium text-slate-900">GST for lines without a rate</span>
          <SelectInput
            id="import-gst"
            value={choices.gstBp === null ? "" : String(choices.gstBp)}
            onChange={(e) => setChoices({ gstBp: e.target.value === "" ? null : Number(e.target.value) })}
          >
            <option value="">Don't guess — show them as problems</option>
            {GST_RATES.map((r) => <option key={r} value={String(r)}>{r / 100}%</option>)}
          </SelectInput>
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium text-slate-900">HSN for lines without one</span>
          <TextInput
            id="import-hsn"
            inputMode="numeric"
            maxLength={8}
            value={choices.hsn}
            onChange={(e) => setChoices({ hsn: e.target.value.replace(/\D/g, "").slice(0, 8) })}
          />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium text-slate-900">Where is this list from?</span>
          <TextInput id="import-source" maxLength={60} placeholder="Marg, Busy, our Excel…" value={wizard.source} onChange={(e) => wizard.setSource(e.target.value)} />
          <span className="text-xs text-slate-600">The next file laid out the same way is matched automatically.</span>
        </label>
        <div className="flex items-center gap-3">
          {missing.length > 0 && <span className="text-amber-800">Match these columns first: {missing.join(", ")}</span>}
          <Button id="import-check" disabled={missing.length > 0} busy={wizard.busy === "plan"} onClick={() => void wizard.check()}>
            Check the file
          </Button>
        </div>
      </div>
    </Card>
  );
}
