// The customer dialog: a new customer (from the customers list or the counter) or an edit of a
// saved one. It saves through `save_customer`, refreshes the customer queries and hands the saved
// customer to its opener.
import { useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { parseRupees } from "../../lib/formats";
import { Button, Dialog, ErrorBox, Field, TextArea, TextInput, useAttempt } from "../../lib/kit";
import { useSession } from "../session";
import { type Customer, customerKey, CUSTOMERS_KEY, saveCustomer } from "./calls";
import { isPhoneText, rupeesText } from "./format";

export interface CustomerDialogProps {
  /** The customer to edit; none (or null) for a new customer. */
  customer?: Customer | null;
  /** A new customer's starting text: only digits, spaces and "+" go into Mobile, anything else into Name. */
  seed?: string;
  /** Called with the customer as saved; the dialog then closes through `onClose`. */
  onSaved?: (customer: Customer) => void;
  onClose: () => void;
}

interface Form {
  name: string;
  phone: string;
  gstin: string;
  address: string;
  limit: string;
  owes: string;
  notes: string;
}

function startForm(customer: Customer | null, seed: string): Form {
  if (customer) {
    return {
      name: customer.name,
      phone: customer.phone,
      gstin: customer.gstin,
      address: customer.address,
      limit: customer.credit_limit > 0 ? rupeesText(customer.credit_limit) : "",
      owes: "",
      notes: customer.notes,
    };
  }
  const text = seed.trim();
  const phone = text !== "" && isPhoneText(text);
  return { name: phone ? "" : text, phone: phone ? text : "", gstin: "", address: "", limit: "", owes: "", notes: "" };
}

/** Rupees typed in an optional field: 0 paise when empty, null when it doesn't read. */
const optionalRupees = (text: string) => (text.trim() === "" ? 0 : parseRupees(text));

export function CustomerDialog({ customer = null, seed = "", onSaved, onClose }: CustomerDialogProps) {
  const { api } = useSession();
  const client = useQueryClient();
  const [form, setForm] = useState(() => startForm(customer, seed));
  const { busy, error, setError, attempt } = useAttempt();
  const set = (key: keyof Form) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [key]: e.target.value }));

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const limit = optionalRupees(form.limit);
    const owes = optionalRupees(form.owes);
    if (limit === null || owes === null) {
      setError({ code: "validation", message: "Amounts look wrong — use rupees like 500 or 499.50" });
      return;
    }
    const saved = await attempt(() =>
      saveCustomer(api, {
        id: customer ? [customer.id, customer.version] : null,
        input: {
          name: form.name,
          phone: form.phone,
          address: form.address,
          gstin: form.gstin,
          state_code: customer?.state_code ?? "",
          credit_limit: limit,
          notes: form.notes,
        },
        opening_due: customer || form.owes.trim() === "" ? null : owes,
      }),
    );
    if (!saved) return;
    void client.invalidateQueries({ queryKey: CUSTOMERS_KEY });
    void client.invalidateQueries({ queryKey: customerKey(saved.id) });
    onSaved?.(saved);
    onClose();
  };

  return (
    <Dialog
      open
      title={customer ? `Edit ${customer.name}` : "New customer"}
      onClose={onClose}
      id="customer-dialog"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="customer-save" type="submit" form="customer-form" busy={busy}>
            Save customer
          </Button>
        </>
      }
    >
      <form id="customer-form" onSubmit={submit} className="space-y-4">
        <Field label="Name">
          <TextInput id="customer-name" autoComplete="off" value={form.name} onChange={set("name")} />
        </Field>
        <div className="grid gap-4 sm:grid-cols-2">
          <Field label="Mobile">
            <TextInput id="customer-phone" type="tel" inputMode="tel" autoComplete="off" value={form.phone} onChange={set("phone")} />
          </Field>
          <Field label="GSTIN" hint="Business buyers only">
            <TextInput
              id="customer-gstin"
              autoComplete="off"
              maxLength={15}
              value={form.gstin}
              onChange={(e) => setForm((f) => ({ ...f, gstin: e.target.value.toUpperCase() }))}
            />
          </Field>
        </div>
        <Field label="Address" hint="Needed on Schedule H1 bills">
          <TextArea id="customer-address" rows={2} value={form.address} onChange={set("address")} />
        </Field>
        <div className="grid gap-4 sm:grid-cols-2">
          <Field label="Khata limit (₹)" hint="Empty = no limit">
            <TextInput id="customer-limit" inputMode="decimal" autoComplete="off" value={form.limit} onChange={set("limit")} />
          </Field>
          {!customer && (
            <Field label="Already owes (₹)" hint="From the old book">
              <TextInput id="customer-owes" inputMode="decimal" autoComplete="off" value={form.owes} onChange={set("owes")} />
            </Field>
          )}
        </div>
        {customer && (
          <Field label="Notes">
            <TextArea id="customer-notes" rows={2} value={form.notes} onChange={set("notes")} />
          </Field>
        )}
        <ErrorBox error={error} id="customer-dialog-error" />
      </form>
    </Dialog>
  );
}
