import { useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { formatMoney, parseRupees } from "../../lib/formats";
import { Button, CorrectionDialog as BalanceCorrectionDialog, Dialog, ErrorBox, Field, Segmented, TextInput, useAttempt, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { adjustKhata, collectKhata, type Customer, customerKey, CUSTOMERS_KEY, KHATA_BOARD_KEY, type PaymentMode, SALES_KEY } from "./calls";
import { rupeesText } from "./format";
import { printReceipt } from "./khataPrints";

const MODES = [
  { value: "cash", label: "Cash" },
  { value: "upi", label: "UPI" },
  { value: "card", label: "Card" },
] as const;

/** A version-4 UUID from the platform's random source. */
export function newRequestId(): string {
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** What changes after money moves on a customer's khata. */
function useRefreshKhata(customerId: string) {
  const client = useQueryClient();
  return (sales: boolean) => {
    void client.invalidateQueries({ queryKey: CUSTOMERS_KEY });
    void client.invalidateQueries({ queryKey: customerKey(customerId) });
    void client.invalidateQueries({ queryKey: KHATA_BOARD_KEY });
    if (sales) void client.invalidateQueries({ queryKey: SALES_KEY });
  };
}

export function CollectDialog({ customer, onClose }: { customer: Customer; onClose: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const refresh = useRefreshKhata(customer.id);
  // One request id for the dialog's life: a save repeated after a failure can't take the money twice.
  const [requestId] = useState(newRequestId);
  const [amount, setAmount] = useState(() => rupeesText(Math.max(customer.balance, 0)));
  const [mode, setMode] = useState<PaymentMode>("cash");
  const [note, setNote] = useState("");
  const { busy, error, setError, attempt } = useAttempt();

  const save = async (print: boolean) => {
    const paise = parseRupees(amount);
    if (paise === null || paise <= 0) {
      setError({ code: "validation", message: "Enter the amount received, like 500 or 499.50" });
      return;
    }
    const receipt = await attempt(() =>
      collectKhata(api, { request_id: requestId, customer_id: customer.id, amount: paise, mode, note }),
    );
    if (!receipt) return;
    const left = receipt.customer.balance;
    toast(
      `Received ${formatMoney(receipt.amount)} · receipt ${receipt.receipt_no}${left > 0 ? ` · still due ${formatMoney(left)}` : " · all clear"}`,
      "success",
    );
    refresh(true);
    onClose();
    if (print) {
      try {
        await printReceipt(receipt);
      } catch (err) {
        toast(`Saved, but printing failed: ${normalizeError(err).message}`, "warning");
      }
    }
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    void save(false);
  };

  return (
    <Dialog
      open
      title={`Collect from ${customer.name}`}
      onClose={onClose}
      id="collect-dialog"
      footer={
        <>
          <Button id="collect-save" variant="secondary" type="submit" form="collect-form" busy={busy}>
            Save
          </Button>
          <Button id="collect-print" busy={busy} onClick={() => void save(true)}>
            Save & print receipt
          </Button>
        </>
      }
    >
      <form id="collect-form" onSubmit={submit} className="space-y-4">
        <p className="text-sm font-medium text-amber-700">They owe {formatMoney(customer.balance)}.</p>
        <Field label="Amount received (₹)">
          <TextInput id="collect-amount" data-autofocus="" inputMode="decimal" autoComplete="off" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label="Paid by">
          <Segmented id="collect-mode" label="Paid by" value={mode} onChange={setMode} options={MODES} />
        </Field>
        <Field label="Note" hint="UPI reference, who paid…">
          <TextInput id="collect-note" maxLength={120} value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="collect-error" />
      </form>
    </Dialog>
  );
}

export function CorrectionDialog({ customer, onClose }: { customer: Customer; onClose: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const refresh = useRefreshKhata(customer.id);
  const save = async (paise: number, reason: string) => {
    const saved = await adjustKhata(api, customer.id, paise, reason);
    toast(`Khata corrected · balance now ${formatMoney(saved.balance)}`, "success");
    refresh(false);
    return true;
  };
  return (
    <BalanceCorrectionDialog
      words={{
        title: `Correct ${customer.name}'s khata`,
        idPrefix: "",
        intro: "For money that isn't a bill or a payment. It shows on their statement with the reason, and in the activity log.",
        less: "They owe less",
        more: "They owe more",
        reasons: "khataAdjust",
      }}
      save={save}
      onClose={onClose}
    />
  );
}
