import { useState, type ChangeEvent } from "react";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { normalizeError, type AppError } from "../../lib/api";
import { enterMovesNext, focusWhenReady, modKeyLabel } from "../../lib/keys";
import { formatRate } from "../../lib/formats";
import { Button, Dialog, ErrorBox, Field, Segmented, SelectInput, Switch, TextInput, useToast } from "../../lib/kit";
import { GST_RATES_BP, PACK_UNITS, PRODUCT_CATEGORIES, SCHEDULE_OPTIONS, STORAGE_CONDITIONS } from "../../lib/vocab";
import { useSession } from "../session";
import { MEDICINES_KEY, STOCK_SUMMARY_KEY, medicineKey, saveMedicine, type Medicine, type MedicineFields } from "./calls";
import { qty } from "./inventory";
import { fieldsOf, newMedicineFields, packSizeOf, reorderText, reorderUnits, sameFields } from "./medicineForm";

type Key = keyof MedicineFields;

/** Which field a refusal of the save is about, by its words. */
function refusedField(message: string): Key | null {
  if (message.startsWith("Barcode")) return "barcode";
  if (message.startsWith("Pack size") || message.startsWith("Units in one pack")) return "pack_size";
  if (message.startsWith("Reorder")) return "reorder_units";
  if (message.includes("is already in the list") || message.startsWith("Name") || message.startsWith("Medicine name")) return "name";
  if (message.startsWith("HSN")) return "hsn";
  return null;
}

const idOf = (key: Key) => `medicine-${key.replace(/_/g, "-")}`;
const capital = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

export interface MedicineFormProps {
  open: boolean;
  medicine: Medicine | null;
  canChangePack?: boolean;
  onClose: () => void;
  onSaved: (id: string) => void;
}

/** Adds a medicine, or edits one: its pack, tax and law, and shelf, never its stock or prices. */
export function MedicineForm(props: MedicineFormProps) {
  if (!props.open) return null;
  return <FormBody {...props} />;
}

