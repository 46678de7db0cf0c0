import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { normalizeError, type AppError } from "../../lib/api";
import { useToast } from "../../lib/kit";
import { useSession } from "../session";
import {
  importCommit, importPlan, importPreview, pickCsvTarget, pickStockList, REFRESHED_KEYS, saveCsv,
  type ColumnField, type ColumnMap, type DateOrder, type ImportOutcome, type ImportPlan, type ImportPreview, type ImportSettings, type IssueLevel,
} from "./calls";
import { FIELDS, importLabel, missingFields, problemCsv, sourceAfterPreview, withoutExtension } from "./importForm";
import { useColumnPicks } from "./useColumnPicks";

/** How the file is to be read: anything here that changes sends a checked plan back. */
export interface ImportChoices {
  columns: ColumnMap[];
  addStock: boolean;
  dateOrder: DateOrder;
  qtyInUnits: boolean;
  gstBp: number | null;
  hsn: string;
}

export type IssueFilter = IssueLevel | "all";
export type ImportWizard = ReturnType<typeof useImportWizard>;

/**
 * The stock-list wizard's state and steps: a file read into a preview, the choices of how to
 * read it, a checked plan, and the import; the screen's cards only show it and call its steps.
 */
export function useImportWizard() {
  const { api, can } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const stockRole = can("stock_adjust");
  const [path, setPath] = useState("");
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [choices, setChoicesState] = useState<ImportChoices | null>(null);
  const [source, setSource] = useState("");
  const [plan, setPlan] = useState<ImportPlan | null>(null);
  const [leaveOut, setLeaveOut] = useState(false);
  const [filter, setFilter] = useState<IssueFilter>("all");
  const [result, setResult] = useState<ImportOutcome | null>(null);
  const [error, setError] = useState<AppError | null>(null);
  const [busy, setBusy] = useState<"preview" | "plan" | "commit" | null>(null);
  const [lineText, setLineText] = useState("");

  const setChoices = (next: Partial<ImportChoices>) => {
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
  /** Reads the file again from another sheet, the header line left to the core. */
  const chooseSheet = (sheet: string) => void load(path, sheet, null);
  /** Reads the file again when the typed header line is a new line number. */
  const takeHeaderLine = () => {
    const n = Number(lineText);
    if (preview && Number.isInteger(n) && n >= 1 && n !== preview.header_line) void load(path, preview.sheet || null, n);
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
  /** A past import was undone: the result panel goes when it showed that import. */
  const undone = (id: string) => {
    if (result?.import_id === id) setResult(null);
  };

  return {
    stockRole,
    preview,
    choices,
    source,
    plan,
    leaveOut,
    filter,
    result,
    error,
    busy,
    lineText,
    picks,
    missing: choices ? missingFields(choices.columns, choices.addStock) : [],
    issues: plan ? plan.issues.filter((i) => filter === "all" || i.level === filter) : [],
    commitLabel: plan ? importLabel(plan) : null,
    setChoices,
    setSource,
    setLeaveOut,
    setFilter,
    setLineText,
    choose,
    chooseSheet,
    takeHeaderLine,
    check,
    commit,
    saveProblems,
    undone,
  };
}
