import { FileSpreadsheet } from "lucide-react";
import { formatDateTime } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Badge, Button, Card, SelectInput, TextInput } from "../../lib/kit";
import type { ImportOutcome, ImportPreview } from "./calls";
import { grouped, resultSentence } from "./importForm";
import type { ImportWizard } from "./useImportWizard";

/** Before any file: what to choose, and the button that asks for it. */
export function StartStep({ wizard }: { wizard: ImportWizard }) {
  return (
    <Card>
      <div className="flex flex-col items-start gap-2">
        <FileSpreadsheet className="size-8 text-brand-600" aria-hidden />
        <h2 className="text-base font-semibold text-slate-900">Choose the file exported from your old software</h2>
        <p className="text-sm text-slate-600">
          A batch-wise stock statement brings stock too; an item list brings just the medicines. Excel (.xlsx, .xls) or CSV, up to 20,000 lines.
          Nothing is saved until you have checked it.
        </p>
        <Button id="import-choose" busy={wizard.busy === "preview"} onClick={() => void wizard.choose()}>Choose file</Button>
      </div>
    </Card>
  );
}

/** After an import: what came in, and where to go next. */
export function ResultStep({ wizard, result }: { wizard: ImportWizard; result: ImportOutcome }) {
  return (
    <Card title="Imported">
      <p className="text-sm text-slate-800" id="import-result">{resultSentence(result)}</p>
      <div className="mt-3 flex gap-2">
        <Button variant="secondary" id="import-open-inventory" onClick={() => navigate("inventory")}>
          Open inventory
        </Button>
        <Button onClick={() => void wizard.choose()}>Import another file</Button>
      </div>
    </Card>
  );
}

/** The file as read: its sheet, the line of its column names, and whether it came in before. */
export function FileStep({ wizard, preview }: { wizard: ImportWizard; preview: ImportPreview }) {
  return (
    <Card
      title={preview.file_name}
      actions={<Button id="import-choose-another" size="sm" variant="secondary" onClick={() => void wizard.choose()}>Choose another</Button>}
    >
      <div className="flex flex-wrap items-end gap-4 text-sm">
        {preview.sheets.length > 1 && (
          <label className="flex flex-col gap-1">
            <span className="text-xs font-semibold text-slate-600 uppercase">Sheet</span>
            <SelectInput value={preview.sheet} onChange={(e) => wizard.chooseSheet(e.target.value)}>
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
            value={wizard.lineText}
            onChange={(e) => wizard.setLineText(e.target.value)}
            onBlur={wizard.takeHeaderLine}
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
  );
}
