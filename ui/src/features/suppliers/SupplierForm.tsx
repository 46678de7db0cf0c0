import { useEffect, useState, type FormEvent, type KeyboardEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Button, Dialog, ErrorBox, Field, Segmented, TextArea, TextInput, useAttempt } from "../../lib/kit";
import { useSession } from "../session";
import { saveSupplier, type Supplier, type SupplierFields, supplierKey, SUPPLIERS_KEY } from "./calls";
import { readCreditDays, readOpeningDue } from "./format";

type Texts = Omit<SupplierFields, "credit_days"> & { credit_days: string };

function textsOf(s: Supplier | null, name: string): Texts {
  if (!s) return { name, contact_person: "", phone: "", email: "", address: "", gstin: "", state_code: "", dl_no: "", credit_days: "", notes: "" };
  return { ...s, credit_days: s.credit_days ? String(s.credit_days) : "" };
}

export interface SupplierFormProps {
  /** the supplier to edit, or null for a new one */
  supplier: Supplier | null;
  /** a new supplier's name to start with */
  name?: string;
  onClose: () => void;
  onSaved: (s: Supplier) => void;
}

/** Adds a supplier (with what was owed from the old book) or edits one. */
export function SupplierForm({ supplier, name = "", onClose, onSaved }: SupplierFormProps) {
  const { api } = useSession();
  const client = useQueryClient();
  const [f, setF] = useState<Texts>(() => textsOf(supplier, name));
  const [due, setDue] = useState("");
  const [active, setActive] = useState(supplier?.active ?? true);
  const { busy, error, setError, attempt } = useAttempt();
  // Runs after the dialog's own first focus (children's effects run first), so the name takes the keys.
  useEffect(() => document.getElementById("supplier-name")?.focus(), []);
  const set = (key: keyof Texts, upper = false) => (e: { target: { value: string } }) =>
    setF((old) => ({ ...old, [key]: upper ? e.target.value.toUpperCase() : e.target.value }));

  const submit = async (e?: FormEvent) => {
    e?.preventDefault();
    const days = readCreditDays(f.credit_days);
    if (!days.ok) return setError({ code: "validation", message: days.message });
    const opening = supplier ? ({ ok: true, value: null } as const) : readOpeningDue(due);
    if (!opening.ok) return setError({ code: "validation", message: opening.message });
    const input: SupplierFields = { ...f, credit_days: days.value, state_code: supplier?.state_code ?? "" };
    const saved = await attempt(() => saveSupplier(api, supplier ? [supplier.id, supplier.version] : null, input, active, opening.value));
    if (!saved) return;
    await Promise.all([
      client.invalidateQueries({ queryKey: SUPPLIERS_KEY }),
      client.invalidateQueries({ queryKey: supplierKey(saved.id) }),
    ]);
    onSaved(saved);
  };
  const enterSaves = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") void submit(e);
  };
  const line = (key: keyof Texts, label: string, extra: Partial<React.ComponentProps<"input">> = {}, hint?: string, upper = false) => (
    <Field label={label} hint={hint}>
      <TextInput id={`supplier-${key.replace(/_/g, "-")}`} value={f[key]} onChange={set(key, upper)} onKeyDown={enterSaves} autoComplete="off" {...extra} />
    </Field>
  );

  return (
    <Dialog
      open
      wide
      id="supplier-form"
      title={supplier ? `Edit ${supplier.name}` : "New supplier"}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="supplier-save" type="submit" form="supplier-form-body" busy={busy}>
            Save supplier
          </Button>
        </>
      }
    >
      <form id="supplier-form-body" onSubmit={submit} className="grid gap-3 sm:grid-cols-2">
        {line("name", "Name")}
        {line("contact_person", "Contact person")}
        {line("phone", "Phone", { type: "tel", inputMode: "tel" })}
        {line("email", "Email", { type: "email" })}
        {line("gstin", "GSTIN", { maxLength: 15 }, "Sets the state: other states are charged IGST", true)}
        {line("dl_no", "Drug licence no.", {}, "Wholesale 20B / 21B — keep on file", true)}
        {line("credit_days", "Credit days", { inputMode: "numeric" }, "A bill is overdue after this. Empty = pay on delivery")}
        {!supplier && (
          <Field label="Already owe them (₹)" hint="From the old book">
            <TextInput id="supplier-due" inputMode="decimal" autoComplete="off" value={due} onChange={(e) => setDue(e.target.value)} onKeyDown={enterSaves} />
          </Field>
        )}
        <Field label="Address">
          <TextArea id="supplier-address" rows={2} value={f.address} onChange={set("address")} />
        </Field>
        <Field label="Notes" hint="Order days, sales rep…">
          <TextArea id="supplier-notes" rows={2} value={f.notes} onChange={set("notes")} />
        </Field>
        {supplier && (
          <Field label="Status">
            <Segmented
              id="supplier-active"
              label="Status"
              value={active ? "on" : "off"}
              onChange={(v) => setActive(v === "on")}
              options={[
                { value: "on", label: "Active" },
                { value: "off", label: "Switched off" },
              ]}
            />
          </Field>
        )}
        <div className="sm:col-span-2">
          <ErrorBox error={error} id="supplier-form-error" />
        </div>
      </form>
    </Dialog>
  );
}
