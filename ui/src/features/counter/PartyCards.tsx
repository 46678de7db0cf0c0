import { useEffect, useRef, useState } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { formatIsoDate, formatMoney } from "../../lib/formats";
import { useListNav } from "../../lib/keys";
import { ACTIVE_OPTION, Badge, cx, PickList, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { CustomerDialog } from "../customers";
import { walkInText, withRepeated, withWalkIn, type CounterBill } from "./bill";
import { RxPhotoStrip } from "../rx-photos";
import { addPrescriber, type Customer, customerSearchKey, type Prescriber, PRESCRIBERS_KEY, repeatBill, searchCustomers, searchPrescribers } from "./calls";

type SetBill = (change: (b: CounterBill) => CounterBill) => void;
type Row = Customer | { save: string };

const CUSTOMER_WAIT_MS = 120;
const clearedCustomer = {
  customer_id: null,
  customer_name: "",
  customer_phone: "",
  customer_address: "",
  customer_gstin: "",
  customer_state: "",
};

/** Who the bill is for: a saved customer (with khata) or a walk-in by name or phone. */
export function CustomerCard({ bill, setBill, inputRef, onTyped, onChosen }: {
  bill: CounterBill;
  setBill: SetBill;
  inputRef: React.RefObject<HTMLInputElement | null>;
  /** the text last typed in the field (null once a customer is chosen or cleared), kept should the counter be left */
  onTyped: (text: string | null) => void;
  /** a saved customer was put on the bill */
  onChosen: () => void;
}) {
  const { api, can } = useSession();
  const toast = useToast();
  // An order billed from the board carries both the name and the phone: the name is shown.
  const walkIn = walkInText(bill);
  const [text, setTextState] = useState<string | null>(null);
  // Leaving the field reads the text from here: a choice that moves the focus on can blur the
  // field before it is drawn again, when the field's handlers still see the typed text.
  const typedText = useRef<string | null>(null);
  const setText = (value: string | null) => {
    typedText.current = value;
    setTextState(value);
  };
  const [asked, setAsked] = useState<string | null>(null);
  const timer = useRef(0);
  const typing = text ?? walkIn;
  const search = useQuery({
    queryKey: customerSearchKey(asked ?? ""),
    queryFn: () => searchCustomers(api, asked ?? ""),
    enabled: asked !== null && can("customers_read"),
    placeholderData: keepPreviousData,
  });
  const found = asked !== null ? (search.data ?? []) : [];
  // The last row saves the typed text as a new customer, for those who may.
  const typed = typing.trim();
  const canSave = asked !== null && typed !== "" && can("customers_write");
  const rows: Row[] = [...found, ...(canSave ? [{ save: typed }] : [])];
  const [seed, setSeed] = useState<string | null>(null);
  // The rows on screen answer the text in the field only once its search has come back.
  const answered = asked === typing.trim() && !search.isFetching && !search.isPlaceholderData && search.data !== undefined;
  // An Enter typed before that answer: its first row is taken when the answer comes.
  const [waiting, setWaiting] = useState<string | null>(null);
  const pick = (row: Row) => {
    if ("save" in row) {
      setSeed(row.save);
      setAsked(null);
      setWaiting(null);
    } else choose(row);
  };
  const choose = (c: Customer) => {
    window.clearTimeout(timer.current);
    setBill((b) => ({
      ...b,
      party: {
        ...b.party,
        customer_id: c.id,
        customer_name: c.name,
        customer_phone: c.phone,
        customer_address: c.address,
        customer_gstin: c.gstin,
        customer_state: c.state_code,
      },
      customer_balance: c.balance,
    }));
    setText(null);
    onTyped(null);
    setAsked(null);
    setWaiting(null);
    onChosen();
  };
  const nav = useListNav(rows, pick, () => setAsked(null));
  useEffect(() => {
    if (waiting === null || !answered || waiting !== typing.trim()) return;
    setWaiting(null);
    if (found[0]) choose(found[0]);
  }, [waiting, answered, typing, found]); // eslint-disable-line react-hooks/exhaustive-deps
  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !answered && asked !== null) {
      e.preventDefault();
      setWaiting(typing.trim());
      return;
    }
    nav.onKeyDown(e);
  };
  // The typed name or phone is the walk-in's from each pause on, so the held copy of the bill
  // has it even while the field is still being typed in.
  const takeWalkIn = (typed: string) => setBill((b) => withWalkIn(b, typed));
  const ask = (q: string) => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setAsked(q.trim()), CUSTOMER_WAIT_MS);
  };
  const leave = () => {
    window.setTimeout(() => setAsked(null), 100);
    const typed = typedText.current;
    if (typed === null) return;
    setText(null);
    window.clearTimeout(timer.current);
    takeWalkIn(typed);
  };
  const saved = bill.party.customer_id !== null;
  const balance = bill.customer_balance ?? 0;
  const repeat = async () => {
    try {
      const offer = await repeatBill(api, bill.party.customer_id!);
      if (!offer) return toast("No earlier bill for this customer", "info");
      const { added } = withRepeated(bill, offer);
      setBill((b) => withRepeated(b, offer).bill);
      const skipped = offer.skipped.length > 0 ? ` · not in stock: ${offer.skipped.join(", ")}` : "";
      toast(`Added ${added} from ${offer.bill_no} (${formatIsoDate(offer.bill_date)})${skipped}`, skipped ? "warning" : "success");
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };
  return (
    <section className="rounded-xl border border-slate-200 bg-white p-3 text-sm" id="counter-customer-card">
      <div className="mb-2 flex items-center justify-between">
        <h2 className="font-medium text-slate-900">
          Customer <kbd className="text-[11px] text-slate-600">F4</kbd>
        </h2>
        {(saved || bill.party.customer_name) && (
          <button
            type="button"
            id="counter-customer-clear"
            className="text-xs font-medium text-brand-700 hover:underline"
            onClick={() => {
              onTyped(null);
              setBill((b) => ({ ...b, party: { ...b.party, ...clearedCustomer }, customer_balance: null }));
            }}
          >
            Clear
          </button>
        )}
      </div>
      {saved ? (
        <div id="counter-customer-chosen">
          <div className="font-medium text-slate-900">{bill.party.customer_name}</div>
          <div className="text-slate-700">{bill.party.customer_phone || "No phone"}</div>
          {balance > 0 && <div className="text-amber-700">Owes {formatMoney(balance)} on khata</div>}
          {balance < 0 && <div className="text-green-700">{formatMoney(-balance)} in advance</div>}
          <button type="button" id="counter-repeat" className="mt-1 text-xs font-medium text-brand-700 hover:underline" onClick={() => void repeat()}>
            Repeat last bill
          </button>
        </div>
      ) : (
        <div className="relative">
          <input
            ref={inputRef}
            id="counter-customer"
            aria-label="Customer"
            autoComplete="off"
            placeholder="Phone or name (optional)"
            className="w-full rounded border border-slate-300 bg-white px-2 py-1.5 text-slate-900"
            value={typing}
            onFocus={() => can("customers_read") && setAsked(bill.party.customer_name.trim())}
            onChange={(e) => {
              setText(e.target.value);
              onTyped(e.target.value);
              setWaiting(null);
              ask(e.target.value);
            }}
            onKeyDown={onKeyDown}
            onBlur={leave}
          />
          {rows.length > 0 && (
            <div ref={nav.listRef as React.RefObject<HTMLDivElement>} role="listbox" aria-busy={!answered || undefined} className="absolute inset-x-0 top-full z-20 mt-1 max-h-64 overflow-auto rounded-lg border border-slate-200 bg-white shadow-lg">
              {rows.map((c, i) => (
                <div
                  key={"save" in c ? "save" : c.id}
                  data-customer-row={"save" in c ? "save" : c.name}
                  {...nav.optionProps(i)}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    pick(c);
                  }}
                  className={cx("flex cursor-pointer justify-between gap-2 px-3 py-1.5", i === nav.active ? ACTIVE_OPTION : "")}
                >
                  {"save" in c ? (
                    <span className="text-brand-700">Save “{c.save}” as a customer</span>
                  ) : (
                    <>
                      <span className="text-slate-900">{c.name}</span>
                      <span className="text-xs text-slate-600">
                        {c.phone || "—"}
                        {c.balance > 0 && <span className="ml-1 text-amber-700">owes {formatMoney(c.balance)}</span>}
                      </span>
                    </>
                  )}
                </div>
              ))}
            </div>
          )}
          {bill.party.customer_phone && <div className="mt-1 text-xs text-slate-600">Walk-in · {bill.party.customer_phone}</div>}
        </div>
      )}
      {seed !== null && <CustomerDialog seed={seed} onSaved={choose} onClose={() => setSeed(null)} />}
    </section>
  );
}

