import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { Button, Dialog, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { BACKUP_ALERTS_KEY, BACKUP_KEY, backupAfterClose } from "./calls";

/**
 * The backup offered once today's close is saved. The day close screen opens it after a
 * successful close of today; a failed backup leaves it open to try again.
 */
export function BackupOffer({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  const backUp = async () => {
    setBusy(true);
    try {
      const made = await backupAfterClose(api);
      toast(made.verified ? "Backed up and checked" : "Backed up");
      // The warning above every page and the backup screen read the new backup.
      void client.invalidateQueries({ queryKey: BACKUP_ALERTS_KEY });
      void client.invalidateQueries({ queryKey: BACKUP_KEY });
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
