// The Settings screen in the real window: a signed update file is checked and set aside (its
// installer not run), a tampered one refused; the support tab's health check and support
// file; the theme changed from Appearance; the owner's own password changed from My account
// and used at the next sign-in. Each tab is kept as a screenshot in the light and dark theme.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { dataHome, waitForPage } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { answerNextFileDialog, chainedSteps, click, fill, gone, prop, screenshot, shown, signIn, textOf, toastSays } from "./screens.mjs";
import { signedUpdate } from "./update_signing.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7", next: "Neem tree 42 by the gate" };
const dataDir = join(dataHome, "raz.adizide.rarore");

describe("the settings screen", () => {
  const app = openProgram();
  const { driver } = app;
  const step = chainedSteps(() => driver, "system-settings");

  const shots = async (name, root = "main") => {
    assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the light theme`);
    await screenshot(driver, `system-settings-${name}-light`);
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    try {
      assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the dark theme`);
      await screenshot(driver, `system-settings-${name}-dark`);
    } finally {
      await driver.executeScript(`document.body.dataset.mode = "light"`);
    }
  };
  const toast = (pattern) => toastSays(driver, pattern);
  const openTab = async (id) => {
    await click(driver, `[role="tab"][data-tab="${id}"]`);
    await shown(driver, `[data-tab-panel="${id}"]`);
  };

  step("a signed update is checked and set aside; a tampered one is refused", "update", async () => {
    await app.setUpShop(owner, { phone: "" });
    await app.signIn();
    await click(driver, "#nav-settings");
    await shown(driver, '[data-screen="settings"]');
    await openTab("update");
    await shots("update");

    const installer = "#!/bin/sh\necho installing Orvanta Crest 2.4.0\n";
    const good = join(dataHome, "orvanta-2.4.0.rvupd");
    writeFileSync(good, signedUpdate(installer));
    const tampered = join(dataHome, "orvanta-2.4.0-tampered.rvupd");
    const bytes = signedUpdate(installer);
    bytes[bytes.length - 2] ^= 0x20;
    writeFileSync(tampered, bytes);

    await answerNextFileDialog(driver, tampered);
    await click(driver, "#update-open");
    await toast(/update file is damaged \(checksum mismatch\)/);
    assert.equal(existsSync(join(dataDir, "updates", "orvanta-setup.run")), false);

    await answerNextFileDialog(driver, good);
    await click(driver, "#update-open");
    assert.equal(await textOf(driver, "#update-dialog h2"), "Install version 2.4.0");
    assert.equal(await textOf(driver, "#update-notes"), "Faster counter\nNew bill layouts");
    assert.equal(readFileSync(join(dataDir, "updates", "orvanta-setup.run"), "utf8"), installer);
    await shots("update-ready", '[role="dialog"]');
    // Installing would end the program: the dialog is closed instead.
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
    await gone(driver, "#update-dialog");
  });

  step("the support tab checks the computer and saves a support file", "support", async () => {
    await openTab("support");
    assert.equal(await textOf(driver, "#support-overall"), "Something needs attention now — see below.");
    assert.match(await textOf(driver, "#support-facts"), /Linux · /);
    assert.match(await textOf(driver, "#support-health"), /Healthy — all records readable/);
    assert.match(await textOf(driver, "#support-health"), /No backup yet/);
    await shots("support");
    const bundle = join(dataHome, "orvanta-support.rvsup.json");
    await answerNextFileDialog(driver, bundle, "save");
    await click(driver, "#support-save");
    await toast(/Support file saved — copy it to a pendrive/);
    const facts = JSON.parse(readFileSync(bundle, "utf8"));
    assert.equal(facts.os, "linux");
    assert.equal(facts.integrity_ok, true);
  });

  step("the theme changes from Appearance and stays for this user", "appearance", async () => {
    await openTab("appearance");
    await shots("appearance");
    await click(driver, "#appearance-mode-dark");
    assert.equal(await driver.executeScript("return document.body.dataset.mode"), "dark");
    await screenshot(driver, "system-settings-appearance-chosen-dark");
    await click(driver, "#appearance-accent-lagoon");
    assert.equal(await driver.executeScript("return document.body.dataset.accent"), "lagoon");
    await click(driver, "#appearance-reset");
    assert.equal(await driver.executeScript("return document.body.dataset.mode"), "light");
    await click(driver, "#appearance-mode-dark");
  });

  step("the owner changes their own password and signs in with the new one", "password", async () => {
    await openTab("account");
    await fill(driver, "#account-current", owner.password);
    await fill(driver, "#account-new", owner.next);
    await fill(driver, "#account-confirm", owner.next);
    assert.equal(await textOf(driver, "#account-strength"), "Strong");
    await driver.executeScript(`document.body.dataset.mode = "light"`);
    await shots("account");
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await toast(/Password changed/);
    assert.equal(await prop(driver, "#account-new", "value"), "");

    await driver.navigate().refresh();
    await waitForPage(driver);
    await signIn(driver, owner.username, owner.next);
    // The look chosen before stays with this user.
    assert.equal(await driver.executeScript("return document.body.dataset.mode"), "dark");
  });
});
