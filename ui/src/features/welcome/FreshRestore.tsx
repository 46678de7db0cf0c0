import { useState, type FormEvent } from "react";
import { normalizeError, type AppError } from "../../lib/api";
import { Button, ErrorBox, Field, TextInput, WelcomeLayout } from "../../lib/kit";
import { restartApp } from "../boot";
import { fileNameOf, pickBackupFile, restoreFresh } from "../backup";

/** A backup restored into an installation nobody has signed in to yet; the next start opens it. */
export function FreshRestoreScreen({ onBack }: { onBack: () => void }) {
  const [path, setPath] = useState<string | null>(null);
  const [secret, setSecret] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const [staged, setStaged] = useState(false);

  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(false);
    }
  };
  const choose = () =>
    void run(async () => {
      const picked = await pickBackupFile();
      if (picked) setPath(picked);
    });
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!path || secret === "") return;
    void run(async () => {
      await restoreFresh(path, secret);
      setStaged(true);
    });
  };

  if (staged) {
    return (
      <WelcomeLayout
        title="Backup is ready"
        subtitle="Orvanta Crest will restart and open your restored data. Sign in with your usual username and password."
      >
        <div className="space-y-4" data-screen="restore-ready">
          <ErrorBox error={error} id="fresh-restore-error" />
          <Button id="fresh-restore-restart" className="w-full" busy={busy} onClick={() => void run(restartApp)}>
            Restart now
          </Button>
        </div>
      </WelcomeLayout>
    );
  }
  return (
    <WelcomeLayout
      title="Restore from backup"
      subtitle="Pick a .rvbak file (from your pendrive or backup folder) and enter the backup password or the printed recovery key."
    >
      <form onSubmit={submit} className="space-y-4" data-screen="fresh-restore">
        <Button id="fresh-restore-choose" variant="secondary" className="w-full" onClick={choose}>
          {path ? fileNameOf(path) : "Choose backup file…"}
        </Button>
        <Field label="Backup password or recovery key">
          <TextInput id="fresh-restore-secret" type="password" autoComplete="off" value={secret} onChange={(e) => setSecret(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="fresh-restore-error" />
        <Button id="fresh-restore-submit" type="submit" className="w-full" busy={busy} disabled={!path || secret === ""}>
          Restore
        </Button>
        <button id="fresh-restore-back" type="button" onClick={onBack} className="w-full text-center text-sm font-medium text-brand-700 hover:underline">
          Back to new setup
        </button>
      </form>
    </WelcomeLayout>
  );
}