function FormBody({ medicine, canChangePack = true, onClose, onSaved }: MedicineFormProps) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [opened] = useState(() => (medicine ? fieldsOf(medicine) : newMedicineFields()));
  const [f, setF] = useState<MedicineFields>(opened);
  const [reorder, setReorder] = useState(() => reorderText(opened.reorder_units, opened.pack_size));
  const [refusal, setRefusal] = useState<{ error: AppError; key: Key | null } | null>(null);
  const units = reorderUnits(reorder, f.pack_size);
  const values = { ...f, reorder_units: units };
  const dirty = !sameFields(values, opened);

  const save = useMutation({
    mutationFn: (input: MedicineFields) => saveMedicine(api, medicine ? [medicine.id, medicine.version] : null, input),
    onSuccess: (id, input) => {
      void client.invalidateQueries({ queryKey: MEDICINES_KEY });
      void client.invalidateQueries({ queryKey: medicineKey(id) });
      void client.invalidateQueries({ queryKey: STOCK_SUMMARY_KEY });
      toast(medicine ? "Medicine updated" : `${input.name.trim()} added`);
      onSaved(id);
    },
    onError: (e) => {
      const error = normalizeError(e);
      const key = refusedField(error.message);
      setRefusal({ error, key });
      if (key) focusWhenReady(document.getElementById(idOf(key)));
    },
  });
  const submit = () => {
    if (save.isPending) return;
    setRefusal(null);
    save.mutate(values);
  };
  const cancel = () => {
    if (save.isPending || !dirty || window.confirm("Close without saving these changes?")) onClose();
  };

  // Ctrl+S is the form's own while it is in front: it saves the medicine and nothing behind it.
  const saveKey = (e: KeyboardEvent) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "s") return;
    e.preventDefault();
    submit();
  };

  const set = <K extends Key>(key: K, value: MedicineFields[K]) => {
    setF((w) => ({ ...w, [key]: value }));
    setRefusal((r) => (r?.key === key ? null : r));
  };
  const errorAt = (key: Key) => (refusal?.key === key ? refusal.error.message : undefined);
  const text = (key: Key, maxLength: number) => ({
    id: idOf(key),
    value: f[key] as string,
    maxLength,
    "data-nav": "",
    onChange: (e: ChangeEvent<HTMLInputElement>) => set(key, e.target.value as never),
  });
  const looseUnit = f.loose_unit || "unit";
  const schedule = SCHEDULE_OPTIONS.find((o) => o.value === f.schedule);

  return (
    <Dialog
      open
      wide
      title={medicine ? `Edit ${medicine.name}` : "Add a medicine"}
      onClose={cancel}
      onKey={saveKey}
      footer={
        <>
          <span className="mr-auto text-xs text-slate-500">{modKeyLabel()}+S to save</span>
          <Button variant="secondary" onClick={cancel}>
            Cancel
          </Button>
          <Button id="medicine-save" type="submit" form="medicine-form" busy={save.isPending}>
            {medicine ? "Save changes" : "Add medicine"}
          </Button>
        </>
      }
    >
      <form
        id="medicine-form"
        className="space-y-5"
        onKeyDown={enterMovesNext}
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
        data-medicine-form=""
      >
        <div className="grid gap-3 md:grid-cols-2">
          <Field label="Name *" hint="As printed on the pack, with strength: Dolo 650" error={errorAt("name")} className="md:col-span-2">
            <TextInput {...text("name", 200)} />
          </Field>
          <Field label="Manufacturer">
            <TextInput {...text("manufacturer", 200)} />
          </Field>
          <Field label="Composition (salt)" hint="Used to find substitutes">
            <TextInput {...text("salt", 500)} placeholder="Paracetamol 650mg" />
          </Field>
        </div>

        <fieldset className="space-y-3">
          <legend className="mb-2 text-sm font-semibold text-slate-800">Pack</legend>
          <div className="grid gap-3 md:grid-cols-3">
            <Field label="Sold as">
              <SelectInput id={idOf("pack_unit")} data-nav="" value={f.pack_unit} onChange={(e) => set("pack_unit", e.target.value)}>
                {PACK_UNITS.map((u) => (
                  <option key={u} value={u}>
                    {u}
                  </option>
                ))}
              </SelectInput>
            </Field>
            <Field
              label="Units in one pack"
              hint={canChangePack ? "1 for a bottle or tube sold whole" : "Locked: stock is already counted in this pack"}
              error={errorAt("pack_size")}
            >
              <TextInput
                id={idOf("pack_size")}
                type="number"
                min={1}
                max={10000}
                data-nav=""
                disabled={!canChangePack}
                value={String(f.pack_size)}
                onChange={(e) => set("pack_size", packSizeOf(e.target.value))}
              />
            </Field>
            <Field label="One unit is a">
              <TextInput {...text("loose_unit", 20)} placeholder="tablet" disabled={f.pack_size === 1} />
            </Field>
          </div>
          {f.pack_size > 1 && (
            <Switch
              checked={f.sell_loose}
              onChange={(v) => set("sell_loose", v)}
              label="Can be sold loose"
              hint={`Cut strips: the bill charges per ${looseUnit} (MRP ÷ ${f.pack_size}).`}
            />
          )}
        </fieldset>

        <fieldset className="space-y-3">
          <legend className="mb-2 text-sm font-semibold text-slate-800">Tax and law</legend>
          <div className="space-y-1.5">
            <p className="text-xs font-semibold tracking-wide text-slate-600 uppercase">GST rate</p>
            <Segmented
              label="GST rate"
              value={String(f.gst_rate_bp)}
              onChange={(v) => set("gst_rate_bp", Number(v))}
              options={GST_RATES_BP.map((bp) => ({ value: String(bp), label: formatRate(bp) }))}
            />
          </div>
          <div className="space-y-1.5">
            <p className="text-xs font-semibold tracking-wide text-slate-600 uppercase">Schedule</p>
            <Segmented
              label="Schedule"
              value={f.schedule}
              onChange={(v) => set("schedule", v)}
              options={SCHEDULE_OPTIONS.map((o) => ({ value: o.value, label: o.label, hint: o.hint }))}
            />
            {schedule && <p className="text-xs text-slate-500">{schedule.hint}</p>}
          </div>
          <div className="grid gap-3 md:grid-cols-3">
            <Field label="HSN code" hint="3004 for most medicines" error={errorAt("hsn")}>
              <TextInput
                id={idOf("hsn")}
                inputMode="numeric"
                maxLength={8}
                data-nav=""
                value={f.hsn}
                onChange={(e) => set("hsn", e.target.value.replace(/\D/g, ""))}
              />
            </Field>
            <Field label="Type">
              <SelectInput id={idOf("product_type")} data-nav="" value={f.product_type} onChange={(e) => set("product_type", e.target.value)}>
                {PRODUCT_CATEGORIES.map((t) => (
                  <option key={t} value={t}>
                    {capital(t)}
                  </option>
                ))}
              </SelectInput>
            </Field>
            <Field label="Storage">
              <SelectInput id={idOf("storage")} data-nav="" value={f.storage} onChange={(e) => set("storage", e.target.value)}>
                {STORAGE_CONDITIONS.map((s) => (
                  <option key={s} value={s}>
                    {s || "Room temperature"}
                  </option>
                ))}
              </SelectInput>
            </Field>
          </div>
        </fieldset>

        <fieldset className="space-y-3">
          <legend className="mb-2 text-sm font-semibold text-slate-800">Shelf</legend>
          <div className="grid gap-3 md:grid-cols-2">
            <Field label="Rack">
              <TextInput {...text("rack", 100)} placeholder="A3" />
            </Field>
            <Field
              label={`Reorder at (${f.pack_unit}s)`}
              hint={units > 0 ? `= ${qty(units, f)}` : "0 = no alert"}
              error={units < 0 ? "Enter a number" : errorAt("reorder_units")}
            >
              <TextInput id={idOf("reorder_units")} inputMode="decimal" data-nav="" value={reorder} onChange={(e) => setReorder(e.target.value)} />
            </Field>
            <Field label="Barcode" hint="Scan the pack" error={errorAt("barcode")}>
              <TextInput {...text("barcode", 64)} />
            </Field>
            <Field label="Category">
              <TextInput {...text("category", 100)} placeholder="Analgesic" />
            </Field>
          </div>
        </fieldset>
        <ErrorBox error={refusal?.error} />
      </form>
    </Dialog>
  );
}
