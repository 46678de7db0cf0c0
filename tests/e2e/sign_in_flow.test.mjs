// What a person does in the real window on a fresh data folder: sets up the shop, keeps the
// recovery key, signs in as the owner, adds a cashier, who signs in, chooses a password,
// works in the shell, locks it and unlocks it again. Each step builds on the one before.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { dataHome, invoke } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { SLOW_MS, chainedSteps, click, fill, focusedId, gone, present, prop, screenshot, shown, textOf } from "./screens.mjs";

const shop = {
  name: "Sree Medicals",
  address: "Near KSRTC stand, Aluva, Ernakulam 683101",
  phone: "0484 2620000",
  dl20b: "KL-EKM-123/20B",
  dl21b: "KL-EKM-123/21B",
  pharmacist: "Anitha Raj",
  pharmacistReg: "KSPC 12345",
  gstin: "32ABCDE1234F1Z5",
};
const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7", backup: "pendrive-backup-42" };
const cashier = { name: "Ravi Kumar", username: "ravi", temporary: "temporary-31", password: "ravi-own-pass-8" };

const ADMIN_ONLY = ["users", "shop-settings", "reports", "purchases", "suppliers"];
const CASHIER_ENTRIES = ["home", "counter", "bills", "customers", "boards", "day-close", "inventory", "settings"];

async function sidebar(driver) {
  return driver.executeScript(`return [...document.querySelectorAll('nav[aria-label="Main"] a[data-route]')]
    .map((link) => link.dataset.route)`);
}

async function signIn(driver, username, password) {
  await shown(driver, '[data-screen="sign-in"]');
  await fill(driver, "#login-username", username);
  await fill(driver, "#login-password", password);
  await click(driver, "#login-submit");
}

// Opens a sidebar entry and waits for its screen (by default the stand-in of one not built yet).
async function openPage(driver, route, page, screen = "[data-not-available]") {
  await click(driver, `#nav-${route}`);
  await shown(driver, `main[data-page="${page}"] ${screen}`);
  assert.equal(await prop(driver, `#nav-${route}`, "aria-current"), "page");
}