/** The doctor, the patient and their addresses, open by itself for a scheduled medicine. */
export function PrescriptionCard({ bill, setBill }: { bill: CounterBill; setBill: SetBill }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const scheduled = bill.lines.some((l) => l.medicine.schedule !== "none");
  const [opened, setOpened] = useState(false);
  const open = opened || scheduled || bill.party.prescriber_name !== "" || bill.party.patient_name !== "";
  const prescribers = useQuery({ queryKey: PRESCRIBERS_KEY, queryFn: () => searchPrescribers(api), enabled: open });
  const choose = (p: Prescriber | null) =>
    setBill((b) => ({ ...b, party: { ...b.party, prescriber_id: p?.id ?? null, prescriber_name: p?.name ?? "", prescriber_reg: p?.reg_no ?? "" } }));
  const add = async (name: string) => {
    try {
      const p = await addPrescriber(api, name);
      void client.invalidateQueries({ queryKey: PRESCRIBERS_KEY });
      return p;
    } catch (e) {
      toast(normalizeError(e).message, "error");
      return null;
    }
  };

  if (!open) {
    return (
      <button type="button" id="counter-rx-open" className="rounded-xl border border-dashed border-slate-300 p-2 text-sm text-slate-700 hover:bg-slate-50" onClick={() => setOpened(true)}>
        Add doctor / patient
      </button>
    );
  }
  const party = (key: "patient_name" | "patient_address", value: string) => setBill((b) => ({ ...b, party: { ...b.party, [key]: value } }));
  return (
    <section className={cx("rounded-xl border bg-white p-3 text-sm", scheduled ? "border-violet-400" : "border-slate-200")} id="counter-rx">
      <div className="mb-2 flex items-center gap-2">
        <h2 className="font-medium text-slate-900">Prescription</h2>
        {scheduled && <Badge tone="violet">Scheduled drug</Badge>}
      </div>
      <PickList
        id="counter-doctor"
        label="Doctor"
        placeholder="Doctor"
        emptyLabel="No doctor"
        items={prescribers.data ?? []}
        keyOf={(p) => p.id}
        labelOf={(p) => p.name}
        detailOf={(p) => [p.reg_no, p.clinic].filter(Boolean).join(" · ")}
        value={bill.party.prescriber_id ?? ""}
        valueLabel={bill.party.prescriber_name}
        onPick={choose}
        onAdd={add}
        addLabel={(text) => `Add doctor “${text}”`}
      />
      {(
        [
          ["counter-patient", "patient_name", "Patient name (if not the customer)"],
          ["counter-patient-address", "patient_address", "Patient address (Schedule H1 / X)"],
        ] as const
      ).map(([id, key, label]) => (
        <input
          key={key}
          id={id}
          aria-label={label}
          placeholder={label}
          className="mt-2 w-full rounded border border-slate-300 bg-white px-2 py-1.5 text-slate-900"
          value={bill.party[key]}
          onChange={(e) => party(key, e.target.value)}
        />
      ))}
      <RxPhotoStrip requestId={bill.request_id} saved={false} compact />
    </section>
  );
}
