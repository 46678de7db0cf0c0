import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore, type Handlers, Refusal } from "../../test/fakeCore";
import { sampleSettings } from "../../test/settings";
import { ToastProvider } from "../../lib/kit/toast";
import { SessionProvider } from "../session";
import { testSession } from "../../test/session";
import { testManifest } from "../../test/backup";
import type { BackupFile, BackupResult, BackupStatus } from "./calls";
import BackupPage from "./BackupPage";
import { BackupWarnings } from "./BackupWarnings";

const core = fakeCore.commands;
const called = fakeCore.called;


const copy = (n: number): BackupFile => ({
  path: `/data/backups/Rivano-202612${String(n).padStart(2, "0")}-200000.rvbak`,
  name: `Rivano-202612${String(n).padStart(2, "0")}-200000.rvbak`,
  taken_at: `2026-12-${String(n).padStart(2, "0")}T20:00:00`,
  size: 3 * 1024 * 1024,
});

function status(over: Partial<BackupStatus> = {}): BackupStatus {
  return {
    configured: true,
    dir: "/data/backups",
    last_backup_at: Date.now() - 5 * 60_000,
    last_pendrive_at: null,
    pendrive_overdue: true,
    files: [copy(2), copy(1)],
    volumes: [],
    free_bytes: 2 * 1024 ** 3,
    last_restore_test_at: null,
    ...over,
  };
}

function mount(ui: React.ReactNode, isOwner = true) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({ is_owner: isOwner })} onSignOut={() => {}}>
        <QueryClientProvider client={client}>{ui}</QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });
const toasts = () => Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent);

beforeEach(() => {
  localStorage.clear();
  Object.assign(core, { backup_status: () => status(), get_settings: () => sampleSettings({ backup_hour: 21, backup_dir: "" }) } satisfies Handlers);
});
afterEach(cleanup);

describe("backup warnings", () => {
  it("shows dangers without a close button, and a closed warning stays away for that kind only", async () => {
    core.backup_alerts = () => [
      { level: "danger", kind: "failed", message: "The last backup failed: disk full", at: null },
      { level: "warn", kind: "pendrive_overdue", message: "No pendrive backup for 8 days.", at: Date.now() },
      { level: "warn", kind: "restore_test_due", message: "Check that your backups really open.", at: null },
    ];
    mount(<BackupWarnings />);
    await screen.findByText(/The last backup failed/);
    const box = (kind: string) => document.querySelector(`[data-backup-alert="${kind}"]`);
    expect(box("failed")!.querySelector('[aria-label="Remind me later"]')).toBeNull();
    expect(box("pendrive_overdue")!.textContent).toBe("No pendrive backup for 8 days. Open backup");

    fireEvent.click(box("pendrive_overdue")!.querySelector('[aria-label="Remind me later"]')!);
    expect(box("pendrive_overdue")).toBeNull();
    expect(box("restore_test_due")).not.toBeNull();
    expect(Number(localStorage.getItem("tq.backup-snooze.pendrive_overdue"))).toBeGreaterThan(Date.now() + 86_000_000);

    fireEvent.click(screen.getAllByText("Open backup")[0]!);
    expect(window.location.hash).toBe("#/settings/backup");
  });
});

