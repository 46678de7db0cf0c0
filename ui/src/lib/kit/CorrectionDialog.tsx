import { useState, type FormEvent } from "react";
import { parseRupees } from "../formats";
import type { ReasonList } from "../reasons";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { Field, Segmented, TextInput } from "./fields";
import { ErrorBox } from "./panels";
import { ReasonChips } from "./ReasonChips";
import { useAttempt } from "./useAttempt";

export type CorrectionWords = {
  title: string;
  /** Prefix of the element ids, so each ledger's dialog keeps its own. */
  idPrefix: string;
  intro: string;
  less: string;
  more: string;
  reasons: ReasonList;
};

/** A correction to a running balance, for money that is neither a bill nor a payment: `save`
 *  takes the signed amount in paise (less is negative) and the reason, and answers true when
 *  the correction is stored. */
export function CorrectionDialog({
  words,
  save,
  onClose,
}: {
  words: CorrectionWords;
  save: (paise: number, reason: string) => Promise<boolean>;
  onClose: () => void;
}) {
  const [direction, setDirection] = useState<"less" | "more">("less");
  const [amount, setAmount] = useState("");
  const [reason, setReason] = useState("");
  const { busy, error, setError, attempt } = useAttempt();
  const id = (name: string) => `${words.idPrefix}${name}`;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (reason.trim() === "") return;
    const paise = parseRupees(amount);
    if (paise === null || paise <= 0) {
      setError({ code: "validation", message: "Enter the amount, like 50 or 49.50" });
      return;
    }
    if (await attempt(() => save(direction === "less" ? -paise : paise, reason))) onClose();
  };

  return (
    <Dialog
      open
      title={words.title}
      onClose={onClose}
      id={id("correction-dialog")}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id={id("correction-save")} type="submit" form={id("correction-form")} busy={busy} disabled={reason.trim() === ""}>
            Save correction
          </Button>
        </>
      }
    >
      <form id={id("correction-form")} onSubmit={submit} className="space-y-4">
        <p className="text-sm text-slate-600">{words.intro}</p>
        <Field label="Direction">
          <Segmented
            id={id("correction-direction")}
            label="Direction"
            value={direction}
            onChange={setDirection}
            options={[
              { value: "less", label: words.less },
              { value: "more", label: words.more },
            ]}
          />
        </Field>
        <Field label="Amount (₹)">
          <TextInput id={id("correction-amount")} inputMode="decimal" autoComplete="off" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <div className="flex flex-col gap-1.5">
          <label htmlFor={id("correction-reason")} className="text-xs font-semibold tracking-wide text-slate-600 uppercase">
            Reason
          </label>
          <ReasonChips list={words.reasons} value={reason} onPick={setReason} />
          <TextInput id={id("correction-reason")} maxLength={200} value={reason} onChange={(e) => setReason(e.target.value)} />
        </div>
        <ErrorBox error={error} id={id("correction-error")} />
      </form>
    </Dialog>
  );
}
