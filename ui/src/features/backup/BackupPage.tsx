import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import {
  DatabaseBackup,
  Download,
  FolderOpen,
  HardDrive,
  LoaderCircle,
  Monitor,
  RotateCcw,
  ShieldCheck,
  TriangleAlert,
  Usb,
  type LucideIcon,
} from "lucide-react";
import { normalizeError } from "../../lib/api";
import { formatDateTime } from "../../lib/formats";
import { Button, cx, ErrorBox, Loading, PageHeader, SectionCard, SettingRow, useToast } from "../../lib/kit";
import { SETTINGS_KEY, useSession } from "../session";
import { BACKUP_ALERTS_KEY, BACKUP_KEY, backupStatus, pickFolder, runBackup, type BackupStatus } from "./calls";
import { ChangePasswordDialog, ExportDialog, RecoveryKeyDialog, RestoreDialog, TestBackupDialog } from "./dialogs";
import { freeText, hourText, protectionState, sinceText, sizeText, takenText } from "./format";
import { getSettings, saveSettings } from "../shop-settings";

const STATUS_MS = 15_000;
const ROWS_FOLDED = 8;
const DEFAULT_HOUR = 20;

type Tile = { key: string; dest: string | null; kind: "drive" | "local" | "folder" };
type Open = "password" | "key" | "test" | "export" | "restore" | null;

const PROTECTION = {
  ok: {
    icon: ShieldCheck,
    tone: "border-green-200 bg-green-50 text-green-800",
    title: "Your data is backed up",
    text: "Copies are encrypted and checked after every write.",
  },
  overdue: {
    icon: TriangleAlert,
    tone: "border-amber-200 bg-amber-50 text-amber-900",
    title: "No pendrive backup in 7 days",
    text: "If this computer fails, only a copy outside it can save your data. Plug in a pendrive and back up now.",
  },
  none: {
    icon: TriangleAlert,
    tone: "border-red-200 bg-red-50 text-red-800",
    title: "No backup yet",
    text: "Take your first backup now — ideally to a pendrive.",
  },
} as const;

function Figure({ label, at, now, warn, id }: { label: string; at: number | null; now: number; warn?: boolean; id: string }) {
  return (
    <div className="min-w-28">
      <div className="text-xs font-semibold tracking-wide text-slate-500 uppercase">{label}</div>
      <div id={id} className={cx("mt-0.5 text-sm font-semibold", warn ? "text-amber-700" : "text-slate-900")} title={at === null ? undefined : formatDateTime(at)}>
        {sinceText(at, now)}
      </div>
    </div>
  );
}

function TileButton({ icon: Icon, title, sub, brand, running, disabled, onClick, id }: {
  icon: LucideIcon;
  title: string;
  sub: string;
  brand?: boolean;
  running?: boolean;
  disabled?: boolean;
  onClick?: () => void;
  id?: string;
}) {
  return (
    <button
      id={id}
      type="button"
      disabled={disabled}
      onClick={onClick}
      data-tile=""
      className={cx(
        "flex items-start gap-3 rounded-xl border px-4 py-3 text-left transition-colors",
        "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand-500 disabled:cursor-not-allowed",
        brand ? "border-brand-300 bg-brand-50 hover:bg-brand-100" : "border-slate-200 bg-white hover:bg-slate-50",
        disabled && !running ? "opacity-50" : "",
      )}
    >
      {running ? <LoaderCircle className="mt-0.5 size-5 shrink-0 animate-spin text-brand-600" aria-hidden /> : <Icon className={cx("mt-0.5 size-5 shrink-0", brand ? "text-brand-600" : "text-slate-500")} aria-hidden />}
      <span className="min-w-0">
        <span className="block text-sm font-semibold text-slate-900">{running ? "Backing up…" : title}</span>
        <span className="block truncate text-xs text-slate-500">{sub}</span>
      </span>
    </button>
  );
}

