// Backups in the real window, by keys and clicks: a new shop sees the warning that no backup
// exists, makes one from Settings → Backup & restore, tests it, takes the backup when the
// window closes, and the backup is restored on a fresh data folder from the first-run screen
// (the file picker answered by the test), after which the owner signs in with the old password.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, renameSync, statSync } from "node:fs";
import { join } from "node:path";
import { dataHome } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { answerNextFileDialog, click, fill, gone, screenshot, shown, signIn, textOf, toastSays } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7", backup: "pendrive-backup-42" };
const dataDir = join(dataHome, "raz.adizide.rarore");
const backupsOf = (dir) => (existsSync(join(dir, "backups")) ? readdirSync(join(dir, "backups")) : []);

describe("a backup is made, tested, and restored on a fresh data folder", () => {
  const app = openProgram();
  const { driver } = app;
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
        await screenshot(driver, `backup-failed`).catch(() => {});
        throw error;
      }
    });

  step("a new shop is warned that no backup exists, makes one and tests it", async () => {
    await app.setUpShop(owner, { backup_password: owner.backup });
    await app.signIn();

    const warning = '[data-backup-alert="stale"]';
    assert.match(await textOf(driver, warning), /^No backup has been made yet\..*Open backup$/);
    await screenshot(driver, "backup-stale-warning");

    await click(driver, `${warning} button`);
    await shown(driver, '[data-screen="backup"]');
    assert.equal(await textOf(driver, "#backup-state-title"), "No backup yet");
    await textOf(driver, "#backup-dir");
    await screenshot(driver, "backup-screen-before");

    await click(driver, "#backup-tile-local");
    await toastSays(driver, /Backup saved and checked \(\d+\.\d MB\)/);
    await gone(driver, warning);
    assert.equal(await textOf(driver, "#backup-copies"), "1");
    await screenshot(driver, "backup-screen-after");

    await click(driver, "#backup-test-open");
    await fill(driver, "#test-backup-secret", "not the password");
    await click(driver, "#test-backup-run");
    assert.equal(await textOf(driver, "#test-backup-error"), "wrong backup password or recovery key");
    await fill(driver, "#test-backup-secret", owner.backup);
    await click(driver, "#test-backup-run");
    assert.match(await textOf(driver, "#test-backup-result"), /This backup opens fine\s*Sree Medicals, taken .*: 1 staff accounts, \d+ activity entries\./);
    await screenshot(driver, "backup-test-passed");
  });

  step("closing the window takes the exit backup", async () => {
    const newest = () => Math.max(0, ...backupsOf(dataDir).map((name) => statSync(join(dataDir, "backups", name)).mtimeMs));
    const before = newest();
    await app.stop();
    assert.ok(newest() > before, `backups: ${backupsOf(dataDir)}`);
    // The folder keeps only the newest backup of a day: the exit backup's.
    const kept = backupsOf(dataDir);
    assert.equal(kept.length, 1, `backups: ${kept}`);
    backupPath = join(dataDir, "backups", kept[0]);
  });

  step("a fresh installation restores the backup from the first-run screen", async () => {
    renameSync(dataDir, join(dataHome, "old-shop"));
    backupPath = join(dataHome, "old-shop", "backups", backupPath.split("/").pop());
    await app.start();
    await shown(driver, '[data-screen="setup"]');
    await click(driver, "#setup-restore");
    await shown(driver, '[data-screen="fresh-restore"]');
    await answerNextFileDialog(driver, backupPath);
    await click(driver, "#fresh-restore-choose");
    await driver.wait(async () => (await textOf(driver, "#fresh-restore-choose")) === backupPath.split("/").pop(), 20_000,
      "the picked file is not shown");

    await fill(driver, "#fresh-restore-secret", "not the password");
    await click(driver, "#fresh-restore-submit");
    assert.equal(await textOf(driver, "#fresh-restore-error"), "wrong backup password or recovery key");
    await fill(driver, "#fresh-restore-secret", owner.backup);
    await click(driver, "#fresh-restore-submit");
    await shown(driver, '[data-screen="restore-ready"]');
    assert.ok(existsSync(join(dataDir, "restore-staged.db")));
    await screenshot(driver, "backup-restore-ready");
    // "Restart now" would start the program again outside the driver's session: the test
    // closes the window and starts it itself.
    await app.stop();
  });

  step("the next start opens the restored shop and the owner signs in with the old password", async () => {
    await app.start();
    await shown(driver, '[data-screen="sign-in"]');
    assert.equal(await textOf(driver, "h1"), "Sree Medicals");
    await signIn(driver, owner.username, owner.password);
    assert.equal(await textOf(driver, "#shell-user-name"), owner.name);
    assert.ok(readdirSync(join(dataDir, "pre-restore")).length === 1);
    await screenshot(driver, "backup-restored");
  });
});
