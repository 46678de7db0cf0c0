import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, FileSpreadsheet } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { formatDateTime, formatMoney } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Badge, Button, Card, cx, Dialog, ErrorBox, PageHeader, Segmented, SelectInput, TextInput, useToast } from "../../lib/kit";
import { useSession } from "../session";
import {
  IMPORTS_KEY, importCommit, importPlan, importPreview, listImports, pickCsvTarget, pickStockList, REFRESHED_KEYS, saveCsv, undoImport,
  type ColumnField, type ColumnMap, type DateOrder, type ImportOutcome, type ImportPlan, type ImportPreview, type ImportRecord,
  type ImportSettings, type IssueLevel,
} from "./calls";
import { columnOf, FIELDS, importLabel, LEVEL_LABELS, missingFields, problemCsv, resultSentence, samplesOf, sourceAfterPreview, withoutExtension } from "./importForm";
import { useColumnPicks } from "./useColumnPicks";

const GST_RATES = [0, 500, 1200, 1800, 2800, 4000];
const LEVEL_TONES = { error: "red", warning: "amber", skipped: "slate" } as const;
const grouped = (n: number) => new Intl.NumberFormat("en-IN").format(n);

interface Choices {
  columns: ColumnMap[];
  addStock: boolean;
  dateOrder: DateOrder;
  qtyInUnits: boolean;
  gstBp: number | null;
  hsn: string;
}

function Tile({ label, value, tone }: { label: string; value: string; tone?: string }) {
  return (
    <div className="rounded-lg border border-slate-200 px-3 py-2">
      <div className="text-xs font-semibold text-slate-600 uppercase">{label}</div>
      <div className={cx("text-lg font-semibold tabular-nums", tone ?? "text-slate-900")}>{value}</div>
    </div>
  );
}

