import { beforeEach, describe, expect, it } from "vitest";
import { alertShown, alertText, exportFileName, freeText, hourText, protectionState, sinceText, sizeText, snoozeAlert, SNOOZE_MS } from "./format";

const MIN = 60_000;
const HOUR = 60 * MIN;

describe("backup tab wording", () => {
  it("says how long ago, rounding at each step", () => {
    const now = 1_800_000_000_000;
    const cases: [number | null, string][] = [
      [null, "never"],
      [now - 29_999, "just now"],
      [now - 30_000, "1 min ago"],
      [now - 59 * MIN, "59 min ago"],
      [now - 59.5 * MIN, "1 h ago"],
      [now - 23 * HOUR, "23 h ago"],
      [now - 23.5 * HOUR, "yesterday"],
      [now - 36 * HOUR, "2 days ago"],
    ];
    for (const [at, text] of cases) expect(sinceText(at, now), String(at)).toBe(text);
  });

  it("writes hours on a 12-hour clock and sizes in MB and GB", () => {
    expect([0, 11, 12, 20].map(hourText)).toEqual(["12:00 AM", "11:00 AM", "12:00 PM", "8:00 PM"]);
    expect(sizeText(1_572_864)).toBe("1.5 MB");
    expect(freeText(1024 ** 3)).toBe("1.0 GB free");
    expect(freeText(1024 ** 3 - 1)).toBe("1024 MB free");
    expect(freeText(500 * 1024 * 1024 + 600_000)).toBe("501 MB free");
  });

  it("tells the three protection states apart", () => {
    expect(protectionState({ last_backup_at: null, pendrive_overdue: true })).toBe("none");
    expect(protectionState({ last_backup_at: 1, pendrive_overdue: true })).toBe("overdue");
    expect(protectionState({ last_backup_at: 1, pendrive_overdue: false })).toBe("ok");
  });

  it("dates the export's name in UTC", () => {
    // 02:00 IST on 16 Dec is still 15 Dec in UTC.
    expect(exportFileName(Date.UTC(2026, 11, 15, 20, 30))).toBe("orvanta-data-2026-12-15.rvexport");
  });
});

describe("backup warnings", () => {
  beforeEach(() => localStorage.clear());
  const warn = { level: "warn" as const, kind: "restore_test_due", message: "Test a backup.", at: null };

  it("hides a snoozed warning kind for 24 hours, never a danger", () => {
    const tenAm = Date.UTC(2026, 11, 16, 4, 30);
    snoozeAlert("restore_test_due", tenAm);
    expect(alertShown(warn, tenAm + SNOOZE_MS - 1)).toBe(false);
    expect(alertShown(warn, tenAm + SNOOZE_MS)).toBe(true);
    expect(alertShown({ ...warn, kind: "low_space" }, tenAm + 1)).toBe(true);
    expect(alertShown({ ...warn, level: "danger" }, tenAm + 1)).toBe(true);
    localStorage.setItem("tq.backup-snooze.restore_test_due", "soon");
    expect(alertShown(warn, tenAm)).toBe(true);
  });

  it("adds the time except to the pendrive reminder", () => {
    const at = Date.UTC(2026, 11, 16, 4, 30);
    expect(alertText({ ...warn, at })).toMatch(/^Test a backup\. \(16 Dec 2026.*10:00.*\)$/i);
    expect(alertText({ ...warn, kind: "pendrive_overdue", at })).toBe("Test a backup.");
  });
});
