import { formatDateTime } from "../../lib/formats";
import { readStored, writeStored } from "../../lib/storage";
import type { BackupAlert, BackupFile, BackupStatus } from "./calls";

const MIB = 1024 * 1024;
const GIB = 1024 * MIB;
export const SNOOZE_MS = 86_400_000;

/** How long ago, in the words of the backup tab; "never" when unset. */
export function sinceText(at: number | null | undefined, now: number): string {
  if (at === null || at === undefined) return "never";
  const m = Math.round((now - at) / 60_000);
  if (m < 1) return "just now";
  if (m < 60) return `${m} min ago`;
  const h = Math.round(m / 60);
  if (h < 24) return `${h} h ago`;
  const d = Math.round(h / 24);
  return d === 1 ? "yesterday" : `${d} days ago`;
}

/** An hour of the day on a 12-hour clock: 20 is "8:00 PM". */
export function hourText(hour: number): string {
  const h = hour % 12 === 0 ? 12 : hour % 12;
  return `${h}:00 ${hour < 12 ? "AM" : "PM"}`;
}

/** A saved copy's time as the core wrote it (this computer's local time), shown in IST. */
export const takenText = (file: Pick<BackupFile, "taken_at">) => formatDateTime(new Date(file.taken_at).getTime());

/** A backup's size in megabytes with one decimal. */
export const sizeText = (bytes: number) => `${(bytes / MIB).toFixed(1)} MB`;

/** Free space: gigabytes with one decimal from 1 GiB up, else whole megabytes. */
export function freeText(bytes: number): string {
  return bytes >= GIB ? `${(bytes / GIB).toFixed(1)} GB free` : `${Math.round(bytes / MIB)} MB free`;
}

export type ProtectionState = "ok" | "overdue" | "none";

export function protectionState(status: Pick<BackupStatus, "last_backup_at" | "pendrive_overdue">): ProtectionState {
  if (status.last_backup_at === null) return "none";
  return status.pendrive_overdue ? "overdue" : "ok";
}

/** The warning's line: its message, and its time unless it is the pendrive reminder. */
export function alertText(alert: BackupAlert): string {
  if (alert.at === null || alert.kind === "pendrive_overdue") return alert.message;
  return `${alert.message} (${formatDateTime(alert.at)})`;
}

const snoozeKey = (kind: string) => `tq.backup-snooze.${kind}`;

/** A danger always shows; a warning unless its kind is snoozed past now. */
export function alertShown(alert: BackupAlert, now: number): boolean {
  if (alert.level === "danger") return true;
  const until = Number(readStored(snoozeKey(alert.kind)) ?? "");
  return !(Number.isFinite(until) && until > now);
}

export function snoozeAlert(kind: string, now: number): void {
  writeStored(snoozeKey(kind), String(now + SNOOZE_MS));
}

/** The export's suggested file name, dated in UTC. */
export const exportFileName = (now: number) => `orvanta-data-${new Date(now).toISOString().slice(0, 10)}.rvexport`;
