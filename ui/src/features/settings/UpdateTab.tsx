import { useState } from "react";
import { Download } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { Button, Dialog, SectionCard, SettingRow, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { pickUpdateFile, prepareUpdate, runInstaller, type UpdateManifest } from "./calls";

/** Software update: a signed update file from a pendrive, checked, then installed after a backup. */
export function UpdateTab() {
  const { api } = useSession();
  const toast = useToast();
  const [staged, setStaged] = useState<{ manifest: UpdateManifest; path: string } | null>(null);
  const [busy, setBusy] = useState(false);

  const open = async () => {
    try {
      const path = await pickUpdateFile();
      if (!path) return;
      setBusy(true);
      const [manifest, installer] = await prepareUpdate(api, path);
      setStaged({ manifest, path: installer });
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setBusy(false);
    }
  };
  const install = async () => {
    if (!staged) return;
    setBusy(true);
    try {
      await runInstaller(api, staged.path);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="space-y-5">
      <SectionCard
        title="Software update"
        icon={Download}
        description="Updates come as a signed file ending in .rvupd, usually on a pendrive. Orvanta Crest checks the signature, and backs up before it installs anything."
      >
        <SettingRow label="Install an update" hint="Your data stays as it is; a backup is taken first.">
          <Button variant="secondary" id="update-open" busy={busy && !staged} onClick={() => void open()}>
            Open update file…
          </Button>
        </SettingRow>
      </SectionCard>
      {staged && (
        <Dialog
          open
          id="update-dialog"
          title={`Install version ${staged.manifest.version}`}
          onClose={() => setStaged(null)}
          footer={
            <Button id="update-install" busy={busy} onClick={() => void install()}>
              Back up & install
            </Button>
          }
        >
          <p className="text-sm text-slate-700">Released {staged.manifest.release_date}. Orvanta Crest will back up, close, and start the installer.</p>
          {staged.manifest.notes && (
            <p className="rounded-lg bg-slate-100 px-3 py-2 text-sm whitespace-pre-line text-slate-700" id="update-notes">
              {staged.manifest.notes}
            </p>
          )}
        </Dialog>
      )}
    </div>
  );
}
