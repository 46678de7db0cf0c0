// The owner's back office in the real window: the shop's details filled in on Shop settings
// (a refusal shown at the field it is about), saved and still there after a restart; staff
// added, one disabled, signatures set from a file and by drawing, and ownership handed over
// after the owner's password. Every screen is kept as a screenshot in the light and the dark
// theme.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { dataHome } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { answerNextFileDialog, chainedSteps, click, fill, focusedId, gone, prop, screenshot, shown, signIn, textOf, toastSays } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };

describe("shop settings and staff", () => {
  const app = openProgram();
  const { driver } = app;
  const step = chainedSteps(() => driver, "settings");

  // The window as it stands, in the light theme and once more in the dark one; small text
  // stays readable in both.
  const shots = async (name, root = "main") => {
    assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the light theme`);
    await screenshot(driver, `settings-${name}-light`);
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    try {
      assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the dark theme`);
      await screenshot(driver, `settings-${name}-dark`);
    } finally {
      await driver.executeScript(`document.body.dataset.mode = "light"`);
    }
  };
  // Types into a field that changes what is typed (capitals), and waits for it to show `shows`.
  const typeInto = async (selector, text, shows) => {
    const input = await shown(driver, selector);
    await input.clear();
    // Control stays held until the end of one sendKeys: the text goes in a call of its own.
    if ((await prop(driver, selector, "value")) !== "") await input.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    await input.sendKeys(text);
    await driver.wait(async () => (await prop(driver, selector, "value")) === shows, 20_000, `${selector} does not show ${shows}`);
  };
  const scrollTo = (selector) => driver.executeScript(`document.querySelector(arguments[0]).scrollIntoView({ block: "center" })`, selector);
  // Waits for a toast that says `pattern` among those showing.
  const toast = (pattern) => toastSays(driver, pattern);
  const dialog = '[role="dialog"]';
  const rowError = (control) => textOf(driver, `[data-setting-row]:has(${control}) [data-field-error]`);

  step("the owner fills in the shop's details; a wrong GSTIN is refused at its field", "details", async () => {
    await app.setUpShop(owner, { address: "Near KSRTC stand, Aluva", phone: "" });
    await app.signIn();

    await click(driver, "#nav-shop-settings");
    await shown(driver, '[data-screen="shop-settings"]');
    assert.equal(await prop(driver, "#settings-shop-name", "value"), "Sree Medicals");
    await shots("shop-settings");

    await fill(driver, "#settings-phone", "0484 2620000");
    await fill(driver, "#settings-email", "sree@example.in");
    await click(driver, '[role="radiogroup"][aria-label="Registration"] [data-value="regular"]');
    await typeInto("#settings-gstin", "32abcde1234f1z", "32ABCDE1234F1Z");
    // A fifth character does not go in.
    await typeInto("#settings-invoice-prefix", "smx12", "SMX1");
    await fill(driver, "#settings-upi-vpa", "sreemedicals@okaxis");
    await shown(driver, "#settings-unsaved");

    // Ctrl+S from whichever field has the focus.
    await driver.switchTo().activeElement().sendKeys(Key.chord(Key.CONTROL, "s"));
    assert.equal(await rowError("#settings-gstin"), "GSTIN must be 15 characters, like 32ABCDE1234F1Z5");
    await driver.wait(async () => (await focusedId(driver)) === "settings-gstin", 20_000, "the focus did not go to the GSTIN");
    await shots("shop-settings-refused");
  });

  step("corrected and saved, the details are still there after a restart", "saved", async () => {
    await fill(driver, "#settings-gstin", "32ABCDE1234F1Z5");
    await gone(driver, "[data-field-error]");
    await scrollTo("#settings-label-width-mm");
    await fill(driver, "#settings-label-width-mm", "38");
    await shots("shop-settings-labels");
    await click(driver, "#settings-save");
    await toastSays(driver, /Shop settings saved/);
    await gone(driver, "#settings-unsaved");

    await app.restart();
    await signIn(driver, owner.username, owner.password);
    await click(driver, "#nav-shop-settings");
    await shown(driver, '[data-screen="shop-settings"]');
    const values = await driver.executeScript(`
      const v = (id) => document.getElementById(id).value;
      return [v("settings-phone"), v("settings-email"), v("settings-gstin"), v("settings-invoice-prefix"), v("settings-upi-vpa"),
              v("settings-label-width-mm"),
              document.querySelector('[aria-label="Registration"] [aria-checked="true"]').dataset.value];`);
    assert.deepEqual(values, ["0484 2620000", "sree@example.in", "32ABCDE1234F1Z5", "SMX1", "sreemedicals@okaxis", "38", "regular"]);
    await gone(driver, "#settings-unsaved");
  });

  // Adds one account through the dialog; `roles` are the boxes to press after it opens (Cashier
  // starts ticked).
  const addStaff = async ({ name, typed, username, roles, password }) => {
    await click(driver, "#staff-add");
    await shown(driver, "#staff-dialog");
    await fill(driver, "#staff-display-name", name);
    await typeInto("#staff-username", typed, username);
    for (const role of roles) await click(driver, `[data-role="${role}"]`);
    await fill(driver, "#staff-password", password);
    await click(driver, "#staff-save");
    await toast(new RegExp(`${name} added`));
    await gone(driver, "#staff-dialog");
    await shown(driver, `[data-user="${username}"]`);
  };
  const openAccount = async (username) => {
    // A click on the row's first cell, as a person clicks a row.
    await click(driver, `[data-user="${username}"] td`);
    await shown(driver, "#staff-dialog");
  };
  const closeDialog = async () => {
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
    await gone(driver, dialog);
  };

  step("the owner adds a pharmacist and a cashier, and disables the cashier", "staff", async () => {
    await click(driver, "#nav-users");
    await shown(driver, '[data-screen="staff"] #staff-table');
    await shots("staff-list");

    await click(driver, "#staff-add");
    await shown(driver, "#staff-dialog");
    await click(driver, '[data-role="cashier"]');
    await shown(driver, "#staff-no-role");
    assert.equal(await prop(driver, "#staff-save", "disabled"), true);
    await click(driver, '[data-role="pharmacist"]');
    await fill(driver, "#staff-display-name", "Anitha Raj");
    await typeInto("#staff-username", "Anitha Raj", "anitharaj");
    await fill(driver, "#staff-qualification", "D.Pharm");
    await click(driver, "#staff-generate");
    assert.match(await prop(driver, "#staff-password", "value"), /^[a-z2-9]{4}-[a-z2-9]{4}$/);
    await shots("staff-add", dialog);
    await click(driver, "#staff-save");
    await toast(/Anitha Raj added — they set their own password at first sign-in/);
    await gone(driver, "#staff-dialog");

    await addStaff({ name: "Joby Mathew", typed: "Joby", username: "joby", roles: [], password: "joby-temp-1" });
    await openAccount("joby");
    await click(driver, "#staff-active");
    await click(driver, "#staff-save");
    await toast(/^.*Saved/);
    await driver.wait(async () => /Disabled/.test(await textOf(driver, '[data-user="joby"]')), 20_000, "Joby is not shown disabled");
    assert.match(await textOf(driver, '[data-role-card="pharmacist"]'), /^1Pharmacist/);
    assert.match(await textOf(driver, '[data-role-card="cashier"]'), /^0Cashiers/);
    await shots("staff-list-filled");
  });

  step("signatures are set from a PNG file and by drawing, dark ink on white in either theme", "signatures", async () => {
    // A small PNG made by the page itself, put where a person would pick it.
    const png = await driver.executeScript(`
      const c = document.createElement("canvas");
      c.width = 240; c.height = 70;
      const g = c.getContext("2d");
      g.strokeStyle = "#0b1b2b"; g.lineWidth = 3;
      g.beginPath(); g.moveTo(10, 50); g.bezierCurveTo(60, 0, 120, 90, 230, 20); g.stroke();
      return c.toDataURL("image/png").split(",")[1];`);
    const file = join(dataHome, "anitha-signature.png");
    writeFileSync(file, Buffer.from(png, "base64"));

    await openAccount("anitharaj");
    await shown(driver, "#signature-preview");
    await answerNextFileDialog(driver, file);
    await click(driver, "#signature-upload");
    await toast(/Signature saved/);
    await shown(driver, '#signature-preview img[alt="Saved signature"]');
    await shots("staff-account", dialog);
    await closeDialog();
    await driver.wait(async () => /Added/.test(await textOf(driver, '[data-user="anitharaj"]')), 20_000, "Anitha's signature is not shown");

    await openAccount("meera");
    await click(driver, "#signature-draw-open");
    const pad = await shown(driver, "#signature-pad");
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    await driver.actions({ async: true })
      .move({ origin: pad, x: -180, y: 10 }).press()
      .move({ origin: pad, x: -120, y: -25, duration: 120 })
      .move({ origin: pad, x: -40, y: 20, duration: 120 })
      .move({ origin: pad, x: 40, y: -15, duration: 120 })
      .move({ origin: pad, x: 150, y: 5, duration: 120 })
      .release().perform();
    // The paper stays white and the ink dark whatever the theme.
    const looks = await driver.executeScript(`
      const pad = document.getElementById("signature-pad");
      const data = pad.getContext("2d").getImageData(0, 0, pad.width, pad.height).data;
      let ink = null;
      for (let i = 3; i < data.length; i += 4) if (data[i] === 255) { ink = [data[i - 3], data[i - 2], data[i - 1]]; break; }
      return { paper: getComputedStyle(pad.parentElement).backgroundColor, ink };`);
    await driver.executeScript(`document.body.dataset.mode = "light"`);
    assert.deepEqual(looks, { paper: "rgb(255, 255, 255)", ink: [0x0b, 0x1b, 0x2b] });
    await shots("staff-draw", "#signature-draw");
    await click(driver, "#signature-save");
    await toast(/Signature saved/);
    await gone(driver, "#signature-draw");
    await shown(driver, '#signature-preview img[alt="Saved signature"]');
    await closeDialog();
  });

  step("ownership goes to another admin only with the owner's password", "ownership", async () => {
    await addStaff({ name: "Ravi Nair", typed: "ravi", username: "ravi", roles: ["admin"], password: "ravi-temp-12" });
    await openAccount("ravi");
    await click(driver, "#staff-handover-open");
    await shown(driver, "#staff-handover");
    await fill(driver, "#staff-handover-password", "not-my-password");
    await click(driver, "#staff-handover-confirm");
    assert.match(await textOf(driver, "#staff-handover [data-error-box]"), /./);
    await shots("staff-handover", dialog);
    await fill(driver, "#staff-handover-password", owner.password);
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await toast(/Ravi Nair now owns the shop/);
    await gone(driver, dialog);
    await driver.wait(async () => /Owner: Ravi Nair/.test(await textOf(driver, '[data-screen="staff"]')), 20_000, "Ravi is not the owner");
    assert.match(await textOf(driver, "main"), /Only the owner can add, change or remove admins\./);
    await shots("staff-after-handover");
  });
});