describe("first run, sign-in, a new cashier and the lock", () => {
  const app = openProgram();
  const { driver } = app;
  let recoveryKey = "";
  const tokens = [];

  const step = chainedSteps(() => driver, "flow");

  step("a fresh data folder opens the setup screen", "setup", async () => {
    await shown(driver, '[data-screen="setup"]');
    assert.equal(await prop(driver, "#setup-username", "value"), "admin");
    assert.equal(await present(driver, "#setup-gstin"), false, "GSTIN asked while not registered");
    await screenshot(driver, "flow-01-setup");
  });

  step("every setup field is filled; the core's refusal shows on the screen", "setup-refused", async () => {
    await fill(driver, "#setup-shop-name", shop.name);
    await fill(driver, "#setup-address", shop.address);
    await fill(driver, "#setup-phone", shop.phone);
    await fill(driver, "#setup-dl20b", shop.dl20b);
    await fill(driver, "#setup-dl21b", shop.dl21b);
    await fill(driver, "#setup-pharmacist-name", shop.pharmacist);
    await fill(driver, "#setup-pharmacist-reg", shop.pharmacistReg);
    for (const mode of ["composition", "unregistered", "regular"]) {
      await click(driver, `[data-value="${mode}"]`);
      await driver.wait(async () =>
        (await prop(driver, `[data-value="${mode}"]`, "aria-checked")) === "true",
      SLOW_MS, `${mode} was not chosen`);
    }
    await fill(driver, "#setup-gstin", shop.gstin);
    await fill(driver, "#setup-display-name", owner.name);
    await fill(driver, "#setup-username", owner.username);
    await fill(driver, "#setup-password", owner.password);

    // A confirmation that differs holds the form back before anything is sent.
    await fill(driver, "#setup-password2", `${owner.password}x`);
    await driver.wait(async () => await prop(driver, "#setup-submit", "disabled"), SLOW_MS,
      "Create shop stays enabled with a mismatched confirmation");
    assert.match(await textOf(driver, "#setup-form"), /Passwords don't match/);
    await fill(driver, "#setup-password2", owner.password);
    assert.doesNotMatch(await textOf(driver, "#setup-form"), /Passwords don't match/);

    // The same password for backups as for login is the core's to refuse.
    await fill(driver, "#setup-backup-password", owner.password);
    await fill(driver, "#setup-backup-password2", owner.password);
    await click(driver, "#setup-submit");
    assert.equal(await textOf(driver, "#setup-error"), "Use a different password for backups than for login");
    await screenshot(driver, "flow-02-setup-refused");
  });

  step("setup answers the recovery key once, and it must be acknowledged", "recovery-key", async () => {
    await fill(driver, "#setup-backup-password", owner.backup);
    await fill(driver, "#setup-backup-password2", owner.backup);
    await click(driver, "#setup-submit");
    await shown(driver, '[data-screen="recovery-key"]');
    recoveryKey = await textOf(driver, "#recovery-key");
    assert.equal(recoveryKey.length, 29);
    assert.match(recoveryKey, /^[A-Z2-7]{4}(-[A-Z2-7]{4}){5}$/);
    assert.equal(await prop(driver, "#recovery-continue", "disabled"), true);
    await screenshot(driver, "flow-03-recovery-key");
    await click(driver, "#recovery-ack");
    await click(driver, "#recovery-continue");
  });

  step("a wrong password on sign-in is refused with the core's message", "sign-in-refused", async () => {
    await shown(driver, '[data-screen="sign-in"]');
    const heading = await textOf(driver, "h1");
    assert.equal(heading, shop.name);
    const status = await invoke(driver, "boot_status", {});
    assert.equal(status.ok, true, JSON.stringify(status));
    assert.equal(status.value.needs_setup, false);

    // Nothing is remembered yet, so the name is asked for first.
    assert.equal(await focusedId(driver), "login-username");
    await signIn(driver, owner.username, "not-the-password");
    assert.equal(await textOf(driver, "#login-error"), "Wrong username or password");
    assert.equal(await prop(driver, "#login-password", "value"), "");
    assert.equal(await prop(driver, "#login-username", "value"), owner.username);
    assert.equal(await present(driver, '[data-screen="shell"]'), false);
    await screenshot(driver, "flow-04-sign-in-refused");
  });

  step("the owner signs in to the shell and sees every entry", "owner-shell", async () => {
    // The name is taken in lower case and trimmed; the password as typed.
    const name = await shown(driver, "#login-username");
    await name.clear();
    await name.sendKeys(` ${owner.username.toUpperCase()} `);
    await driver.wait(async () => (await prop(driver, "#login-username", "value")) === ` ${owner.username} `, SLOW_MS,
      "the username is not lower-cased as typed");
    await fill(driver, "#login-password", owner.password);
    await click(driver, "#login-submit");
    await shown(driver, '[data-screen="shell"]');
    assert.equal(await textOf(driver, "#shell-user-name"), owner.name);
    await shown(driver, 'main[data-page="today"] [data-screen="today"]');
    const entries = await sidebar(driver);
    for (const route of [...CASHIER_ENTRIES, ...ADMIN_ONLY]) {
      assert.ok(entries.includes(route), `the owner's sidebar lacks ${route}: ${entries}`);
    }
    await openPage(driver, "users", "users", '[data-screen="staff"]');
    await openPage(driver, "shop-settings", "shop-settings", '[data-screen="shop-settings"]');
    await openPage(driver, "reports", "reports", '[data-screen="reports"]');
    await screenshot(driver, "flow-05-owner-shell");
  });

  step("the owner adds a cashier with a temporary password, then signs out", "save-user", async () => {
    // The owner's own sign-in, through the page's bridge, gives the token save_user needs.
    const signedIn = await invoke(driver, "login", { username: owner.username, password: owner.password });
    assert.equal(signedIn.ok, true, JSON.stringify(signedIn));
    const { token } = signedIn.value;
    tokens.push(token);
    try {
      const input = {
        username: cashier.username,
        display_name: cashier.name,
        roles: ["cashier"],
        active: true,
        qualification: "",
        registration_no: "",
        password: cashier.temporary,
      };
      const saved = await invoke(driver, "save_user", { token, id: null, input });
      assert.equal(saved.ok, true, JSON.stringify(saved));
      assert.equal(typeof saved.value, "string");

      const users = await invoke(driver, "list_users", { token });
      assert.equal(users.ok, true, JSON.stringify(users));
      const made = users.value.find((u) => u.id === saved.value);
      assert.ok(made, JSON.stringify(users.value));
      assert.deepEqual(
        [made.username, made.display_name, made.role, made.active, made.must_change_pw, made.is_owner],
        [cashier.username, cashier.name, "cashier", true, true, false]);
      assert.equal(users.value.find((u) => u.username === owner.username)?.is_owner, true);
    } finally {
      await invoke(driver, "logout", { token });
    }

    await click(driver, "#shell-signout");
    await shown(driver, '[data-screen="sign-in"]');
    // The last name signed in with is offered again, and the password is asked for.
    assert.equal(await prop(driver, "#login-username", "value"), owner.username);
    assert.equal(await focusedId(driver), "login-password");
  });

  step("the cashier signs in with the temporary password and must choose a new one", "first-password", async () => {
    await signIn(driver, cashier.username, cashier.temporary);
    await shown(driver, '[data-screen="first-password"]');
    assert.equal(await textOf(driver, "h1"), `Welcome, ${cashier.name}`);
    assert.equal(await present(driver, '[data-screen="shell"]'), false);

    await fill(driver, "#fpw-old", "not-the-temporary");
    await fill(driver, "#fpw-new", cashier.password);
    await fill(driver, "#fpw-new2", cashier.password);
    await click(driver, "#fpw-submit");
    assert.equal(await textOf(driver, "#fpw-error"), "Current password is wrong");
    await screenshot(driver, "flow-06-first-password");

    await fill(driver, "#fpw-old", cashier.temporary);
    await click(driver, "#fpw-submit");
    await shown(driver, '[data-screen="shell"]');
  });

  step("the cashier's shell shows only what a cashier may do", "cashier-shell", async () => {
    assert.equal(await textOf(driver, "#shell-user-name"), cashier.name);
    const entries = await sidebar(driver);
    assert.deepEqual(entries, CASHIER_ENTRIES);
    for (const route of ADMIN_ONLY) {
      assert.equal(await present(driver, `#nav-${route}`), false, `a cashier sees ${route}`);
    }
    await openPage(driver, "counter", "counter", '[data-screen="counter"]');
    await openPage(driver, "customers", "customers", '[data-screen="customers"]');
    await screenshot(driver, "flow-07-cashier-shell");

    // The core itself refuses the cashier what the sidebar hides; the new password is theirs.
    const signedIn = await invoke(driver, "login", { username: cashier.username, password: cashier.password });
    assert.equal(signedIn.ok, true, JSON.stringify(signedIn));
    const { token, user } = signedIn.value;
    tokens.push(token);
    try {
      assert.equal(user.must_change_pw, false);
      const refused = await invoke(driver, "list_users", { token });
      assert.equal(refused.ok, false, JSON.stringify(refused));
      assert.equal(refused.error.code, "forbidden");
    } finally {
      await invoke(driver, "logout", { token });
    }
  });

  step("the lock hides the session; a wrong password is refused", "locked", async () => {
    // A mark on the mounted shell tells the same session from a new one after unlocking.
    await driver.executeScript('document.querySelector("[data-screen=shell]").dataset.e2eMark = "kept"');
    await click(driver, "#shell-lock");
    await shown(driver, '[data-screen="locked"]');
    await screenshot(driver, "flow-08-locked");

    await fill(driver, "#lock-password", "not-the-password");
    await click(driver, "#lock-unlock");
    assert.equal(await textOf(driver, "#lock-error"), "Wrong password");
    await shown(driver, '[data-screen="locked"]');
    await screenshot(driver, "flow-09-lock-refused");
  });

  step("the right password returns to the same session and page", "unlocked", async () => {
    await fill(driver, "#lock-password", cashier.password);
    await click(driver, "#lock-unlock");
    await gone(driver, '[data-screen="locked"]');
    await shown(driver, '[data-screen="shell"]');
    assert.equal(await prop(driver, "[data-screen=shell]", "data-e2e-mark"), "kept");
    assert.equal(await textOf(driver, "#shell-user-name"), cashier.name);
    await shown(driver, 'main[data-page="customers"] [data-screen="customers"]');
    await openPage(driver, "day-close", "day-close", "[data-screen=\"day-close\"]");
    await openPage(driver, "home", "today", '[data-screen="today"]');
    await screenshot(driver, "flow-10-unlocked");

    // The core still knows the session's token: a second unlock succeeds (an unknown token's
    // answers "Please sign in").
    await click(driver, "#shell-lock");
    await shown(driver, '[data-screen="locked"]');
    await fill(driver, "#lock-password", cashier.password);
    await click(driver, "#lock-unlock");
    await gone(driver, '[data-screen="locked"]');
    assert.equal(await prop(driver, "[data-screen=shell]", "data-e2e-mark"), "kept");

    await click(driver, "#shell-signout");
    await shown(driver, '[data-screen="sign-in"]');
    assert.equal(await prop(driver, "#login-username", "value"), cashier.username);
  });
  step("no password, token or recovery key is written anywhere in the clear", "at-rest", async () => {
    const lines = readFileSync(join(dataHome, "raz.adizide.rarore", "logs", "rivano.log"), "utf8")
      .trimEnd().split("\n");
    // The front end reports its uncaught errors to the log as "ui:" lines.
    assert.deepEqual(lines.filter((line) => / ui: /.test(line)), []);

    const secrets = [owner.password, owner.backup, cashier.temporary, cashier.password, recoveryKey,
      recoveryKey.replaceAll("-", ""), ...tokens];
    const files = readdirSync(dataHome, { recursive: true, withFileTypes: true })
      .filter((entry) => entry.isFile())
      .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
    assert.ok(files.some((file) => file.endsWith("rivano.db")), files.join("\n"));
    for (const file of files) {
      const bytes = readFileSync(file);
      // The shop's own data lives only in the encrypted database.
      const held = /rivano\.db/.test(file) ? [...secrets, shop.name, cashier.name] : secrets;
      for (const secret of held) {
        for (const encoding of ["utf8", "utf16le"]) {
          assert.equal(bytes.includes(Buffer.from(secret, encoding)), false,
            `${file} holds "${secret}" (${encoding})`);
        }
      }
    }
  });
});
