import { useEffect, useRef, useState, type FormEvent } from "react";
import { normalizeError, type AppError } from "../../lib/api";
import { Button, Dialog, ErrorBox, onChoice, SelectInput, TextInput, cx } from "../../lib/kit";
import { type ColumnMap, columnOf, type DateOrder, useColumnPicks } from "../imports";
import { useSession } from "../session";
import { purchaseFilePreview, purchaseFileRead, type PurchaseFilePreview, type PurchaseFileResult } from "./importCalls";
import { BILL_FIELDS, DATE_ORDERS, changedHeaderLine } from "./importMapping";

export interface FileImportDialogProps {
  supplierId: string;
  path: string;
  onClose: () => void;
  onLoaded: (result: PurchaseFileResult) => void;
}

function Label({ text, children }: { text: string; children: React.ReactNode }) {
  return (
    <label className="flex flex-col gap-1">
      <span className="text-xs font-semibold tracking-wide text-slate-600 uppercase">{text}</span>
      {children}
    </label>
  );
}

function SampleTable({ preview }: { preview: PurchaseFilePreview }) {
  return (
    <div className="max-h-48 overflow-auto rounded-lg border border-slate-200">
      <table className="w-full text-xs" id="purchase-file-sample">
        <thead className="sticky top-0 bg-slate-50 text-left font-semibold text-slate-600">
          <tr>
            {preview.headers.map((h, i) => (
              <th key={i} className="px-2 py-1.5 whitespace-nowrap">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="divide-y divide-slate-100 text-slate-800">
          {preview.sample.map((row, r) => (
            <tr key={r}>
              {preview.headers.map((_, c) => (
                <td key={c} className="px-2 py-1 whitespace-nowrap">
                  {row[c] ?? ""}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** The supplier's bill file: how the core read it, which column holds what, then its lines. */
export function FileImportDialog({ supplierId, path, onClose, onLoaded }: FileImportDialogProps) {
  const { api } = useSession();
  const [preview, setPreview] = useState<PurchaseFilePreview | null>(null);
  const [columns, setColumns] = useState<ColumnMap[]>([]);
  const [dateOrder, setDateOrder] = useState<DateOrder>("dmy");
  const [lineText, setLineText] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const picks = useColumnPicks(columns, setColumns);
  const missing = BILL_FIELDS.some((f) => f.required && columnOf(columns, f.id) === null);

  const load = async (sheet: string | null, headerLine: number | null) => {
    setBusy(true);
    setError(null);
    try {
      const p = await purchaseFilePreview(api, supplierId, path, sheet, headerLine);
      setPreview(p);
      picks.replaced(p.columns);
      setColumns(p.columns);
      setDateOrder(p.date_order);
      setLineText(String(p.header_line));
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(false);
    }
  };

  useEffect(() => {
    setPreview(null);
    setError(null);
    void load(null, null);
    // a new path starts afresh; load reads the rest from this render
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);

  const read = async (e?: FormEvent) => {
    e?.preventDefault();
    if (!preview || missing || busy) return;
    setBusy(true);
    setError(null);
    try {
      const result = await purchaseFileRead(api, {
        supplier_id: supplierId,
        path,
        file_sha256: preview.file_sha256,
        sheet: preview.sheet || null,
        header_line: preview.header_line,
        columns,
        date_order: dateOrder,
      });
      onLoaded(result);
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(false);
    }
  };

  // The dialog opens before the file is read, with the focus on its close button: once read,
  // the focus goes where Enter does the next thing (the first column still to choose, else Load).
  const form = useRef<HTMLFormElement>(null);
  const firstRead = preview !== null;
  useEffect(() => {
    if (!firstRead) return;
    const unset = BILL_FIELDS.find((f) => f.required && columnOf(columns, f.id) === null);
    const target = unset ? document.getElementById(`purchase-file-col-${unset.id}`) : document.getElementById("purchase-file-load");
    if (!form.current?.contains(document.activeElement)) target?.focus();
    // only when the first reading of the file arrives
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [firstRead]);

  return (
    <Dialog
      open
      wide
      id="purchase-file-dialog"
      title={preview ? `Load bill from ${preview.file_name}` : "Load bill from file"}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="purchase-file-load" type="submit" form="purchase-file-form" disabled={!preview || missing} busy={busy}>
            {`Load ${preview?.data_rows ?? 0} rows`}
          </Button>
        </>
      }
    >
      <form id="purchase-file-form" ref={form} className="space-y-4" onSubmit={(e) => void read(e)}>
        {preview?.remembered && (
          <p className="text-sm font-medium text-green-700" id="purchase-file-remembered">
            Columns set as on this supplier's last file.
          </p>
        )}
        {preview && (
          <>
            <div className="flex flex-wrap items-end gap-4">
              {preview.sheets.length > 1 && (
                <Label text="Sheet">
                  <SelectInput id="purchase-file-sheet" value={preview.sheet} onChange={(e) => void load(e.target.value, null)}>
                    {preview.sheets.map((s) => (
                      <option key={s} value={s}>
                        {s}
                      </option>
                    ))}
                  </SelectInput>
                </Label>
              )}
              <Label text="Column names on line">
                <TextInput
                  id="purchase-file-header-line"
                  inputMode="numeric"
                  className="w-20"
                  value={lineText}
                  onChange={(e) => setLineText(e.target.value)}
                  onBlur={() => {
                    const line = changedHeaderLine(lineText, preview.header_line);
                    if (line !== null) void load(preview.sheet || null, line);
                  }}
                  onKeyDown={(e) => {
                    // Enter here reads the file again from the typed line, as leaving the box does.
                    const line = changedHeaderLine(lineText, preview.header_line);
                    if (e.key !== "Enter" || line === null) return;
                    e.preventDefault();
                    void load(preview.sheet || null, line);
                  }}
                />
              </Label>
              <Label text="Dates written as">
                <SelectInput id="purchase-file-date-order" value={dateOrder} onChange={onChoice(DATE_ORDERS, setDateOrder)}>
                  {DATE_ORDERS.map((d) => (
                    <option key={d.value} value={d.value}>
                      {d.label}
                    </option>
                  ))}
                </SelectInput>
              </Label>
            </div>

            <div className="grid gap-x-4 gap-y-2 sm:grid-cols-2" id="purchase-file-columns">
              {BILL_FIELDS.map((f) => {
                const column = columnOf(columns, f.id);
                const unset = f.required && column === null;
                return (
                  <div key={f.id} className="flex items-center justify-between gap-2" data-bill-field={f.id}>
                    <label htmlFor={`purchase-file-col-${f.id}`} className={cx("text-sm", unset ? "font-medium text-red-700" : "text-slate-800")}>
                      {f.label}
                      {f.required && " *"}
                    </label>
                    <SelectInput
                      key={picks.keyOf(f.id)}
                      id={`purchase-file-col-${f.id}`}
                      className="w-48"
                      value={column === null ? "" : String(column)}
                      onChange={(e) => picks.choose(f.id, e.target.value === "" ? null : Number(e.target.value))}
                    >
                      <option value="">—</option>
                      {preview.headers.map((h, i) => (
                        <option key={i} value={String(i)}>
                          {h}
                        </option>
                      ))}
                    </SelectInput>
                  </div>
                );
              })}
            </div>

            {preview.sample.length > 0 && <SampleTable preview={preview} />}
          </>
        )}
        {!preview && busy && <p className="text-sm text-slate-600">Reading the file…</p>}
        <ErrorBox error={error} id="purchase-file-error" />
      </form>
    </Dialog>
  );
}
