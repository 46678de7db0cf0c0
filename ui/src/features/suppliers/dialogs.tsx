import { useEffect, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { formatMoney, hundredthsText, parseRupees } from "../../lib/formats";
import { Button, CorrectionDialog as BalanceCorrectionDialog, Dialog, ErrorBox, Field, Switch, TextInput, useAttempt, useToast } from "../../lib/kit";
import { newRequestId } from "../customers";
import { useSession } from "../session";
import { adjustSupplier, paySupplier, PURCHASE_BOARD_KEY, PURCHASES_KEY, SALES_TODAY_KEY, type Supplier, supplierKey, type SupplierPayMode, SUPPLIERS_KEY } from "./calls";
import { balanceWords, paidToast } from "./format";
import { PayModeChooser } from "./PayModeChooser";
import { printVoucher } from "./VoucherSheet";

/** What changes after money moves on a supplier's account. */
function useRefreshSupplier(supplierId: string) {
  const client = useQueryClient();
  return (sales: boolean) => {
    void client.invalidateQueries({ queryKey: SUPPLIERS_KEY });
    void client.invalidateQueries({ queryKey: supplierKey(supplierId) });
    void client.invalidateQueries({ queryKey: PURCHASES_KEY });
    void client.invalidateQueries({ queryKey: PURCHASE_BOARD_KEY });
    if (sales) void client.invalidateQueries({ queryKey: SALES_TODAY_KEY });
  };
}

export function PayDialog({
  supplier,
  print,
  onPrintChange,
  onClose,
}: {
  supplier: Supplier;
  print: boolean;
  onPrintChange: (on: boolean) => void;
  onClose: () => void;
}) {
  const { api } = useSession();
  const toast = useToast();
  const refresh = useRefreshSupplier(supplier.id);
  // One request id for the dialog's life: a save repeated after a lost answer can't pay twice.
  const [requestId] = useState(newRequestId);
  const owed = supplier.balance;
  const [amount, setAmount] = useState(() => (owed > 0 ? hundredthsText(owed) : ""));
  const [mode, setMode] = useState<SupplierPayMode>("bank");
  const [ref, setRef] = useState("");
  const [note, setNote] = useState("");
  const { busy, error, setError, attempt } = useAttempt();
  const typed = parseRupees(amount);
  const excess = owed > 0 && typed !== null && typed > owed ? typed - owed : 0;
  // Runs after the dialog's own first focus (children's effects run first), so the amount takes the keys.
  useEffect(() => document.getElementById("pay-amount")?.focus(), []);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (typed === null || typed <= 0) {
      setError({ code: "validation", message: "Enter the amount paid, like 5000 or 4999.50" });
      return;
    }
    const voucher = await attempt(() =>
      paySupplier(api, { request_id: requestId, supplier_id: supplier.id, amount: typed, mode, pay_ref: ref, note }),
    );
    if (!voucher) return;
    toast(paidToast(voucher.payment.amount, voucher.payment.voucher_no, voucher.supplier.balance), "success");
    refresh(true);
    onClose();
    if (print) {
      try {
        await printVoucher(voucher);
      } catch {
        toast("The voucher didn't print — print it again from the ledger", "error");
      }
    }
  };

  return (
    <Dialog
      open
      title={`Pay ${supplier.name}`}
      onClose={onClose}
      id="pay-dialog"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="pay-save" type="submit" form="pay-form" busy={busy}>
            Save payment
          </Button>
        </>
      }
    >
      <form id="pay-form" onSubmit={submit} className="space-y-4">
        {owed > 0 ? (
          <p className="text-sm text-slate-700">
            You owe <b className="text-amber-700">{formatMoney(owed)}</b>. Oldest bills are cleared first.
          </p>
        ) : (
          <p className="text-sm text-slate-700">Nothing is owed — this will be an advance.</p>
        )}
        <Field label="Amount paid (₹)">
          <TextInput id="pay-amount" inputMode="decimal" autoComplete="off" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        {excess > 0 && <p className="text-sm text-amber-700">{formatMoney(excess)} more than owed will be kept as an advance.</p>}
        <Field label="Paid by">
          <PayModeChooser id="pay-mode" value={mode} onChange={setMode} />
        </Field>
        {mode === "cash" && <p className="text-xs text-slate-600">Cash paid here comes off today's cash in drawer.</p>}
        <Field label={mode === "cheque" ? "Cheque number" : "Reference"} hint={mode === "cheque" ? undefined : "UTR / transaction ID"}>
          <TextInput id="pay-ref" maxLength={60} autoComplete="off" value={ref} onChange={(e) => setRef(e.target.value)} />
        </Field>
        <Field label="Note" hint="Printed on the voucher, e.g. against bills 101, 102">
          <TextInput id="pay-note" maxLength={120} value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        <Switch id="pay-print" checked={print} onChange={onPrintChange} label="Print a payment voucher" hint="For the supplier's salesman to sign." />
        <ErrorBox error={error} id="pay-error" />
      </form>
    </Dialog>
  );
}

export function CorrectionDialog({ supplier, onClose }: { supplier: Supplier; onClose: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const refresh = useRefreshSupplier(supplier.id);
  const save = async (paise: number, reason: string) => {
    const saved = await adjustSupplier(api, supplier.id, paise, reason);
    toast(`Corrected · you now owe ${balanceWords(saved.balance)}`, "success");
    refresh(false);
    return true;
  };
  return (
    <BalanceCorrectionDialog
      words={{
        title: `Correct what you owe ${supplier.name}`,
        idPrefix: "supplier-",
        intro: "For money that isn't a bill or a payment. It stays in the ledger with the reason, and in the activity log.",
        less: "We owe less",
        more: "We owe more",
        reasons: "supplierAdjust",
      }}
      save={save}
      onClose={onClose}
    />
  );
}