describe("backup and restore tab", () => {
  it("shows the state, the schedule and a disabled tile while no pendrive is plugged in", async () => {
    mount(<BackupPage />);
    expect((await screen.findByText("No pendrive backup in 7 days")).id).toBe("backup-state-title");
    expect(byId("backup-last").textContent).toBe("5 min ago");
    expect(byId("backup-last-pendrive").textContent).toBe("never");
    expect(screen.getByText("No pendrive found").closest("button")!.disabled).toBe(true);
    await waitFor(() => expect(byId("backup-schedule").textContent).toContain("Daily after 9:00 PM and when"));
    expect(byId("backup-free").textContent).toBe("2.0 GB free");
    expect(byId("backup-last-test").textContent).toBe("Last tested: never. Do this every 3 months — Orvanta Crest reminds you.");
  });

  it("folds nine copies to eight rows, and eight need no button", async () => {
    core.backup_status = () => status({ files: Array.from({ length: 9 }, (_, i) => copy(9 - i)) });
    const { unmount } = mount(<BackupPage />);
    await screen.findByText("Saved copies (9)");
    expect(document.querySelectorAll("#backup-files tbody tr")).toHaveLength(8);
    // Written in this computer's time (New York in the tests), shown in IST.
    expect(document.querySelector("#backup-files tbody td")!.textContent).toBe("10 Dec 2026, 06:30 am");
    fireEvent.click(screen.getByText("Show all 9"));
    expect(document.querySelectorAll("#backup-files tbody tr")).toHaveLength(9);
    expect(screen.getByText("Show fewer")).toBeTruthy();
    unmount();

    core.backup_status = () => status({ files: Array.from({ length: 8 }, (_, i) => copy(8 - i)) });
    mount(<BackupPage />);
    await screen.findByText("Saved copies (8)");
    expect(byId("backup-files-more")).toBeNull();
  });

  it("backs up to a drive with every tile disabled meanwhile, then says where", async () => {
    core.backup_status = () => status({ volumes: [{ name: "STICK", path: "/media/meera/STICK" }] });
    let finish: (v: BackupResult) => void = () => {};
    core.run_backup = () => new Promise((resolve) => (finish = resolve));
    mount(<BackupPage />);
    fireEvent.click(await screen.findByText("Pendrive · STICK"));
    await screen.findByText("Backing up…");
    expect(Array.from(document.querySelectorAll("#backup-tiles button")).every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
    finish({ path: "/media/meera/STICK/Rivano-Backups/x.rvbak", size: 3 * 1024 * 1024, verified: true });
    await waitFor(() => expect(toasts().join()).toContain("Backup saved on this computer and on the pendrive — both checked (3.0 MB)"));
    expect(called("run_backup")).toEqual([{ token: "a".repeat(64), dest: "/media/meera/STICK" }]);

    core.run_backup = () => {
      throw new Refusal("validation", "Not enough space on this computer");
    };
    fireEvent.click(byId("backup-tile-local"));
    await waitFor(() => expect(toasts().join()).toContain("Not enough space on this computer"));
    expect(called("run_backup")[1]).toEqual({ token: "a".repeat(64), dest: null });
  });

  it("leaves out the recovery key row for an admin who is not the owner", async () => {
    mount(<BackupPage />, false);
    await screen.findByText("Change password");
    expect(screen.queryByText("Make a new key…")).toBeNull();
  });

  it("changes the backup password only with the current one", async () => {
    core.change_backup_password = () => null;
    mount(<BackupPage />);
    fireEvent.click(await screen.findByText("Change password"));
    const change = within(byId("backup-password-dialog")).getByText("Change").closest("button")!;
    type("backup-password-new", "new-password-1");
    type("backup-password-confirm", "new-password-1");
    expect(change.disabled).toBe(true);
    type("backup-password-current", "old-password-1");
    type("backup-password-confirm", "new-password-2");
    expect(screen.getByText("Doesn't match")).toBeTruthy();
    expect(change.disabled).toBe(true);
    type("backup-password-confirm", "new-password-1");
    fireEvent.click(change);
    await waitFor(() => expect(toasts().join()).toContain("Backup password changed."));
    expect(called("change_backup_password")).toEqual([{ token: "a".repeat(64), password: "new-password-1", current: "old-password-1" }]);
  });

  it("keeps the new recovery key on screen until it is marked as kept", async () => {
    core.new_backup_recovery_key = ({ password }) => {
      if (password !== "backup-pass-1") throw new Refusal("validation", "That is not the backup password");
      return { recovery_key: "ABCD-EFGH-IJKL-MNOP-QRST-UVWX", backup_error: "Not enough space" };
    };
    mount(<BackupPage />);
    fireEvent.click(await screen.findByText("Make a new key…"));
    type("new-key-password", "wrong");
    fireEvent.click(screen.getByText("Make new key"));
    expect((await screen.findByRole("alert")).textContent).toContain("That is not the backup password");
    type("new-key-password", "backup-pass-1");
    fireEvent.click(screen.getByText("Make new key"));
    expect((await screen.findByText("ABCD-EFGH-IJKL-MNOP-QRST-UVWX")).id).toBe("new-recovery-key");
    expect(byId("new-key-backup").textContent).toContain("The backup after this failed: Not enough space");

    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByLabelText("Close"));
    expect(byId("new-recovery-key")).not.toBeNull();
    expect(byId("new-key-done").disabled).toBe(true);
    fireEvent.click(byId("new-key-ack"));
    fireEvent.click(byId("new-key-done"));
    expect(byId("new-recovery-key")).toBeNull();
  });

  it("tests the newest copy or another file, and clears the result when the secret changes", async () => {
    core.test_backup = () => ({ created_at: Date.UTC(2026, 11, 2, 14, 30), shop_name: "Sree Medicals", app_version: "0.1.3", users: 3, activity: 12345 });
    fakeCore.dialog = () => "/media/meera/STICK/Rivano-Backups/Rivano-20261130-200000.rvbak";
    mount(<BackupPage />);
    fireEvent.click(await screen.findByText("Test a backup…"));
    const select = byId("test-backup-file") as unknown as HTMLSelectElement;
    expect(select.options[0]!.textContent).toMatch(/ — newest$/);
    expect(byId("test-backup-run").disabled).toBe(true);
    type("test-backup-secret", "backup-pass-1");
    fireEvent.click(byId("test-backup-run"));
    await screen.findByText("This backup opens fine");
    expect(byId("test-backup-result").textContent).toMatch(/Sree Medicals, taken 02 Dec 2026.*: 3 staff accounts, 12,345 activity entries\.$/);
    expect(called("test_backup")[0]).toMatchObject({ path: copy(2).path, secret: "backup-pass-1" });

    type("test-backup-secret", "backup-pass-2");
    expect(byId("test-backup-result")).toBeNull();
    fireEvent.click(screen.getByText("Pendrive / other…"));
    await waitFor(() => expect(select.options[0]!.textContent).toBe("Rivano-20261130-200000.rvbak"));
    fireEvent.click(byId("test-backup-run"));
    await screen.findByText("This backup opens fine");
    expect(called("test_backup")[1]).toMatchObject({ path: "/media/meera/STICK/Rivano-Backups/Rivano-20261130-200000.rvbak" });
  });

  it("restores only after RESTORE is typed exactly, then offers the restart", async () => {
    const manifest = testManifest();
    core.inspect_backup = () => manifest;
    core.stage_restore = () => manifest;
    core.restart_app = () => null;
    fakeCore.dialog = () => "/media/meera/STICK/Rivano-Backups/Rivano-20261202-200000.rvbak";
    mount(<BackupPage />);
    fireEvent.click(await screen.findByText("Restore…"));
    fireEvent.click(byId("restore-choose"));
    expect((await screen.findByText(/^Backup of Sree Medicals taken/)).textContent).toMatch(/02 Dec 2026.*\(app v0\.1\.3\)\.$/);
    type("restore-secret", "backup-pass-1");
    type("restore-confirm", "restore");
    expect(byId("restore-submit").disabled).toBe(true);
    type("restore-confirm", "RESTORE");
    fireEvent.click(byId("restore-submit"));
    await screen.findByText(/The backup has been checked and is ready/);
    expect(called("stage_restore")).toEqual([
      { token: "a".repeat(64), path: "/media/meera/STICK/Rivano-Backups/Rivano-20261202-200000.rvbak", secret: "backup-pass-1" },
    ]);
    fireEvent.click(byId("restore-restart"));
    await waitFor(() => expect(called("restart_app")).toHaveLength(1));
  });

  it("does not take a file whose manifest cannot be read", async () => {
    core.inspect_backup = () => {
      throw new Refusal("validation", "not a Orvanta Crest backup file");
    };
    fakeCore.dialog = () => "/home/meera/notes.rvbak";
    mount(<BackupPage />);
    fireEvent.click(await screen.findByText("Restore…"));
    fireEvent.click(byId("restore-choose"));
    expect((await screen.findByText("not a Orvanta Crest backup file")).closest("#restore-file-error")).not.toBeNull();
    expect(byId("restore-choose").textContent).toBe("Choose backup file…");
  });
});

describe("backup offer after the day close", () => {
  it("stays open after a failure and closes once backed up", async () => {
    const { BackupOffer } = await import("./BackupOffer");
    let closed = 0;
    core.backup_after_close = () => {
      throw new Refusal("validation", "Close the day first");
    };
    mount(<BackupOffer open onClose={() => closed++} />);
    fireEvent.click(screen.getByText("Back up now"));
    await waitFor(() => expect(toasts().join()).toContain("Close the day first"));
    expect(closed).toBe(0);
    core.backup_after_close = () => ({ path: "/x.rvbak", size: 1, verified: true });
    fireEvent.click(screen.getByText("Back up now"));
    await waitFor(() => expect(toasts().join()).toContain("Backed up and checked"));
    expect(closed).toBe(1);
  });
});