function PastImports({ canUndo, onUndone }: { canUndo: boolean; onUndone: (id: string) => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const imports = useQuery({ queryKey: IMPORTS_KEY, queryFn: () => listImports(api) });
  const [asking, setAsking] = useState<ImportRecord | null>(null);
  const [busy, setBusy] = useState<string | null>(null);

  const undo = async (record: ImportRecord) => {
    setAsking(null);
    setBusy(record.id);
    try {
      await undoImport(api, record.id);
      for (const key of REFRESHED_KEYS) void client.invalidateQueries({ queryKey: key });
      toast("Import undone", "success");
      onUndone(record.id);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setBusy(null);
    }
  };

  return (
    <Card title="Past imports" padded={false}>
      {!imports.data || imports.data.length === 0 ? (
        <p className="px-4 py-3 text-sm text-slate-600">No imports yet</p>
      ) : (
        <ul className="divide-y divide-slate-100" id="past-imports">
          {imports.data.slice(0, 50).map((r) => (
            <li key={r.id} className="flex items-center gap-3 px-4 py-2" data-import={r.file_name}>
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm text-slate-900">
                  {r.file_name}
                  {r.source && <span className="text-slate-600"> · {r.source}</span>}
                </div>
                <div className="text-xs text-slate-600">
                  {formatDateTime(r.at)}
                  {r.by_name ? ` · ${r.by_name}` : ""}
                  {` · ${r.new_medicines} medicines, ${r.batches} batches`}
                </div>
              </div>
              {r.undone_at !== null ? (
                <Badge tone="slate">Undone {formatDateTime(r.undone_at)}</Badge>
              ) : (
                canUndo && (
                  <Button size="sm" variant="secondary" busy={busy === r.id} onClick={() => setAsking(r)} data-undo="">
                    Undo
                  </Button>
                )
              )}
            </li>
          ))}
        </ul>
      )}
      <Dialog
        open={asking !== null}
        id="undo-import"
        title="Undo import"
        onClose={() => setAsking(null)}
        footer={
          <>
            <Button variant="secondary" onClick={() => setAsking(null)}>Keep it</Button>
            <Button id="undo-import-confirm" variant="danger" onClick={() => asking && void undo(asking)}>Undo</Button>
          </>
        }
      >
        <p className="text-sm text-slate-700">{`Undo the import of “${asking?.file_name ?? ""}”? Its stock and the medicines it added will be taken out.`}</p>
      </Dialog>
    </Card>
  );
}

export default function ImportPage() {
  const { api, can } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const stockRole = can("stock_adjust");
  const [path, setPath] = useState("");
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [choices, setChoicesState] = useState<Choices | null>(null);
  const [source, setSource] = useState("");
  const [plan, setPlan] = useState<ImportPlan | null>(null);
  const [leaveOut, setLeaveOut] = useState(false);
  const [filter, setFilter] = useState<IssueLevel | "all">("all");
  const [result, setResult] = useState<ImportOutcome | null>(null);
  const [error, setError] = useState<AppError | null>(null);
  const [busy, setBusy] = useState<"preview" | "plan" | "commit" | null>(null);
  const [lineText, setLineText] = useState("");

  // Anything that changes how the file is read sends a checked plan back.
  const setChoices = (next: Partial<Choices>) => {
    setChoicesState((c) => (c ? { ...c, ...next } : c));
    setPlan(null);
    setLeaveOut(false);
  };
  const picks = useColumnPicks(choices?.columns ?? [], (columns) => setChoices({ columns }));

  const load = async (file: string, sheet: string | null, headerLine: number | null) => {
    setBusy("preview");
    setPlan(null);
    setResult(null);
    try {
      const p = await importPreview(api, file, sheet, headerLine);
      setPath(file);
      setPreview(p);
      setLineText(String(p.header_line));
      const has = (f: ColumnField) => p.columns.some((c) => c.field === f);
      picks.replaced(p.columns);
      setChoicesState({
        columns: p.columns,
        addStock: stockRole && has("qty") && has("batch"),
        dateOrder: p.date_order,
        qtyInUnits: p.qty_in_units,
        gstBp: p.default_gst_bp,
        hsn: p.default_hsn,
      });
      setSource((typed) => sourceAfterPreview(p.remembered, typed));
      setError(null);
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(null);
    }
  };
  const choose = async () => {
    try {
      const file = await pickStockList();
      if (file) await load(file, null, null);
    } catch (e) {
      setError(normalizeError(e));
    }
  };

  const settings = (): ImportSettings | null =>
    preview && choices
      ? {
          path,
          file_sha256: preview.file_sha256,
          sheet: preview.sheet || null,
          header_line: preview.header_line,
          columns: choices.columns.filter((c) => choices.addStock || FIELDS.find((f) => f.id === c.field)?.group !== "Stock"),
          date_order: choices.dateOrder,
          add_stock: choices.addStock,
          qty_in_units: choices.qtyInUnits,
          default_gst_bp: choices.gstBp,
          default_hsn: choices.hsn,
          source,
        }
      : null;

  const check = async () => {
    const s = settings();
    if (!s) return;
    setBusy("plan");
    try {
      setPlan(await importPlan(api, s));
      setFilter("all");
      setError(null);
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(null);
    }
  };
  const commit = async () => {
    const s = settings();
    if (!s) return;
    setBusy("commit");
    try {
      const done = await importCommit(api, s, leaveOut);
      setResult(done);
      setPreview(null);
      setChoicesState(null);
      setPlan(null);
      setError(null);
      for (const key of REFRESHED_KEYS) void client.invalidateQueries({ queryKey: key });
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(null);
    }
  };
  const saveProblems = async () => {
    if (!plan || !preview) return;
    try {
      const target = await pickCsvTarget(`import-problems-${withoutExtension(preview.file_name)}.csv`);
      if (!target) return;
      await saveCsv(api, target, problemCsv(plan.issues));
      toast("Saved", "success");
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };

  const missing = choices ? missingFields(choices.columns, choices.addStock) : [];
  const issues = plan ? plan.issues.filter((i) => filter === "all" || i.level === filter) : [];
  const label = plan ? importLabel(plan) : null;

  return (
    <div className="space-y-4" data-screen="inventory-import">
      <PageHeader
        title="Import a stock list"
        subtitle="Bring your medicines — and, if you like, your stock — from Marg, Busy, GoFrugal or any Excel or CSV list."
        actions={
          <Button variant="secondary" onClick={() => navigate("inventory")}>
            <ArrowLeft className="size-4" aria-hidden /> Inventory
          </Button>
        }
      />
      <ErrorBox error={error} id="import-error" />

      {result && (
        <Card title="Imported">
          <p className="text-sm text-slate-800" id="import-result">{resultSentence(result)}</p>
          <div className="mt-3 flex gap-2">
            <Button variant="secondary" id="import-open-inventory" onClick={() => navigate("inventory")}>
              Open inventory
            </Button>
            <Button onClick={() => void choose()}>Import another file</Button>
          </div>
        </Card>
      )}

      {!preview && !result && (
        <Card>
          <div className="flex flex-col items-start gap-2">
            <FileSpreadsheet className="size-8 text-brand-600" aria-hidden />
            <h2 className="text-base font-semibold text-slate-900">Choose the file exported from your old software</h2>
            <p className="text-sm text-slate-600">
              A batch-wise stock statement brings stock too; an item list brings just the medicines. Excel (.xlsx, .xls) or CSV, up to 20,000 lines.
              Nothing is saved until you have checked it.
            </p>
            <Button id="import-choose" busy={busy === "preview"} onClick={() => void choose()}>Choose file</Button>
          </div>
        </Card>
      )}

      {preview && choices && (
        <>
          <Card
            title={preview.file_name}
            actions={<Button id="import-choose-another" size="sm" variant="secondary" onClick={() => void choose()}>Choose another</Button>}
          >
            <div className="flex flex-wrap items-end gap-4 text-sm">
              {preview.sheets.length > 1 && (
                <label className="flex flex-col gap-1">
                  <span className="text-xs font-semibold text-slate-600 uppercase">Sheet</span>
                  <SelectInput value={preview.sheet} onChange={(e) => void load(path, e.target.value, null)}>
                    {preview.sheets.map((s) => <option key={s} value={s}>{s}</option>)}
                  </SelectInput>
                </label>
              )}
              <label className="flex flex-col gap-1">
                <span className="text-xs font-semibold text-slate-600 uppercase">Column names are on line</span>
                <TextInput
                  id="import-header-line"
                  type="number"
                  min={1}
                  className="w-24"
                  value={lineText}
                  onChange={(e) => setLineText(e.target.value)}
                  onBlur={() => {
                    const n = Number(lineText);
                    if (Number.isInteger(n) && n >= 1 && n !== preview.header_line) void load(path, preview.sheet || null, n);
                  }}
                />
              </label>
              <span className="text-slate-700">{grouped(preview.data_rows)} lines below it</span>
              {preview.remembered !== null && <Badge tone="green">Columns matched as last time ({preview.remembered})</Badge>}
            </div>
            {preview.already_imported && (
              <p className="mt-3 rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-900">
                This exact file was imported {formatDateTime(preview.already_imported.at)}. Importing again adds only what isn't in yet — batches
                already in stock are skipped.
              </p>
            )}
          </Card>

          <Card title="What to bring in">
            <Segmented
              id="import-what"
              label="What to bring in"
              value={choices.addStock ? "stock" : "list"}
              onChange={(v) => setChoices({ addStock: v === "stock" })}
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
                <TextInput id="import-source" maxLength={60} placeholder="Marg, Busy, our Excel…" value={source} onChange={(e) => setSource(e.target.value)} />
                <span className="text-xs text-slate-600">The next file laid out the same way is matched automatically.</span>
              </label>
              <div className="flex items-center gap-3">
                {missing.length > 0 && <span className="text-amber-800">Match these columns first: {missing.join(", ")}</span>}
                <Button id="import-check" disabled={missing.length > 0} busy={busy === "plan"} onClick={() => void check()}>
                  Check the file
                </Button>
              </div>
            </div>
          </Card>

          {plan && (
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
                    {([["all", `All ${plan.issues_total}`], ["error", `Needs fixing ${plan.errors}`], ["warning", `Check ${plan.warnings}`], ["skipped", `Left out ${plan.skipped}`]] as const)
                      .filter(([level]) => level === "all" || (level === "error" ? plan.errors : level === "warning" ? plan.warnings : plan.skipped) > 0)
                      .map(([level, text]) => (
                        <button
                          key={level}
                          type="button"
                          aria-pressed={filter === level}
                          className={cx("rounded-full border px-3 py-1 text-xs font-medium", filter === level ? "border-brand-500 bg-brand-50 text-brand-800" : "border-slate-200 text-slate-700")}
                          onClick={() => setFilter(level)}
                        >
                          {text}
                        </button>
                      ))}
                    <Button size="sm" variant="secondary" className="ml-auto" id="import-save-csv" onClick={() => void saveProblems()}>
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
                    <input id="import-leave-out" type="checkbox" checked={leaveOut} onChange={(e) => setLeaveOut(e.target.checked)} />
                    {`Leave out the ${plan.errors} ${plan.errors === 1 ? "line" : "lines"} that need fixing and import the rest`}
                  </label>
                )}
                <Button
                  id="import-commit"
                  className="ml-auto"
                  disabled={label === null || (plan.errors > 0 && !leaveOut)}
                  busy={busy === "commit"}
                  onClick={() => void commit()}
                >
                  {label ?? "Nothing new to import"}
                </Button>
              </div>
            </Card>
          )}
        </>
      )}

      <PastImports canUndo={stockRole} onUndone={(id) => result?.import_id === id && setResult(null)} />
    </div>
  );
}
