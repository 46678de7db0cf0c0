import { useState, type FormEvent } from "react";
import { CircleCheck, Printer } from "lucide-react";
import { normalizeError, saveFileDialog, type AppError, type Caller } from "../../lib/api";
import { formatDateTime } from "../../lib/formats";
import { printDocument } from "../../lib/print";
import { Button, Dialog, ErrorBox, Field, SelectInput, TextInput, useAttempt, useToast } from "../../lib/kit";
import { RecoverySheet } from "./RecoverySheet";
import {
  changeBackupPassword,
  exportAllData,
  fileNameOf,
  inspectBackup,
  newRecoveryKey,
  pickBackupFile,
  stageRestore,
  testBackup,
  type BackupFile,
  type Manifest,
  type NewRecoveryKey,
  type RestoreTest,
} from "./calls";
import { exportFileName, sizeText, takenText } from "./format";
import { restartApp } from "../boot";

const MISMATCH = "Doesn't match";
const count = (n: number) => n.toLocaleString("en-IN");

export function ChangePasswordDialog({ open, api, onClose }: { open: boolean; api: Caller; onClose: () => void }) {
  const toast = useToast();
  const [current, setCurrent] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const { busy, error, setError, attempt } = useAttempt();
  const close = () => {
    setCurrent("");
    setPassword("");
    setConfirm("");
    setError(null);
    onClose();
  };
  const wrong = confirm !== "" && confirm !== password;
  const ready = current !== "" && [...password].length >= 10 && password === confirm;
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    const done = await attempt(() => changeBackupPassword(api, current, password));
    if (done === undefined) return;
    toast("Backup password changed. Old backups still open with the old password or the recovery key.", "info");
    close();
  };
  return (
    <Dialog
      open={open}
      title="Change backup password"
      onClose={close}
      id="backup-password-dialog"
      footer={
        <Button type="submit" form="backup-password-form" busy={busy} disabled={!ready}>
          Change
        </Button>
      }
    >
      <form id="backup-password-form" onSubmit={submit} className="space-y-4">
        {/* Whoever changes it must already be able to open the backups. */}
        <Field label="Current backup password or recovery key" hint="The one in use now — not the login password.">
          <TextInput id="backup-password-current" type="password" autoComplete="off" value={current} onChange={(e) => setCurrent(e.target.value)} />
        </Field>
        <Field label="New backup password" hint="At least 10 characters">
          <TextInput id="backup-password-new" type="password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <Field label="Confirm" error={wrong ? MISMATCH : undefined}>
          <TextInput id="backup-password-confirm" type="password" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="backup-password-error" />
      </form>
    </Dialog>
  );
}

export function RecoveryKeyDialog({ open, api, shopName, onMade, onClose }: {
  open: boolean;
  api: Caller;
  shopName: string;
  onMade: () => void;
  onClose: () => void;
}) {
  const [password, setPassword] = useState("");
  const [made, setMade] = useState<NewRecoveryKey | null>(null);
  const [kept, setKept] = useState(false);
  const { busy, error, setError, attempt } = useAttempt();
  const close = () => {
    // The new key is shown once: it cannot be put away before it is kept.
    if (made && !kept) return;
    setPassword("");
    setMade(null);
    setKept(false);
    setError(null);
    onClose();
  };
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (password === "") return;
    const answer = await attempt(() => newRecoveryKey(api, password));
    if (!answer) return;
    setPassword("");
    setMade(answer);
    onMade();
  };
  const print = () =>
    void printDocument(<RecoverySheet shopName={shopName} recoveryKey={made?.recovery_key ?? ""} printedAt={new Date()} />, {
      size: "A4",
      margin: "15mm",
    });

  if (made) {
    return (
      <Dialog
        open={open}
        title="Your new recovery key"
        onClose={close}
        id="recovery-key-dialog"
        footer={
          <Button id="new-key-done" disabled={!kept} onClick={close}>
            Done
          </Button>
        }
      >
        <div
          id="new-recovery-key"
          className="rounded-xl border border-amber-300 bg-amber-50 px-4 py-5 text-center font-mono text-xl font-semibold tracking-wider break-all text-amber-900 select-all"
        >
          {made.recovery_key}
        </div>
        <Button variant="secondary" className="w-full" onClick={print}>
          <Printer className="size-4" aria-hidden /> Print recovery sheet
        </Button>
        <ul className="list-disc space-y-1 pl-5 text-sm text-slate-700">
          <li>From now on, new backups open with the backup password or this key.</li>
          <li>Older backups still open with the backup password (or the old key).</li>
          <li>If the old sheet turns up, destroy it.</li>
        </ul>
        {made.backup_error ? (
          <p className="text-sm text-red-700" id="new-key-backup">
            {" The backup after this failed: "}
            {made.backup_error}
            {" Take one from this page once it's fixed."}
          </p>
        ) : (
          <p className="text-sm text-green-700" id="new-key-backup">
            {" A backup was taken just now that opens with this key."}
          </p>
        )}
        <label className="flex items-start gap-2.5 text-sm text-slate-700">
          <input id="new-key-ack" type="checkbox" checked={kept} onChange={(e) => setKept(e.target.checked)} className="mt-0.5 size-4 accent-brand-600" />
          I have printed or written down this key and will keep it somewhere safe, away from this computer.
        </label>
      </Dialog>
    );
  }
  return (
    <Dialog
      open={open}
      title="Make a new recovery key"
      onClose={close}
      id="recovery-key-dialog"
      footer={
        <Button type="submit" form="new-key-form" busy={busy} disabled={password === ""}>
          Make new key
        </Button>
      }
    >
      <form id="new-key-form" onSubmit={submit} className="space-y-4">
        <p className="text-sm text-slate-700">
          Use this if the printed recovery key is lost. The old key stops working for new backups. A backup is taken straight after, so one opens
          with the new key.
        </p>
        <Field label="Backup password" hint="The password used for backups, not your sign-in password">
          <TextInput id="new-key-password" type="password" autoComplete="off" autoFocus value={password} onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="new-key-error" />
      </form>
    </Dialog>
  );
}