function StatusView({ status }: { status: BackupStatus }) {
  const { api, session } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const settings = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api) });
  const [running, setRunning] = useState<string | null>(null);
  const [allRows, setAllRows] = useState(false);
  const [open, setOpen] = useState<Open>(null);
  const now = Date.now();
  const state = PROTECTION[protectionState(status)];
  const StateIcon = state.icon;

  const reread = () => {
    void client.invalidateQueries({ queryKey: BACKUP_ALERTS_KEY });
    void client.invalidateQueries({ queryKey: BACKUP_KEY });
  };

  const backUp = async (tile: Tile) => {
    let dest = tile.dest;
    if (tile.kind === "folder") {
      try {
        dest = await pickFolder();
      } catch (e) {
        toast(normalizeError(e).message, "error");
        return;
      }
      if (!dest) return;
    }
    setRunning(tile.key);
    try {
      const made = await runBackup(api, dest);
      reread();
      const size = sizeText(made.size);
      toast(
        dest === null
          ? `Backup saved and checked (${size})`
          : `Backup saved on this computer and on the ${tile.kind === "folder" ? "folder" : "pendrive"} — both checked (${size})`,
      );
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setRunning(null);
    }
  };

  const changeFolder = async () => {
    const record = settings.data;
    if (!record) return;
    try {
      const folder = await pickFolder();
      if (!folder) return;
      await saveSettings(api, { ...record, backup_dir: folder });
      toast("Daily backup folder changed");
      void client.invalidateQueries({ queryKey: SETTINGS_KEY });
      reread();
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };

  const tiles: Tile[] = [
    ...status.volumes.map((v) => ({ key: `drive:${v.path}`, dest: v.path, kind: "drive" as const })),
    { key: "local", dest: null, kind: "local" },
    { key: "folder", dest: null, kind: "folder" },
  ];
  const tile = (t: Tile) => ({ running: running === t.key, disabled: running !== null, onClick: () => void backUp(t) });
  const rows = allRows ? status.files : status.files.slice(0, ROWS_FOLDED);
  const hour = typeof settings.data?.backup_hour === "number" ? settings.data.backup_hour : DEFAULT_HOUR;

  return (
    <div className="space-y-5">
      <div className={cx("flex flex-wrap items-center gap-5 rounded-2xl border px-5 py-4", state.tone)} data-protection={protectionState(status)}>
        <StateIcon className="size-8 shrink-0" aria-hidden />
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-semibold" id="backup-state-title">
            {state.title}
          </h2>
          <p className="text-sm">{state.text}</p>
        </div>
        <div className="flex gap-6 rounded-xl bg-white/70 px-4 py-2">
          <Figure id="backup-last" label="Last backup" at={status.last_backup_at} now={now} />
          <Figure id="backup-last-pendrive" label="Last pendrive" at={status.last_pendrive_at} now={now} warn={status.pendrive_overdue} />
          <div>
            <div className="text-xs font-semibold tracking-wide text-slate-500 uppercase">Copies</div>
            <div id="backup-copies" className="mt-0.5 text-sm font-semibold text-slate-900">
              {status.files.length}
            </div>
          </div>
        </div>
      </div>

      <SectionCard
        title="Back up now"
        icon={DatabaseBackup}
        description="Every backup is saved on this computer and copied to the pendrive or folder you pick — both encrypted and checked."
      >
        <div className="grid gap-3 py-4 sm:grid-cols-2 xl:grid-cols-4" id="backup-tiles">
          {status.volumes.map((v, i) => (
            <TileButton key={v.path} id={`backup-tile-drive-${i}`} icon={Usb} brand title={`Pendrive · ${v.name}`} sub={v.path} {...tile(tiles[i]!)} />
          ))}
          {status.volumes.length === 0 && <TileButton icon={Usb} title="No pendrive found" sub="Plug one in — it appears here" disabled />}
          <TileButton id="backup-tile-local" icon={Monitor} title="This computer" sub="Plus the shop's pendrive, if plugged in" {...tile(tiles.at(-2)!)} />
          <TileButton id="backup-tile-folder" icon={FolderOpen} title="Another folder…" sub="External disk or shared drive" {...tile(tiles.at(-1)!)} />
        </div>
      </SectionCard>

      <SectionCard
        title="Automatic backup"
        icon={HardDrive}
        description="Saved on this computer, and copied to the shop's pendrive whenever it's plugged in. Keeps 7 daily, 4 weekly and 12 monthly copies."
      >
        <SettingRow label="Schedule" hint="Change the time under General.">
          <p className="text-sm text-slate-700" id="backup-schedule">
            Daily after <b>{hourText(hour)}</b> and when Orvanta Crest closes (this computer + pendrive). Also a copy on this computer every 2 hours
            while you work.
          </p>
        </SettingRow>
        <SettingRow label="Folder">
          <div className="flex items-center gap-2">
            <code className="min-w-0 flex-1 truncate rounded-lg bg-slate-100 px-3 py-2 font-mono text-xs text-slate-700" title={status.dir} id="backup-dir">
              {status.dir}
            </code>
            <Button id="backup-dir-change" variant="secondary" size="sm" onClick={() => void changeFolder()}>
              Change
            </Button>
          </div>
        </SettingRow>
        {status.free_bytes !== null && (
          <SettingRow label="Free space" hint="Backups are compressed. You'll be warned before space runs out.">
            <p className="text-sm text-slate-700" id="backup-free">
              {freeText(status.free_bytes)}
            </p>
          </SettingRow>
        )}
        <SettingRow label="Backup password" hint="Needed to restore. The recovery key printed at setup also works.">
          <Button id="backup-password-open" variant="secondary" size="sm" onClick={() => setOpen("password")}>
            Change password
          </Button>
        </SettingRow>
        {session.user.is_owner && (
          <SettingRow label="Recovery key" hint="Lost the printed recovery key? Make a new one. Needs the backup password. Owner only.">
            <Button id="recovery-key-open" variant="secondary" size="sm" onClick={() => setOpen("key")}>
              Make a new key…
            </Button>
          </SettingRow>
        )}
      </SectionCard>

      <SectionCard title={`Saved copies (${status.files.length})`} icon={HardDrive} description="In the daily backup folder, newest first." padded={false}>
        {status.files.length === 0 ? (
          <p className="px-5 py-4 text-sm text-slate-500">No backups yet</p>
        ) : (
          <>
            <table className="w-full text-sm" id="backup-files">
              <thead className="bg-slate-50 text-left text-xs text-slate-500 uppercase">
                <tr>
                  <th className="px-5 py-2 font-semibold">Taken</th>
                  <th className="px-5 py-2 font-semibold">File</th>
                  <th className="px-5 py-2 text-right font-semibold">Size</th>
                </tr>
              </thead>
              <tbody className="divide-y divide-slate-100">
                {rows.map((f) => (
                  <tr key={f.path}>
                    <td className="px-5 py-2 whitespace-nowrap">{takenText(f)}</td>
                    <td className="max-w-0 truncate px-5 py-2 font-mono text-xs" title={f.name}>
                      {f.name}
                    </td>
                    <td className="px-5 py-2 text-right whitespace-nowrap">{sizeText(f.size)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            {status.files.length > ROWS_FOLDED && (
              <div className="border-t border-slate-100 px-5 py-2">
                <Button id="backup-files-more" variant="ghost" size="sm" onClick={() => setAllRows((v) => !v)}>
                  {allRows ? "Show fewer" : `Show all ${status.files.length}`}
                </Button>
              </div>
            )}
          </>
        )}
      </SectionCard>

      <SectionCard
        title="Test a backup"
        icon={ShieldCheck}
        description="Proves a backup opens with your password — before you ever need it. Nothing on this computer changes."
        actions={
          <Button id="backup-test-open" variant="secondary" size="sm" disabled={status.files.length === 0} onClick={() => setOpen("test")}>
            Test a backup…
          </Button>
        }
      >
        <p className="py-4 text-sm text-slate-700" id="backup-last-test">
          Last tested:{" "}
          {status.last_restore_test_at === null ? (
            <b>never</b>
          ) : (
            <>
              <b>{sinceText(status.last_restore_test_at, now)}</b> ({formatDateTime(status.last_restore_test_at)})
            </>
          )}
          . Do this every 3 months — Orvanta Crest reminds you.
        </p>
      </SectionCard>

      <SectionCard
        title="Download all your data"
        icon={Download}
        description="Every bill, customer, medicine, purchase and setting in one password-protected file — to keep, or to move to another system. Owner only."
        actions={
          <Button id="export-open" variant="secondary" size="sm" onClick={() => setOpen("export")}>
            Download…
          </Button>
        }
      >
        <p className="py-4 text-sm text-slate-700">
          This is not a backup — Orvanta Crest can't restore from it. It is the shop's data in an open format (Orvanta Crest export v1), readable
          without Orvanta Crest by anyone who has the password.
        </p>
      </SectionCard>

      <SectionCard
        danger
        title="Restore from a backup"
        icon={RotateCcw}
        description="Replaces everything on this computer with the chosen backup. Current data is kept aside first."
        actions={
          <Button id="restore-open" variant="danger" size="sm" onClick={() => setOpen("restore")}>
            Restore…
          </Button>
        }
      >
        <p className="py-4 text-sm text-slate-700">
          Use this after a hard-disk failure or when moving to a new computer. You'll need the backup password or the recovery key.
        </p>
      </SectionCard>

      <ChangePasswordDialog open={open === "password"} api={api} onClose={() => setOpen(null)} />
      <RecoveryKeyDialog open={open === "key"} api={api} shopName={session.shop_name} onMade={reread} onClose={() => setOpen(null)} />
      <TestBackupDialog open={open === "test"} api={api} files={status.files} onTested={reread} onClose={() => setOpen(null)} />
      <ExportDialog open={open === "export"} api={api} onClose={() => setOpen(null)} />
      <RestoreDialog open={open === "restore"} api={api} onClose={() => setOpen(null)} />
    </div>
  );
}

/** Settings → Backup & restore. */
export default function BackupPage() {
  const { api } = useSession();
  const status = useQuery({ queryKey: BACKUP_KEY, queryFn: () => backupStatus(api), refetchInterval: STATUS_MS });
  return (
    <div data-screen="backup">
      <PageHeader title="Backup & restore" />
      {status.data ? <StatusView status={status.data} /> : status.error ? <ErrorBox error={normalizeError(status.error)} /> : <Loading />}
    </div>
  );
}
