// The Today page's words: the greeting and the steps that make a new shop ready to bill.
import { formatDateTime } from "../../lib/formats";
import type { Can } from "../session";

export function greeting(hour: number, displayName: string): string {
  const part = hour < 12 ? "Good morning" : hour < 17 ? "Good afternoon" : "Good evening";
  return `${part}, ${displayName.trim().split(/\s+/)[0] ?? ""}`;
}

export const withS = (n: number, word: string) => `${word}${n === 1 ? "" : "s"}`;

export interface ReadyFacts {
  missing?: string[];
  medicines?: number;
  accounts?: number;
  lastPendriveAt?: number | null;
}

export interface Step {
  id: string;
  title: string;
  done: boolean;
  detail: string;
  href: string;
}

/** The checklist's steps the user may see; a fact not answered yet leaves its step open. */
export function readySteps(can: Can, f: ReadyFacts): Step[] {
  const steps: Step[] = [];
  const details = f.missing !== undefined && f.missing.length === 0;
  steps.push({
    id: "details",
    title: "Fill the shop's legal details",
    done: details,
    detail: details ? "Address, drug licence, pharmacist and GST are in." : f.missing ? `Still needed: ${f.missing.join(", ")}.` : "",
    href: "#/shop-settings",
  });
  if (can("catalog_write")) {
    const count = f.medicines ?? 0;
    steps.push({
      id: "stock",
      title: "Add your medicines and stock",
      done: count > 0,
      detail: count > 0 ? `${count} medicines in the list.` : "Import the stock list from your old software, or add medicines one by one.",
      href: count > 0 ? "#/inventory" : "#/inventory/import",
    });
  }
  if (can("users_manage")) {
    steps.push({
      id: "staff",
      title: "Add your staff",
      done: (f.accounts ?? 0) > 1,
      detail: "Everyone signs in with their own account, so every bill shows who made it.",
      href: "#/users",
    });
  }
  if (can("backup_manage")) {
    const at = f.lastPendriveAt ?? null;
    steps.push({
      id: "backup",
      title: "Make the first pendrive backup",
      done: at !== null,
      detail: at !== null ? `Last pendrive copy ${formatDateTime(at)}.` : "Plug in a pendrive kept only for backups, then press Back up now.",
      href: "#/settings/backup",
    });
  }
  return steps;
}