export function TestBackupDialog({ open, api, files, onTested, onClose }: {
  open: boolean;
  api: Caller;
  files: readonly BackupFile[];
  onTested: () => void;
  onClose: () => void;
}) {
  const [other, setOther] = useState<string | null>(null);
  const [path, setPath] = useState<string | null>(null);
  const [secret, setSecret] = useState("");
  const [result, setResult] = useState<RestoreTest | null>(null);
  const { busy, error, setError, attempt } = useAttempt();
  const chosen = path ?? files[0]?.path ?? null;
  const close = () => {
    setOther(null);
    setPath(null);
    setSecret("");
    setResult(null);
    setError(null);
    onClose();
  };
  const choose = (next: string) => {
    setPath(next);
    setResult(null);
  };
  const pickOther = async () => {
    try {
      const picked = await pickBackupFile();
      if (!picked) return;
      setOther(picked);
      choose(picked);
    } catch (e) {
      setError(normalizeError(e));
    }
  };
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!chosen || secret === "") return;
    const answer = await attempt(() => testBackup(api, chosen, secret));
    if (!answer) return;
    setResult(answer);
    onTested();
  };
  return (
    <Dialog open={open} title="Test a backup" onClose={close} id="test-backup-dialog">
      <form onSubmit={submit} className="space-y-4">
        <p className="text-sm text-slate-700">Orvanta Crest opens the backup in memory, checks it and counts what's inside. Nothing on this computer changes.</p>
        <div className="flex items-end gap-2">
          <Field label="Backup" className="min-w-0 flex-1">
            <SelectInput id="test-backup-file" value={chosen ?? ""} onChange={(e) => choose(e.target.value)}>
              {other && <option value={other}>{fileNameOf(other)}</option>}
              {files.map((f, i) => (
                <option key={f.path} value={f.path}>
                  {takenText(f)}
                  {i === 0 ? " — newest" : ""}
                </option>
              ))}
            </SelectInput>
          </Field>
          <Button id="test-backup-other" variant="secondary" onClick={() => void pickOther()}>
            Pendrive / other…
          </Button>
        </div>
        <Field label="Backup password or recovery key" hint="The one the owner set up — not the login password.">
          <TextInput
            id="test-backup-secret"
            type="password"
            autoComplete="off"
            value={secret}
            onChange={(e) => {
              setSecret(e.target.value);
              setResult(null);
            }}
          />
        </Field>
        <ErrorBox error={error} id="test-backup-error" />
        {result ? (
          <div id="test-backup-result" className="rounded-lg border border-green-200 bg-green-50 px-3 py-2 text-sm text-green-800">
            <p className="flex items-center gap-2 font-semibold">
              <CircleCheck className="size-4" aria-hidden /> This backup opens fine
            </p>
            <p className="mt-1">
              {result.shop_name}, taken {formatDateTime(result.created_at)}: {count(result.users)} staff accounts, {count(result.activity)} activity
              entries.
            </p>
          </div>
        ) : (
          <Button id="test-backup-run" type="submit" className="w-full" busy={busy} disabled={!chosen || secret === ""}>
            Test this backup
          </Button>
        )}
      </form>
    </Dialog>
  );
}

