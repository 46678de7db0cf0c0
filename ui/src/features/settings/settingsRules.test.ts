import { describe, expect, it } from "vitest";
import { testBackupStatus } from "../../test/backup";
import type { BackupStatus } from "../backup";
import type { Permission } from "../session";
import type { SupportCheck } from "./calls";
import { chosenTab, computerText, healthRows, idleChoices, overallHealth, passwordScore, visibleTabs } from "./settingsRules";

const cashier = (p: Permission) => p === "customers_read";
const auditor = (p: Permission) => p === "audit_read";

describe("tabs", () => {
  it("shows a cashier only their own tabs and opens on the first one they may see", () => {
    expect(visibleTabs(cashier).map((t) => t.id)).toEqual(["appearance", "account"]);
    expect(chosenTab(undefined, cashier)).toBe("appearance");
    expect(chosenTab("general", auditor)).toBe("audit");
    expect(chosenTab("account", auditor)).toBe("account");
  });
});

it("adds an unusual auto-lock time among the usual ones", () => {
  expect(idleChoices(7)).toEqual([2, 5, 7, 10, 15, 30]);
  expect(idleChoices(10)).toEqual([2, 5, 10, 15, 30]);
});

describe("system health", () => {
  const sound: SupportCheck = {
    app_version: "0.1.3", os: "linux", arch: "x86_64", schema_version: 13, integrity_ok: true, integrity_error: null,
    audit_chain_ok: true, ledger_problems: [], counts: [], last_backup_at: null, generated_at: 0,
  };
  const now = Date.UTC(2026, 11, 16, 12);
  const backup = (over: Partial<BackupStatus>) => testBackupStatus({ last_backup_at: now - 3_600_000, last_pendrive_at: now - 86_400_000, ...over });

  it("is good when every check passes and a pendrive copy is recent", () => {
    const rows = healthRows(sound, backup({}), now);
    expect(rows.map((r) => [r.label, r.state])).toEqual([["Database", "ok"], ["Audit log", "ok"], ["Stock & accounts", "ok"], ["Backups", "ok"]]);
    expect(rows[3]!.status).toBe("Last backup 1 h ago · pendrive yesterday");
    expect(overallHealth(rows)).toBe("ok");
  });

  it("is bad when the database fails, even with good backups; warns of an overdue pendrive alone", () => {
    const failing = healthRows({ ...sound, integrity_ok: false, ledger_problems: [["bill without lines", 2], ["stock drift", 1]] }, backup({}), now);
    expect(overallHealth(failing)).toBe("bad");
    expect(failing[2]!.status).toBe("Figures don't add up: bill without lines (2); stock drift (1)");
    const overdue = healthRows(sound, backup({ pendrive_overdue: true }), now);
    expect(overallHealth(overdue)).toBe("warn");
    expect(overdue[3]!.status).toBe("Last backup 1 h ago, but no pendrive copy in 7 days");
    expect(healthRows(undefined, backup({ last_backup_at: null }), now)).toEqual([
      { label: "Backups", state: "bad", status: "No backup yet", fix: "Take one now in ", backupLink: true },
    ]);
  });

  it("names the computer", () => {
    expect(computerText("linux", "x86_64")).toBe("Linux · x86_64");
    expect(computerText("macos", "arm64")).toBe("macOS · arm64");
    expect(computerText("haiku", "riscv")).toBe("haiku · riscv");
  });
});

it.each([
  ["", 0],
  ["Ab1!", 2],
  ["password", 1],
  ["a long passphrase", 2],
  ["Correct horse 42!", 4],
])("scores %j as %i", (password, score) => {
  expect(passwordScore(password)).toBe(score);
});
