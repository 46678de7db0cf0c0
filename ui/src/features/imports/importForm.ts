// The rules of the stock-list wizard that need no screen: the fields and their groups, what is
// still needed, column choices, the problem list file and the sentences built from counts.
import type { ColumnField, ColumnMap, ImportIssue, ImportOutcome, ImportPlan, IssueLevel } from "./calls";

export interface FieldDef {
  id: ColumnField;
  label: string;
  group: "Medicine" | "Stock";
  required: "always" | "stock" | null;
  hint?: string;
}

export const FIELDS: FieldDef[] = [
  { id: "name", label: "Medicine name", group: "Medicine", required: "always" },
  { id: "manufacturer", label: "Manufacturer", group: "Medicine", required: null, hint: "Tells apart two products with the same name" },
  { id: "salt", label: "Composition", group: "Medicine", required: null },
  { id: "pack", label: "Pack", group: "Medicine", required: null, hint: "10's, 1x15, 100ML — sets units per pack" },
  { id: "gst", label: "GST %", group: "Medicine", required: null },
  { id: "hsn", label: "HSN", group: "Medicine", required: null },
  { id: "schedule", label: "Schedule", group: "Medicine", required: null, hint: "H, H1, X" },
  { id: "category", label: "Category", group: "Medicine", required: null },
  { id: "rack", label: "Rack", group: "Medicine", required: null },
  { id: "barcode", label: "Barcode", group: "Medicine", required: null },
  { id: "reorder", label: "Reorder level", group: "Medicine", required: null },
  { id: "batch", label: "Batch number", group: "Stock", required: "stock" },
  { id: "expiry", label: "Expiry", group: "Stock", required: "stock" },
  { id: "mrp", label: "MRP per pack", group: "Stock", required: "stock" },
  { id: "qty", label: "Quantity in stock", group: "Stock", required: "stock" },
  { id: "loose", label: "Loose units", group: "Stock", required: null, hint: "Extra tablets on top of full packs" },
  { id: "sale", label: "Selling price", group: "Stock", required: null, hint: "Leave unmapped to sell at MRP" },
  { id: "cost", label: "Purchase rate (cost)", group: "Stock", required: null, hint: "Before GST" },
];

/** A count with Indian digit grouping (1,00,000). */
export const grouped = (n: number) => new Intl.NumberFormat("en-IN").format(n);

export const LEVEL_LABELS: Record<IssueLevel, string> = { error: "Needs fixing", warning: "Check", skipped: "Left out" };

export const columnOf = (map: ColumnMap[], field: ColumnField) => map.find((m) => m.field === field)?.column ?? null;

/** The field gets the column (or none); a column belongs to one field at a time. */
export function setColumn(map: ColumnMap[], field: ColumnField, column: number | null): ColumnMap[] {
  const rest = map.filter((m) => m.field !== field && (column === null || m.column !== column));
  return column === null ? rest : [...rest, { field, column }];
}

/** Labels of the required fields without a column, Medicine fields first. */
export function missingFields(map: ColumnMap[], addStock: boolean): string[] {
  return FIELDS.filter((f) => (f.required === "always" || (addStock && f.required === "stock")) && columnOf(map, f.id) === null).map(
    (f) => f.label,
  );
}

/**
 * The source a new preview starts with: the remembered layout's, or none when nothing matched,
 * so a new layout is never saved under the last file's source. A layout remembered without a
 * source leaves the typed one.
 */
export function sourceAfterPreview(remembered: string | null, current: string): string {
  if (remembered === null) return "";
  return remembered === "a previous import" ? current : remembered;
}

/** Up to three non-empty values of the column in the sample. */
export function samplesOf(sample: string[][], column: number): string[] {
  return sample.map((row) => (row[column] ?? "").trim()).filter((v) => v !== "").slice(0, 3);
}

const quoted = (text: string) => `"${text.replace(/"/g, '""')}"`;

/** The problem list: a header line, then every issue given, CR LF between lines. */
export function problemCsv(issues: ImportIssue[]): string {
  const lines = ["Line,Status,Medicine,Problem"];
  for (const i of issues) lines.push([String(i.line), LEVEL_LABELS[i.level], i.name, i.message].map(quoted).join(","));
  return lines.join("\r\n");
}

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function resultSentence(done: ImportOutcome): string {
  let text = count(done.new_medicines, "new medicine", "new medicines");
  if (done.batches > 0) text += ` and ${count(done.batches, "batch of stock", "batches of stock")}`;
  text += ".";
  if (done.left_out > 0) {
    text += ` ${done.left_out} ${done.left_out === 1 ? "line was" : "lines were"} left out — fix them in the file and import it again; what's already in is skipped.`;
  }
  return text;
}

export function importLabel(plan: Pick<ImportPlan, "new_medicines" | "batches">): string | null {
  const parts: string[] = [];
  if (plan.new_medicines > 0) parts.push(count(plan.new_medicines, "medicine", "medicines"));
  if (plan.batches > 0) parts.push(count(plan.batches, "batch", "batches"));
  return parts.length === 0 ? null : `Import ${parts.join(" and ")}`;
}

export const withoutExtension = (name: string) => name.replace(/\.[^.]*$/, "");

/** The fields whose column differs between the two maps, but for the one the user picked. */
export function movedFields(before: ColumnMap[], after: ColumnMap[], picked: ColumnField | null): ColumnField[] {
  const fields = new Set([...before, ...after].map((m) => m.field));
  return [...fields].filter((f) => f !== picked && columnOf(before, f) !== columnOf(after, f));
}
