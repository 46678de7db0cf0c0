import { useState } from "react";
import { normalizeError } from "../../lib/api";
import { Button, Dialog, useToast } from "../../lib/kit";
import { useSession } from "../session/SessionContext";
import { backupAfterClose } from "./calls";

/**
 * The backup offered once today's close is saved. The day close screen opens it after a
 * successful close of today; a failed backup leaves it open to try again.
 */
export function BackupOffer({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const backUp = async () => {
    setBusy(true);
    try {
      const made = await backupAfterClose(api);
      toast(made.verified ? "Backed up and checked" : "Backed up");
      onClose();
    } catch (e) {
      const message = normalizeError(e).message;
      toast(message || "The backup didn't finish", "error");
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      open={open}
      title="Back up today's work?"
      onClose={onClose}
      id="backup-offer"
      footer={
        <>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Later
          </Button>
          <Button id="backup-offer-run" busy={busy} onClick={() => void backUp()}>
            Back up now
          </Button>
        </>
      }
    >
      <p className="text-sm text-slate-700">
        The day is closed. A backup now saves today's bills to this computer and to the shop's backup pendrive if it is plugged in.
      </p>
    </Dialog>
  );
}
