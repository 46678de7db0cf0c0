// The settings screen's rules that are not drawing: which tabs a user sees, the auto-lock
// choices, the health rows of the Support tab and the strength of a new password.
import type { Permission } from "../session";
import { type BackupStatus, sinceText } from "../backup";
import type { SupportCheck } from "./calls";

export const TABS = [
  { id: "general", label: "General", needs: "settings_manage" },
  { id: "backup", label: "Backup & restore", needs: "backup_manage" },
  { id: "update", label: "Software update", needs: "settings_manage" },
  { id: "audit", label: "Audit log", needs: "audit_read" },
  { id: "support", label: "Support", needs: "settings_manage" },
  { id: "appearance", label: "Appearance", needs: null },
  { id: "account", label: "My account", needs: null },
] as const satisfies readonly { id: string; label: string; needs: Permission | null }[];
export type TabId = (typeof TABS)[number]["id"];

export const visibleTabs = (can: (p: Permission) => boolean) => TABS.filter((t) => t.needs === null || can(t.needs));

/** The route's tab when the user may see it, else the first they may. */
export function chosenTab(route: string | undefined, can: (p: Permission) => boolean): TabId {
  const tabs = visibleTabs(can);
  return (tabs.find((t) => t.id === route) ?? tabs[0]!).id;
}

/** 2, 5, 10, 15 and 30 minutes, and the current value among them when it is none of those. */
export function idleChoices(current: number): number[] {
  const choices = [2, 5, 10, 15, 30];
  return (choices.includes(current) ? choices : [...choices, current]).sort((a, b) => a - b);
}

export type Health = "ok" | "warn" | "bad";
export interface HealthRow {
  label: string;
  state: Health;
  status: string;
  fix?: string;
  /** the fix ends with a link to the Backup & restore tab */
  backupLink?: boolean;
}

export function healthRows(check: SupportCheck | undefined, backup: BackupStatus | undefined, now: number): HealthRow[] {
  const rows: HealthRow[] = [];
  if (check) {
    rows.push(
      check.integrity_ok
        ? { label: "Database", state: "ok", status: "Healthy — all records readable" }
        : { label: "Database", state: "bad", status: "Problem found", fix: "Don't delete anything. Save the support file below and contact support today." },
      check.audit_chain_ok
        ? { label: "Audit log", state: "ok", status: "Intact — no edits outside Orvanta Crest" }
        : {
            label: "Audit log",
            state: "bad",
            status: "Changed outside Orvanta Crest",
            fix: "Someone edited the data files directly. Save the support file and contact support.",
          },
      check.ledger_problems.length === 0
        ? { label: "Stock & accounts", state: "ok", status: "Stock, bills, khata and supplier dues all add up" }
        : {
            label: "Stock & accounts",
            state: "bad",
            status: `Figures don't add up: ${check.ledger_problems.map(([text, n]) => `${text} (${n})`).join("; ")}`,
            fix: "Keep billing. Save the support file below and contact support — nothing is lost, the history is all there.",
          },
    );
  }
  if (backup) {
    if (backup.last_backup_at === null) {
      rows.push({ label: "Backups", state: "bad", status: "No backup yet", fix: "Take one now in ", backupLink: true });
    } else if (backup.pendrive_overdue) {
      rows.push({
        label: "Backups",
        state: "warn",
        status: `Last backup ${sinceText(backup.last_backup_at, now)}, but no pendrive copy in 7 days`,
        fix: "Plug in a pendrive and back up from ",
        backupLink: true,
      });
    } else {
      rows.push({
        label: "Backups",
        state: "ok",
        status: `Last backup ${sinceText(backup.last_backup_at, now)} · pendrive ${sinceText(backup.last_pendrive_at, now)}`,
      });
    }
  }
  return rows;
}

export function overallHealth(rows: readonly HealthRow[]): Health {
  if (rows.some((r) => r.state === "bad")) return "bad";
  return rows.some((r) => r.state === "warn") ? "warn" : "ok";
}

/** The computer as the facts name it: "Linux · x86_64". */
export function computerText(os: string, arch: string): string {
  const name = ({ macos: "macOS", windows: "Windows", linux: "Linux" } as Record<string, string>)[os] ?? os;
  return `${name} · ${arch}`;
}

export const STRENGTH_WORDS = ["Too short", "Weak", "Okay", "Good", "Strong"] as const;

/** One point each: 8+ characters, 12+, both cases, a digit and a sign. */
export function passwordScore(password: string): number {
  const chars = [...password].length;
  let score = 0;
  if (chars >= 8) score++;
  if (chars >= 12) score++;
  if (/[A-Z]/.test(password) && /[a-z]/.test(password)) score++;
  if (/[0-9]/.test(password) && /[^A-Za-z0-9]/.test(password)) score++;
  return score;
}
