// The label printing dialog: how many labels of each row, then barcodes for the medicines that
// have none, then the print.
import { useEffect, useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { formatExpiry } from "../../lib/formats";
import { Button, Dialog, ErrorBox, TextInput } from "../../lib/kit";
import { ensureBarcodes, MEDICINES_KEY } from "./calls";
import { SETTINGS_KEY, useSession } from "../session";
import { isSheet, LABEL_LIMIT, labelCount, type LabelItem, type LabelSettings, money, printLabels } from "../printing";
import { getSettings } from "../shop-settings";

/** One line of the dialog: a medicine (and batch) with the suggested number of labels. */
export interface LabelRow {
  key: string;
  medicine_id: string;
  name: string;
  mrp: number | null;
  batch_no: string | null;
  expiry: string | null;
  copies: number;
}

/** The rows to print, each repeated its count, with the barcodes the core answered. */
export function labelItems(rows: LabelRow[], counts: Record<string, string>, barcodes: Map<string, string>): LabelItem[] {
  const items: LabelItem[] = [];
  for (const row of rows) {
    const n = labelCount(counts[row.key] ?? "");
    const item = { key: row.key, name: row.name, barcode: barcodes.get(row.medicine_id) ?? "", mrp: row.mrp, batch_no: row.batch_no, expiry: row.expiry };
    for (let i = 0; i < n; i++) items.push(item);
  }
  return items;
}

function rowNote(row: LabelRow): string {
  return [row.batch_no && `B ${row.batch_no}`, row.expiry && `exp ${formatExpiry(row.expiry)}`, row.mrp !== null && `MRP ₹${money(row.mrp)}`]
    .filter(Boolean)
    .join(" · ");
}

const freshCounts = (rows: LabelRow[]) => Object.fromEntries(rows.map((r) => [r.key, String(r.copies)]));

export function LabelDialog({ open, rows, title = "Print labels", onClose }: { open: boolean; rows: LabelRow[]; title?: string; onClose: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const settings = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api), enabled: open });
  const [counts, setCounts] = useState<Record<string, string>>(() => freshCounts(rows));

  const print = useMutation({
    mutationFn: async (s: LabelSettings) => {
      const wanted = rows.filter((r) => labelCount(counts[r.key] ?? "") > 0);
      const ids = [...new Set(wanted.map((r) => r.medicine_id))];
      const pairs = await ensureBarcodes(api, ids);
      // Medicines may have just been given barcodes.
      void client.invalidateQueries({ queryKey: MEDICINES_KEY });
      await printLabels(labelItems(wanted, counts, new Map(pairs)), s);
    },
    onSuccess: onClose,
  });
  const { reset } = print;
  useEffect(() => {
    if (!open) return;
    setCounts(freshCounts(rows));
    reset();
  }, [open, rows, reset]);

  const s = settings.data;
  const total = rows.reduce((sum, r) => sum + labelCount(counts[r.key] ?? ""), 0);
  const tooMany = total > LABEL_LIMIT;
  const error = print.error ?? settings.error;
  return (
    <Dialog
      open={open}
      title={title}
      onClose={onClose}
      id="label-dialog"
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button id="labels-print" busy={print.isPending} disabled={!s || total === 0 || tooMany} onClick={() => s && print.mutate(s)}>
            Print {total} label{total === 1 ? "" : "s"}
          </Button>
        </>
      }
    >
      {s && (
        <p className="text-sm text-slate-600" id="labels-size">
          {s.label_width_mm} × {s.label_height_mm} mm {isSheet(s) ? `on A4, ${s.label_sheet_columns} across` : `roll, ${s.label_columns} across`} — change in Shop
          settings → Printing &amp; labels.
        </p>
      )}
      <ul className="divide-y divide-slate-100">
        {rows.map((row) => (
          <li key={row.key} className="flex items-center justify-between gap-3 py-2" data-label-row={row.key}>
            <div className="min-w-0">
              <p className="truncate text-sm font-medium text-slate-900">{row.name}</p>
              <p className="text-xs text-slate-500">{rowNote(row)}</p>
            </div>
            <TextInput
              className="w-20 text-right"
              type="number"
              inputMode="numeric"
              min={0}
              step={1}
              aria-label={`${row.name} labels`}
              value={counts[row.key] ?? ""}
              onChange={(e) => setCounts((c) => ({ ...c, [row.key]: e.target.value }))}
            />
          </li>
        ))}
      </ul>
      {tooMany && (
        <p className="text-sm font-medium text-red-600" id="labels-limit">
          At most {LABEL_LIMIT} labels at a time.
        </p>
      )}
      <ErrorBox id="labels-error" error={error ? normalizeError(error) : null} />
    </Dialog>
  );
}

/** The rows of a medicine's labels: a row per batch in stock with a label per pack, else one label. */
export function medicineLabelRows(
  medicine: { id: string; name: string; mrp: number | null; pack_size: number },
  batches: { id: string; batch_no: string; expiry: string; mrp: number; qty_units: number }[],
): LabelRow[] {
  const stocked = batches.filter((b) => b.qty_units > 0);
  if (stocked.length === 0) return [{ key: medicine.id, medicine_id: medicine.id, name: medicine.name, mrp: medicine.mrp, batch_no: null, expiry: null, copies: 1 }];
  const pack = Math.max(1, medicine.pack_size);
  return stocked.map((b) => ({
    key: b.id, medicine_id: medicine.id, name: medicine.name, mrp: b.mrp, batch_no: b.batch_no, expiry: b.expiry,
    copies: Math.max(1, Math.ceil(b.qty_units / pack)),
  }));
}

/** The rows of a purchase's labels: one per bill line, a label for every pack received, free ones too. */
export function purchaseLabelRows(
  lines: { id: string; medicine_id: string; name: string; mrp: number; batch_no: string; expiry: string; qty: number; free: number }[],
): LabelRow[] {
  return lines.map((l) => ({ key: l.id, medicine_id: l.medicine_id, name: l.name, mrp: l.mrp, batch_no: l.batch_no, expiry: l.expiry, copies: l.qty + l.free }));
}
