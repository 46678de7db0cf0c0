// The owner's back office in the real window: the shop's details filled in on Shop settings
// (a refusal shown at the field it is about), saved and still there after a restart. Every
// screen is kept as a screenshot in the light and the dark theme.
import { after, before, describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { endProgram, invoke, startSession, waitForPage } from "./driver.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { chainedSteps, click, fill, focusedId, gone, prop, screenshot, shown, textOf } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const input = {
  shop_name: "Sree Medicals", username: owner.username, display_name: owner.name, password: owner.password,
  backup_password: "pendrive-backup-42", address: "Near KSRTC stand, Aluva", phone: "", drug_licence_20b: "KL-EKM-123/20B",
  drug_licence_21b: "", pharmacist_name: "Anitha Raj", pharmacist_reg_no: "KSPC 12345", gst_mode: "unregistered", gstin: "",
};

describe("shop settings and staff", () => {
  let session;
  let driver;
  const step = chainedSteps(() => driver, "settings");

  const open = async () => {
    session = await startSession();
    driver = session.driver;
    await waitForPage(driver);
  };
  const signIn = async (username, password) => {
    await shown(driver, '[data-screen="sign-in"]');
    await fill(driver, "#login-username", username);
    await fill(driver, "#login-password", password);
    await click(driver, "#login-submit");
    await shown(driver, '[data-screen="shell"]');
  };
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
  const rowError = (control) => textOf(driver, `[data-setting-row]:has(${control}) [data-field-error]`);

  before(open);
  after(async () => {
    if (session) await session.stop();
  });

  step("the owner fills in the shop's details; a wrong GSTIN is refused at its field", "details", async () => {
    const setUp = await invoke(driver, "setup", { input });
    assert.equal(setUp.ok, true, JSON.stringify(setUp));
    await driver.navigate().refresh();
    await waitForPage(driver);
    await signIn(owner.username, owner.password);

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
    assert.match(await textOf(driver, "[data-toast]"), /Shop settings saved/);
    await gone(driver, "#settings-unsaved");

    await endProgram(session);
    session = undefined;
    await open();
    await signIn(owner.username, owner.password);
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
});
