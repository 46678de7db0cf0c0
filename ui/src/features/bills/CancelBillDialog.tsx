import { useEffect, useRef, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { formatMoney } from "../../lib/formats";
import { Button, Dialog, ErrorBox, ReasonChips, TextInput, useAttempt, useToast } from "../../lib/kit";
import { useSession } from "../session";
import type { SaleDetail } from "../../lib/sales";
import { cancelBill, CUSTOMERS_KEY, MEDICINES_KEY, saleKey, SALES_KEY } from "./calls";

/** Same-day cancellation: every item back to stock, the khata part off the customer's khata. */
export function CancelBillDialog({ bill, onClose }: { bill: SaleDetail; onClose: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [reason, setReason] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const { busy, error, attempt } = useAttempt();
  const { sale } = bill;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (reason.trim() === "" || busy) return;
    const done = await attempt(() => cancelBill(api, sale.id, sale.version, reason));
    if (!done) return;
    toast(`Cancelled ${sale.bill_no}. Stock and khata are back as before.`, "success");
    for (const key of [SALES_KEY, MEDICINES_KEY, CUSTOMERS_KEY]) void client.invalidateQueries({ queryKey: key });
    // The page behind shows the cancelled bill by the time the dialog goes.
    await client.invalidateQueries({ queryKey: saleKey(sale.id) });
    onClose();
  };

  return (
    <Dialog
      open
      id="cancel-bill"
      title={`Cancel bill ${sale.bill_no}`}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Keep the bill
          </Button>
          <Button id="cancel-bill-confirm" variant="danger" type="submit" form="cancel-bill-form" busy={busy} disabled={reason.trim() === ""}>
            Cancel bill
          </Button>
        </>
      }
    >
      <form id="cancel-bill-form" onSubmit={submit} className="space-y-3">
        <p className="text-sm text-slate-700">
          Every item goes back to stock
          {sale.credit > 0 ? ` and ${formatMoney(sale.credit)} comes off the customer's khata` : ""}. Hand back any money paid. The bill keeps its number
          and shows as cancelled.
        </p>
        <div className="flex flex-col gap-1.5">
          <label htmlFor="cancel-reason" className="text-xs font-semibold tracking-wide text-slate-600 uppercase">
            Reason
          </label>
          <ReasonChips list="cancel" value={reason} onPick={setReason} />
          <TextInput ref={field} id="cancel-reason" maxLength={200} autoComplete="off" value={reason} onChange={(e) => setReason(e.target.value)} />
        </div>
        <ErrorBox id="cancel-bill-error" error={error} />
      </form>
    </Dialog>
  );
}
