// Backups in the real program: a backup made and test-opened through the page's bridge, the
// alert while none exists, the backup taken when the window closes, and a restore on a fresh
// data folder that the next start swaps in, after which the owner signs in with the old
// password. The backup screens are not built yet, so the steps call the commands.
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, renameSync, statSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { dataHome, invoke, startSession, waitForPage } from "./driver.mjs";
import { click, fill, screenshot, shown, textOf } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7", backup: "pendrive-backup-42" };
const input = {
  shop_name: "Sree Medicals", username: owner.username, display_name: owner.name, password: owner.password,
  backup_password: owner.backup, address: "Aluva", phone: "0484 2620000", drug_licence_20b: "KL-EKM-123/20B",
  drug_licence_21b: "", pharmacist_name: "Anitha Raj", pharmacist_reg_no: "KSPC 12345", gst_mode: "unregistered",
  gstin: "",
};
const dataDir = join(dataHome, "raz.adizide.rarore");
const backupsOf = (dir) => (existsSync(join(dir, "backups")) ? readdirSync(join(dir, "backups")) : []);

describe("a backup is made, tested, and restored on a fresh data folder", () => {
  let session;
  let halted = false;
  let backupPath = "";

  // A failed step leaves later steps nothing to build on: they are skipped.
  const step = (name, body) =>
    test(name, async (t) => {
      if (halted) return t.skip("an earlier step failed");
      try {
        await body();
      } catch (error) {
        halted = true;
        if (session) await screenshot(session.driver, `backup-failed`).catch(() => {});
        throw error;
      }
    });

  const open = async () => {
    session = await startSession();
    await waitForPage(session.driver);
    return session.driver;
  };
  // The program holds its single-instance socket until the exit backup is done: the next
  // start must not find it still running.
  const instanceSocket = join(process.env.XDG_RUNTIME_DIR ?? "", "raz_adizide_rarore_si.sock");
  const close = async () => {
    const ending = session;
    session = undefined;
    if (!ending) return;
    await ending.stop();
    for (let waited = 0; existsSync(instanceSocket) && waited < 60_000; waited += 100) await sleep(100);
    assert.ok(!existsSync(instanceSocket), "the program did not end");
  };
  after(close);

  step("a new shop is told that no backup exists, makes one and tests it", async () => {
    const driver = await open();
    const setUp = await invoke(driver, "setup", { input });
    assert.equal(setUp.ok, true, JSON.stringify(setUp));
    const { token } = (await invoke(driver, "login", { username: owner.username, password: owner.password })).value;

    const before = await invoke(driver, "backup_alerts", { token });
    assert.equal(before.ok, true, JSON.stringify(before));
    assert.ok(before.value.some((a) => a.kind === "stale" && a.level === "danger"), JSON.stringify(before.value));

    const made = await invoke(driver, "run_backup", { token });
    assert.equal(made.ok, true, JSON.stringify(made));
    assert.equal(made.value.verified, true);
    backupPath = made.value.path;

    const tested = await invoke(driver, "test_backup", { token, path: backupPath, secret: owner.backup });
    assert.equal(tested.ok, true, JSON.stringify(tested));
    assert.equal(tested.value.shop_name, "Sree Medicals");
    assert.equal(tested.value.users, 1);

    const afterwards = await invoke(driver, "backup_alerts", { token });
    assert.ok(!afterwards.value.some((a) => a.kind === "stale"), JSON.stringify(afterwards.value));
    const status = await invoke(driver, "backup_status", { token });
    assert.equal(status.value.configured, true);
    assert.equal(status.value.files[0].path, backupPath);
  });

  step("closing the window takes the exit backup", async () => {
    const newest = () => Math.max(0, ...backupsOf(dataDir).map((name) => statSync(join(dataDir, "backups", name)).mtimeMs));
    const before = newest();
    await close();
    assert.ok(newest() > before, `backups: ${backupsOf(dataDir)}`);
    // The folder keeps only the newest backup of a day: the exit backup's.
    const kept = backupsOf(dataDir);
    assert.equal(kept.length, 1, `backups: ${kept}`);
    backupPath = join(dataDir, "backups", kept[0]);
  });

  step("a fresh installation stages the backup from the first-run state", async () => {
    renameSync(dataDir, join(dataHome, "old-shop"));
    backupPath = join(dataHome, "old-shop", "backups", backupPath.split("/").pop());
    const driver = await open();
    await shown(driver, '[data-screen="setup"]');
    const inspected = await invoke(driver, "inspect_backup", { path: backupPath });
    assert.equal(inspected.ok, true, JSON.stringify(inspected));
    assert.equal(inspected.value.shop_name, "Sree Medicals");
    const wrong = await invoke(driver, "restore_fresh", { path: backupPath, secret: "not the password" });
    assert.equal(wrong.ok, false);
    assert.equal(wrong.error.message, "wrong backup password or recovery key");
    const staged = await invoke(driver, "restore_fresh", { path: backupPath, secret: owner.backup });
    assert.equal(staged.ok, true, JSON.stringify(staged));
    assert.ok(existsSync(join(dataDir, "restore-staged.db")));
    await close();
  });

  step("the next start swaps the restore in and the owner signs in with the old password", async () => {
    const driver = await open();
    await shown(driver, '[data-screen="sign-in"]');
    assert.equal(await textOf(driver, "h1"), "Sree Medicals");
    await fill(driver, "#login-username", owner.username);
    await fill(driver, "#login-password", owner.password);
    await click(driver, "#login-submit");
    await shown(driver, '[data-screen="shell"]');
    assert.equal(await textOf(driver, "#shell-user-name"), owner.name);
    assert.ok(readdirSync(join(dataDir, "pre-restore")).length === 1);
    await screenshot(driver, "backup-restored");
  });
});