export function ExportDialog({ open, api, onClose }: { open: boolean; api: Caller; onClose: () => void }) {
  const toast = useToast();
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const { busy, error, setError, attempt } = useAttempt();
  const close = () => {
    setPassword("");
    setConfirm("");
    setError(null);
    onClose();
  };
  const ready = [...password].length >= 8 && password === confirm;
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    const done = await attempt(async () => {
      const dest = await saveFileDialog({ defaultPath: exportFileName(Date.now()) });
      if (!dest) return null;
      return exportAllData(api, password, dest);
    });
    if (!done) return;
    toast(`All data saved (${sizeText(done.bytes)}). Keep the file and its password safe — it holds every customer's records.`);
    close();
  };
  return (
    <Dialog open={open} title="Download all your data" onClose={close} id="export-dialog">
      <form onSubmit={submit} className="space-y-4">
        <p className="text-sm text-slate-700">
          The file is locked with the password you set here. Anyone with the file and the password can read every customer's records — give both
          only to someone you trust, and never send them together.
        </p>
        <Field label="Password for this file" hint="At least 8 characters — not your sign-in password">
          <TextInput id="export-password" type="password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <Field label="Confirm" error={confirm !== "" && confirm !== password ? MISMATCH : undefined}>
          <TextInput id="export-confirm" type="password" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="export-error" />
        <Button type="submit" className="w-full" busy={busy} disabled={!ready}>
          Choose where to save…
        </Button>
      </form>
    </Dialog>
  );
}

/** The chosen file and what its manifest says; shared by both restores. */
export function useBackupChoice() {
  const [path, setPath] = useState<string | null>(null);
  const [manifest, setManifest] = useState<Manifest | null>(null);
  const [error, setError] = useState<AppError | null>(null);
  const choose = async (inspect: boolean) => {
    setError(null);
    try {
      const picked = await pickBackupFile();
      if (!picked) return;
      if (inspect) {
        // A file that cannot be read is not taken.
        const read = await inspectBackup(picked);
        setManifest(read);
      }
      setPath(picked);
    } catch (e) {
      setError(normalizeError(e));
    }
  };
  const clear = () => {
    setPath(null);
    setManifest(null);
    setError(null);
  };
  return { path, manifest, error, choose, clear };
}

export function manifestLine(m: Manifest): string {
  return `Backup of ${m.shop_name} taken ${formatDateTime(m.created_at)} (app v${m.app_version}).`;
}

export function RestoreDialog({ open, api, onClose }: { open: boolean; api: Caller; onClose: () => void }) {
  const file = useBackupChoice();
  const [secret, setSecret] = useState("");
  const [typed, setTyped] = useState("");
  const [staged, setStaged] = useState(false);
  const { busy, error, setError, attempt } = useAttempt();
  const restart = useAttempt();
  const close = () => {
    file.clear();
    setSecret("");
    setTyped("");
    setStaged(false);
    setError(null);
    onClose();
  };
  const ready = file.path !== null && secret !== "" && typed === "RESTORE";
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || !file.path) return;
    const path = file.path;
    const done = await attempt(() => stageRestore(api, path, secret));
    if (done) setStaged(true);
  };
  return (
    <Dialog open={open} title="Restore from backup" onClose={close} id="restore-dialog">
      {staged ? (
        <div className="space-y-4" data-restore="staged">
          <p className="text-sm text-slate-700">
            The backup has been checked and is ready. Orvanta Crest will restart and open it. Your current data is kept in the “pre-restore” folder.
          </p>
          <ErrorBox error={restart.error} />
          <Button id="restore-restart" className="w-full" busy={restart.busy} onClick={() => void restart.attempt(restartApp)}>
            Restart now
          </Button>
        </div>
      ) : (
        <form onSubmit={submit} className="space-y-4">
          <p className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-800">
            Restoring replaces <b>everything</b> on this computer with the backup. Work done after that backup will not be in the restored data.
          </p>
          <Button id="restore-choose" variant="secondary" className="w-full" onClick={() => void file.choose(true)}>
            {file.path ? fileNameOf(file.path) : "Choose backup file…"}
          </Button>
          {file.manifest && (
            <p className="text-sm text-slate-700" id="restore-manifest">
              {manifestLine(file.manifest)}
            </p>
          )}
          <ErrorBox error={file.error} id="restore-file-error" />
          <Field label="Backup password or recovery key">
            <TextInput id="restore-secret" type="password" autoComplete="off" value={secret} onChange={(e) => setSecret(e.target.value)} />
          </Field>
          <Field label={<>Type “RESTORE” to confirm</>}>
            <TextInput id="restore-confirm" autoComplete="off" spellCheck={false} value={typed} onChange={(e) => setTyped(e.target.value)} />
          </Field>
          <ErrorBox error={error} id="restore-error" />
          <Button id="restore-submit" type="submit" variant="danger" className="w-full" busy={busy} disabled={!ready}>
            Restore
          </Button>
        </form>
      )}
    </Dialog>
  );
}
