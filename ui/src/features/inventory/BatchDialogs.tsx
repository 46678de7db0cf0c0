import { useState, type ReactNode } from "react";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import type { Caller } from "../../lib/api";
import { normalizeError } from "../../lib/api";
import { enterMovesNext } from "../../lib/keys";
import { expiryLevel, formatMoney, parseExpiry, parseRupees } from "../../lib/formats";
import { Button, Dialog, ErrorBox, Field, ReasonChips, Segmented, StatusNote, TextInput, cx, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { addOpeningStock, adjustStock, type Batch, type Medicine, type MedicineDetail, medicineKey, MEDICINES_KEY, STOCK_SUMMARY_KEY, updateBatch } from "./calls";
import { ExpiryChip } from "./ExpiryChip";
import { qty } from "./inventory";
import { expiryHint, expiryText, looseMessage, rupeeText, unitsOf, type PackShape } from "./stockEntry";

/** Runs one batch command; on success refreshes the medicine, the list and the summary. */
function useBatchWrite<A>(medicineId: string, run: (api: Caller, args: A) => Promise<unknown>, done: () => void) {
  const { api } = useSession();
  const client = useQueryClient();
  return useMutation({
    mutationFn: (args: A) => run(api, args),
    onSuccess: () => {
      void client.invalidateQueries({ queryKey: MEDICINES_KEY });
      void client.invalidateQueries({ queryKey: medicineKey(medicineId) });
      void client.invalidateQueries({ queryKey: STOCK_SUMMARY_KEY });
      done();
    },
  });
}

const HINT_TONES = { plain: "text-slate-500", error: "text-red-600", expired: "font-semibold text-red-700", near: "font-semibold text-amber-700" };

function ExpiryField({ id, label, value, onChange, today }: { id: string; label: string; value: string; onChange: (v: string) => void; today: string }) {
  const hint = expiryHint(value, today);
  return (
    <Field label={label} hint={<span className={HINT_TONES[hint.tone]}>{hint.text}</span>}>
      <TextInput id={id} data-nav="" maxLength={10} placeholder="08/27" value={value} onChange={(e) => onChange(e.target.value)} />
    </Field>
  );
}

function QtyEntry({ label, pack, packs, loose, onPacks, onLoose }: {
  label: string;
  pack: PackShape;
  packs: string;
  loose: string;
  onPacks: (v: string) => void;
  onLoose: (v: string) => void;
}) {
  const unit = pack.loose_unit || "units";
  return (
    <div className="grid grid-cols-2 gap-3">
      <Field label={`${label} (${pack.pack_unit}s)`}>
        <TextInput id="qty-packs" data-nav="" type="number" min={0} step={1} value={packs} onChange={(e) => onPacks(e.target.value)} />
      </Field>
      {pack.pack_size > 1 && (
        <Field label={`+ loose ${unit}`} hint={`Less than ${pack.pack_size}`}>
          <TextInput id="qty-loose" data-nav="" type="number" min={0} max={pack.pack_size - 1} step={1} value={loose} onChange={(e) => onLoose(e.target.value)} />
        </Field>
      )}
    </div>
  );
}

// The fields are one form with the footer's confirm as its submit button: Enter moves on
// field by field and, on the last one, confirms.
const FORM_ID = "batch-form";

function Footer({ block, busy, label, danger, onClose }: { block: string | null; busy: boolean; label: string; danger?: boolean; onClose: () => void }) {
  return (
    <>
      <span className="mr-auto" data-block="">
        <StatusNote text={block} />
      </span>
      <Button variant="secondary" onClick={onClose}>
        Cancel
      </Button>
      <Button id="batch-confirm" type="submit" form={FORM_ID} variant={danger ? "danger" : "primary"} disabled={block !== null} busy={busy}>
        {label}
      </Button>
    </>
  );
}

const caps = (t: string) => t.toUpperCase();
const firstOf = (...messages: (string | null | false)[]) => messages.find((m): m is string => typeof m === "string") ?? null;

function Form({ onConfirm, children }: { onConfirm: () => void; children: ReactNode }) {
  return (
    <form
      id={FORM_ID}
      className="space-y-3"
      onKeyDown={enterMovesNext}
      onSubmit={(e) => {
        e.preventDefault();
        onConfirm();
      }}
    >
      {children}
    </form>
  );
}

/** Stock already on the shelf, as a new batch. */
export function OpeningStockDialog({ open, detail, onClose }: { open: boolean; detail: MedicineDetail; onClose: () => void }) {
  if (!open) return null;
  return <OpeningStockBody detail={detail} onClose={onClose} />;
}

function OpeningStockBody({ detail, onClose }: { detail: MedicineDetail; onClose: () => void }) {
  const { can } = useSession();
  const toast = useToast();
  const m = detail.medicine;
  const [batchNo, setBatchNo] = useState("");
  const [expiry, setExpiry] = useState("");
  const [mrp, setMrp] = useState(rupeeText(m.mrp));
  const [sale, setSale] = useState("");
  const [cost, setCost] = useState("");
  const [packs, setPacks] = useState("");
  const [loose, setLoose] = useState("");
  const costs = can("cost_view");

  const mrpPaise = parseRupees(mrp);
  const salePaise = sale.trim() === "" ? mrpPaise : parseRupees(sale);
  const costPaise = parseRupees(cost);
  const units = unitsOf(packs, loose, m);
  const block = firstOf(
    batchNo.trim() === "" && "Enter the batch number",
    !parseExpiry(expiry) && "Enter the expiry as MM/YY",
    (mrpPaise === null || mrpPaise <= 0) && "Enter the MRP",
    (salePaise === null || salePaise <= 0 || (mrpPaise !== null && salePaise > mrpPaise)) && "Selling price must be above zero and not more than MRP",
    costs && cost.trim() !== "" && costPaise === null && "Cost is not a valid amount",
    looseMessage(loose, m),
    (units === null || units === 0) && "Enter how many are in stock",
  );
  const write = useBatchWrite(m.id, addOpeningStock, () => {
    toast(`Added ${qty(units ?? 0, m)} of batch ${batchNo.trim().toUpperCase()}`);
    onClose();
  });
  const confirm = () => {
    if (block || write.isPending || mrpPaise === null) return;
    write.mutate({
      medicine_id: m.id,
      batch_no: batchNo,
      expiry,
      mfg_date: null,
      mrp: mrpPaise,
      sale: sale.trim() === "" ? null : salePaise,
      cost: costs && cost.trim() !== "" ? costPaise : null,
      packs: Number(packs || 0),
      loose: Number(loose || 0),
    });
  };
  const worth = units && mrpPaise ? Math.floor((mrpPaise * units) / Math.max(m.pack_size, 1)) : 0;

  return (
    <Dialog
      open
      title={`Add stock — ${m.name}`}
      onClose={onClose}
      footer={<Footer block={block} busy={write.isPending} label="Add stock" onClose={onClose} />}
    >
      <p className="text-sm text-slate-600">Stock already on the shelf. Stock from a supplier bill goes in through Purchases.</p>
      <Form onConfirm={confirm}>
        <div className="grid grid-cols-2 gap-3">
          <Field label="Batch number *">
            <TextInput id="stock-batch-no" data-nav="" maxLength={40} value={batchNo} onChange={(e) => setBatchNo(caps(e.target.value))} />
          </Field>
          <ExpiryField id="stock-expiry" label="Expiry *" value={expiry} onChange={setExpiry} today={detail.today} />
        </div>
        <div className={cx("grid gap-3", costs ? "grid-cols-3" : "grid-cols-2")}>
          <Field label={`MRP per ${m.pack_unit} *`}>
            <TextInput id="stock-mrp" data-nav="" inputMode="decimal" value={mrp} onChange={(e) => setMrp(e.target.value)} />
          </Field>
          <Field label="Selling price" hint="Blank = MRP">
            <TextInput id="stock-sale" data-nav="" inputMode="decimal" placeholder={mrp} value={sale} onChange={(e) => setSale(e.target.value)} />
          </Field>
          {costs && (
            <Field label="Cost (before GST)" hint="Optional">
              <TextInput id="stock-cost" data-nav="" inputMode="decimal" value={cost} onChange={(e) => setCost(e.target.value)} />
            </Field>
          )}
        </div>
        <QtyEntry label="Quantity" pack={m} packs={packs} loose={loose} onPacks={setPacks} onLoose={setLoose} />
        {units !== null && units > 0 && (
          <p className="text-sm text-slate-700" data-worth="">
            {qty(units, m)} · worth {formatMoney(worth)} at MRP
          </p>
        )}
        <ErrorBox error={write.error ? normalizeError(write.error) : null} />
      </Form>
    </Dialog>
  );
}

/** Corrects what was typed wrong in a batch, never its quantity. */
export function BatchEditDialog({ batch, detail, onClose }: { batch: Batch; detail: MedicineDetail; onClose: () => void }) {
  const { can } = useSession();
  const toast = useToast();
  const m = detail.medicine;
  const [batchNo, setBatchNo] = useState(batch.batch_no);
  const [expiry, setExpiry] = useState(expiryText(batch.expiry));
  const [mrp, setMrp] = useState(rupeeText(batch.mrp));
  const [sale, setSale] = useState(rupeeText(batch.sale));
  const [cost, setCost] = useState(rupeeText(batch.cost));
  const costs = can("cost_view");

  const mrpPaise = parseRupees(mrp);
  const salePaise = parseRupees(sale);
  const costPaise = parseRupees(cost);
  const typedExpiry = parseExpiry(expiry);
  const block = firstOf(
    batchNo.trim() === "" && "Enter the batch number",
    !typedExpiry && "Enter the expiry as MM/YY",
    (mrpPaise === null || mrpPaise <= 0) && "Enter the MRP",
    (salePaise === null || salePaise <= 0 || (mrpPaise !== null && salePaise > mrpPaise)) && "Selling price must be above zero and not more than MRP",
    costs && cost.trim() !== "" && costPaise === null && "Cost is not a valid amount",
  );
  const write = useBatchWrite(m.id, updateBatch, () => {
    toast("Batch updated");
    onClose();
  });
  const confirm = () => {
    if (block || write.isPending || mrpPaise === null || salePaise === null) return;
    const sameMonth = typedExpiry !== null && typedExpiry.slice(0, 7) === batch.expiry.slice(0, 7);
    write.mutate({
      batch_id: batch.id,
      version: batch.version,
      batch_no: batchNo,
      expiry: sameMonth ? batch.expiry : expiry,
      mfg_date: batch.mfg_date,
      mrp: mrpPaise,
      sale: salePaise,
      cost: costs && cost.trim() !== "" ? costPaise : null,
    });
  };

  return (
    <Dialog
      open
      title={`Batch ${batch.batch_no}`}
      onClose={onClose}
      footer={<Footer block={block} busy={write.isPending} label="Save batch" onClose={onClose} />}
    >
      <p className="text-sm text-slate-600">
        Fix a typing mistake. The change and who made it go into the activity log. To change the quantity, use Adjust.
      </p>
      <Form onConfirm={confirm}>
        <div className="grid grid-cols-2 gap-3">
          <Field label="Batch number">
            <TextInput id="batch-no" data-nav="" maxLength={40} value={batchNo} onChange={(e) => setBatchNo(caps(e.target.value))} />
          </Field>
          <ExpiryField id="batch-expiry" label="Expiry" value={expiry} onChange={setExpiry} today={detail.today} />
        </div>
        <div className={cx("grid gap-3", costs ? "grid-cols-3" : "grid-cols-2")}>
          <Field label={`MRP per ${m.pack_unit}`}>
            <TextInput id="batch-mrp" data-nav="" inputMode="decimal" value={mrp} onChange={(e) => setMrp(e.target.value)} />
          </Field>
          <Field label="Selling price">
            <TextInput id="batch-sale" data-nav="" inputMode="decimal" value={sale} onChange={(e) => setSale(e.target.value)} />
          </Field>
          {costs && (
            <Field label="Cost (before GST)">
              <TextInput id="batch-cost" data-nav="" inputMode="decimal" value={cost} onChange={(e) => setCost(e.target.value)} />
            </Field>
          )}
        </div>
        <ErrorBox error={write.error ? normalizeError(write.error) : null} />
      </Form>
    </Dialog>
  );
}

type Change = "fewer" | "more" | "write_off";
const CHANGES = [
  { value: "fewer", label: "Fewer on the shelf" },
  { value: "more", label: "More on the shelf" },
  { value: "write_off", label: "Write off" },
] as const;

/** Corrects a batch's quantity up or down, or writes stock off, with a reason. */
export function AdjustDialog({ batch, medicine: m, today, writeOff = false, onClose }: {
  batch: Batch;
  medicine: Medicine;
  today: string;
  writeOff?: boolean;
  onClose: () => void;
}) {
  const toast = useToast();
  const expired = expiryLevel(batch.expiry, today) === "expired";
  const [change, setChange] = useState<Change>(expired || writeOff ? "write_off" : "fewer");
  const [packs, setPacks] = useState("");
  const [loose, setLoose] = useState("");
  const [reason, setReason] = useState(expired ? "Expired" : "");
  const units = unitsOf(packs, loose, m);
  const after = units === null ? null : change === "more" ? batch.qty_units + units : batch.qty_units - units;
  const block = firstOf(
    looseMessage(loose, m),
    (units === null || units === 0) && "Enter a quantity",
    after !== null && after < 0 && `Only ${qty(batch.qty_units, m)} in this batch`,
    reason.trim() === "" && "Give a reason",
  );
  const write = useBatchWrite(m.id, adjustStock, () => {
    toast(change === "write_off" ? `Wrote off ${qty(units ?? 0, m)}` : "Stock corrected");
    onClose();
  });
  const confirm = () => {
    if (block || write.isPending || units === null) return;
    write.mutate({
      batch_id: batch.id,
      kind: change === "write_off" ? "write_off" : "adjust",
      qty_units: change === "more" ? units : -units,
      reason,
    });
  };

  return (
    <Dialog
      open
      title={`Adjust batch ${batch.batch_no}`}
      onClose={onClose}
      footer={
        <Footer
          block={block}
          busy={write.isPending}
          label={change === "write_off" ? "Write off" : "Save correction"}
          danger={change === "write_off"}
          onClose={onClose}
        />
      }
    >
      <div className="flex items-center justify-between rounded-lg bg-slate-50 px-3 py-2 text-sm">
        <span>In this batch now: {qty(batch.qty_units, m)}</span>
        <ExpiryChip expiry={batch.expiry} today={today} prefix="Exp " />
      </div>
      <Form onConfirm={confirm}>
        <div className="space-y-1.5">
          <p className="text-xs font-semibold tracking-wide text-slate-600 uppercase">What happened</p>
          <Segmented
            label="What happened"
            value={change}
            onChange={(v) => {
              setChange(v);
              setReason("");
            }}
            options={CHANGES}
          />
        </div>
        <QtyEntry label={change === "more" ? "Add" : "Remove"} pack={m} packs={packs} loose={loose} onPacks={setPacks} onLoose={setLoose} />
        {units !== null && units > 0 && after !== null && (
          <p className="text-sm text-slate-700">
            After this: {after < 0 ? <span className="text-red-700">not possible</span> : qty(after, m)}
          </p>
        )}
        <Field label="Reason *">
          <TextInput id="adjust-reason" data-nav="" maxLength={200} value={reason} onChange={(e) => setReason(e.target.value)} />
        </Field>
        <ReasonChips list={change === "write_off" ? "writeOff" : "stockAdjust"} value={reason} onPick={setReason} />
        <ErrorBox error={write.error ? normalizeError(write.error) : null} />
      </Form>
    </Dialog>
  );
}
