import { callCommand, openFileDialog, type Caller } from "../../lib/api";
export type { BackupFile, BackupResult, BackupStatus, Manifest, NewRecoveryKey, RestoreTest, Volume } from "../../lib/wire.gen";

/** An alert's `level` is "danger" or "warn". */
export type { BackupAlert } from "../../lib/wire.gen";

export const BACKUP_KEY = ["backup"] as const;
export const BACKUP_ALERTS_KEY = ["backup-alerts"] as const;

export const backupStatus = (api: Caller) => api("backup_status");
export const backupAlerts = (api: Caller) => api("backup_alerts");
export const runBackup = (api: Caller, dest: string | null) => api("run_backup", { dest });
export const changeBackupPassword = (api: Caller, current: string, password: string) =>
  api("change_backup_password", { password, current });
export const newRecoveryKey = (api: Caller, password: string) => api("new_backup_recovery_key", { password });
export const testBackup = (api: Caller, path: string, secret: string) => api("test_backup", { path, secret });
export const stageRestore = (api: Caller, path: string, secret: string) => api("stage_restore", { path, secret });
export const exportAllData = (api: Caller, password: string, dest: string) => api("export_all_data", { password, dest });
export const backupAfterClose = (api: Caller) => api("backup_after_close");

// Neither needs a session: the first-run screen calls them too.
export const inspectBackup = (path: string) => callCommand("inspect_backup", { path });
export const restoreFresh = (path: string, secret: string) => callCommand("restore_fresh", { path, secret });

/** Asks for one backup file; null when the dialog is cancelled. */
export async function pickBackupFile(): Promise<string | null> {
  const chosen = await openFileDialog({ filters: [{ name: "Orvanta Crest backup", extensions: ["rvbak"] }] });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

/** Asks for a folder; null when the dialog is cancelled. */
export async function pickFolder(): Promise<string | null> {
  const chosen = await openFileDialog({ directory: true });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

/** The last part of a path, after "/" or "\". */
export const fileNameOf = (path: string) => path.split(/[/\\]/).pop() ?? path;
