import { useEffect, useRef, useState, type FormEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import { Trash2 } from "lucide-react";
import { todayIst } from "../../lib/formats";
import { enterMovesNext, focusWhenReady } from "../../lib/keys";
import { Button, Dialog, ErrorBox, Field, Segmented, StatusNote, TextArea, TextInput, useAttempt } from "../../lib/kit";
import { useSession } from "../session";
import { ItemSearch } from "../purchases";
import type { Medicine } from "../inventory";
import { createRx, customersByPhone, phoneKey, updateRx, type RxDelivery, type RxOrderDetail, type RxSource } from "./calls";
import { SOURCE_LABEL, emptyForm, formInput, formLine, formProblem, hasLoose, lastTenDigits, linkedForm, withPhone, type FormLine, type RxForm } from "./order";

const SOURCES = (Object.keys(SOURCE_LABEL) as RxSource[]).map((value) => ({ value, label: SOURCE_LABEL[value] }));
const DELIVERIES: { value: RxDelivery; label: string }[] = [
  { value: "pickup", label: "Pickup" },
  { value: "home", label: "Home delivery" },
];

function startForm(detail: RxOrderDetail | null): RxForm {
  if (!detail) return emptyForm();
  const o = detail.order;
  return {
    source: o.source,
    customer_id: o.customer_id,
    customer_name: o.customer_name,
    customer_phone: o.customer_phone,
    address: o.address,
    patient_name: o.patient_name,
    prescriber_name: o.prescriber_name,
    delivery: o.delivery,
    due_by: o.due_by,
    note: o.note,
    lines: detail.lines.map(formLine),
  };
}

function LineRow({ line, onChange, onRemove }: { line: FormLine; onChange: (change: Partial<FormLine>) => void; onRemove: () => void }) {
  const m = line.medicine;
  const count = (key: "packs" | "loose", label: string, unit: string) => (
    <span className="flex items-center gap-1.5">
      <TextInput
        inputMode="numeric"
        data-nav=""
        aria-label={`${m.name} ${label}`}
        autoComplete="off"
        className="w-16"
        value={line[key]}
        onChange={(e) => onChange({ [key]: e.target.value })}
      />
      <span className="w-12 truncate text-xs text-slate-600">{unit}</span>
    </span>
  );
  return (
    <li data-form-line={m.name} className="grid grid-cols-[minmax(8rem,1fr)_auto_auto_auto_auto] items-center gap-2 px-3 py-2">
      <span className="text-sm font-medium text-slate-900">{m.name}</span>
      {count("packs", "packs", m.pack_unit || "pack")}
      {hasLoose(m) ? count("loose", "loose", m.loose_unit || "loose") : <span />}
      <TextInput
        data-nav=""
        aria-label={`${m.name} note`}
        placeholder="Note"
        maxLength={200}
        autoComplete="off"
        className="w-40"
        value={line.note}
        onChange={(e) => onChange({ note: e.target.value })}
      />
      <Button variant="ghost" size="sm" aria-label={`Remove ${m.name}`} onClick={onRemove}>
        <Trash2 className="size-4" aria-hidden />
      </Button>
    </li>
  );
}

/** The new-order and edit form; saving answers the saved order's detail. */
export function OrderForm({ detail, onClose, onSaved }: { detail: RxOrderDetail | null; onClose: () => void; onSaved: (d: RxOrderDetail) => void }) {
  const { api } = useSession();
  const [form, setForm] = useState<RxForm>(() => startForm(detail));
  const [requestId] = useState(() => crypto.randomUUID());
  // The digits the link was made on, and digits whose link was undone by hand.
  const [linkedDigits, setLinkedDigits] = useState(() => (detail?.order.customer_id ? lastTenDigits(detail.order.customer_phone) : null));
  const [unlinked, setUnlinked] = useState<string | null>(null);
  const { busy, error, attempt } = useAttempt();
  const search = useRef<HTMLInputElement>(null);
  const set = (change: Partial<RxForm>) => setForm((f) => ({ ...f, ...change }));

  useEffect(() => {
    // The medicine search is one of the fields Enter walks through.
    search.current?.setAttribute("data-nav", "");
    if (!detail) focusWhenReady(search.current);
  }, [detail]);

  const digits = lastTenDigits(form.customer_phone);
  const found = useQuery({
    queryKey: phoneKey(digits ?? ""),
    queryFn: () => customersByPhone(api, digits!),
    enabled: digits !== null,
  });
  useEffect(() => {
    if (digits === null || digits === unlinked || !found.data) return;
    const linked = linkedForm(form, digits, found.data.rows);
    if (!linked) return;
    setForm(linked);
    setLinkedDigits(digits);
  }, [digits, unlinked, found.data]); // eslint-disable-line react-hooks/exhaustive-deps

  const updateLine = (index: number, change: Partial<FormLine>) =>
    setForm((f) => ({ ...f, lines: f.lines.map((l, i) => (i === index ? { ...l, ...change } : l)) }));
  const add = (m: Medicine) =>
    setForm((f) =>
      f.lines.some((l) => l.medicine.id === m.id)
        ? f
        : { ...f, lines: [...f.lines, { medicine: { id: m.id, name: m.name, pack_size: m.pack_size, pack_unit: m.pack_unit, loose_unit: m.loose_unit }, packs: "1", loose: "", note: "" }] },
    );

  const problem = formProblem(form);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (problem || busy) return;
    const input = formInput(form);
    const saved = await attempt(() => (detail ? updateRx(api, detail.order.id, detail.order.version, input) : createRx(api, requestId, input)));
    if (saved) onSaved(saved);
  };

  return (
    <Dialog
      open
      wide
      id="rx-form"
      title={detail ? `Edit order ${detail.order.order_no}` : "New prescription order"}
      onClose={onClose}
      footer={
        <>
          <StatusNote text={problem} />
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="rx-form-save" type="submit" form="rx-form-form" busy={busy} disabled={problem !== null}>
            {detail ? "Save changes" : "Take order"}
          </Button>
        </>
      }
    >
      {/* Enter moves from field to field; from the last (or the button) the order is taken. */}
      <form id="rx-form-form" noValidate onSubmit={submit} onKeyDown={enterMovesNext} className="space-y-4">
        <ErrorBox error={error} id="rx-form-error" />
        <Field label="Came by">
          <Segmented id="rx-source" label="Came by" options={SOURCES} value={form.source} onChange={(source) => set({ source })} />
        </Field>
        <div className="grid gap-3 sm:grid-cols-2">
          <Field label="Customer name">
            <TextInput id="rx-customer" data-nav="" maxLength={120} autoComplete="off" value={form.customer_name} onChange={(e) => set({ customer_name: e.target.value })} />
          </Field>
          <Field
            label="Phone"
            hint={
              form.customer_id ? (
                <>
                  Linked to the customer list{" "}
                  <button
                    type="button"
                    id="rx-unlink"
                    className="text-brand-700 underline"
                    onClick={() => {
                      setUnlinked(digits);
                      setLinkedDigits(null);
                      set({ customer_id: null });
                    }}
                  >
                    unlink
                  </button>
                </>
              ) : undefined
            }
          >
            <TextInput
              id="rx-phone"
              data-nav=""
              type="tel"
              inputMode="tel"
              maxLength={16}
              autoComplete="off"
              value={form.customer_phone}
              onChange={(e) => setForm((f) => withPhone(f, e.target.value, linkedDigits))}
            />
          </Field>
          <Field label="Patient (if someone else)">
            <TextInput id="rx-patient" data-nav="" maxLength={120} autoComplete="off" value={form.patient_name} onChange={(e) => set({ patient_name: e.target.value })} />
          </Field>
          <Field label="Doctor">
            <TextInput id="rx-doctor" data-nav="" maxLength={120} autoComplete="off" value={form.prescriber_name} onChange={(e) => set({ prescriber_name: e.target.value })} />
          </Field>
        </div>
        <div className="grid gap-3 sm:grid-cols-[auto_1fr_auto]">
          <Field label="Delivery">
            <Segmented id="rx-delivery" label="Delivery" options={DELIVERIES} value={form.delivery} onChange={(delivery) => set({ delivery })} />
          </Field>
          <Field label="Address">
            <TextInput id="rx-address" data-nav="" maxLength={300} autoComplete="off" value={form.address} onChange={(e) => set({ address: e.target.value })} />
          </Field>
          <Field label="Wanted by">
            <TextInput id="rx-due" data-nav="" type="date" min={todayIst()} value={form.due_by} onChange={(e) => set({ due_by: e.target.value })} />
          </Field>
        </div>
        <section className="space-y-2">
          <h3 className="text-xs font-semibold tracking-wide text-slate-600 uppercase">Medicines</h3>
          {/* While the search holds text, its Enter and Escape belong to it, not to the form or the dialog. */}
          <div
            onKeyDown={(e) => {
              if ((e.target as HTMLInputElement).value === "") return;
              if (e.key === "Enter") e.preventDefault();
              if (e.key === "Escape") e.stopPropagation();
            }}
          >
            <ItemSearch id="rx-item-search" inputRef={search} onPick={add} />
          </div>
          {form.lines.length > 0 && (
            <ul className="divide-y divide-slate-100 rounded-lg border border-slate-200">
              {form.lines.map((line, i) => (
                <LineRow
                  key={line.medicine.id}
                  line={line}
                  onChange={(change) => updateLine(i, change)}
                  onRemove={() => setForm((f) => ({ ...f, lines: f.lines.filter((_, j) => j !== i) }))}
                />
              ))}
            </ul>
          )}
        </section>
        <Field label="Note">
          <TextArea id="rx-note" rows={2} maxLength={500} value={form.note} onChange={(e) => set({ note: e.target.value })} />
        </Field>
        {!detail && <p className="text-xs text-slate-600">Photos of the prescription can be added once the order is taken.</p>}
      </form>
    </Dialog>
  );
}
