import { useEffect, useRef, useState, type FormEvent } from "react";
import { focusWhenReady } from "../keys";
import type { ReasonList } from "../reasons";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { Field, TextInput } from "./fields";
import { ErrorBox } from "./panels";
import { ReasonChips } from "./ReasonChips";
import { useAttempt } from "./useAttempt";

export interface ReasonDialogProps {
  title: string;
  reasons: ReasonList;
  action: string;
  danger?: boolean;
  id?: string;
  /** Runs the action with the trimmed reason; a refusal thrown here stays in the dialog. */
  onSave: (reason: string) => Promise<unknown>;
  onClose: () => void;
}

/** Asks why before an action that needs a reason: typed, or taken from the common reasons. */
export function ReasonDialog({ title, reasons, action, danger, id = "reason-dialog", onSave, onClose }: ReasonDialogProps) {
  const [reason, setReason] = useState("");
  const { busy, error, attempt } = useAttempt();
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => focusWhenReady(field.current), []);
  const blank = reason.trim() === "";

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (blank || busy) return;
    const done = await attempt(async () => {
      await onSave(reason.trim());
      return true;
    });
    if (done) onClose();
  };

  return (
    <Dialog
      open
      id={id}
      title={title}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Back
          </Button>
          <Button id={`${id}-save`} type="submit" form={`${id}-form`} variant={danger ? "danger" : "primary"} busy={busy} disabled={blank}>
            {action}
          </Button>
        </>
      }
    >
      <form id={`${id}-form`} onSubmit={submit} className="space-y-3">
        <ErrorBox error={error} id={`${id}-error`} />
        <Field label="Reason">
          <TextInput ref={field} id={`${id}-reason`} maxLength={200} autoComplete="off" value={reason} onChange={(e) => setReason(e.target.value)} />
        </Field>
        <ReasonChips list={reasons} value={reason} onPick={setReason} />
      </form>
    </Dialog>
  );
}
