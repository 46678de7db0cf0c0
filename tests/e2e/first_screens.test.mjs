// The first screens and the shell as a new user meets them, in the smallest window the program
// allows (1024 x 680): what keeps the focus, what stays in view, what can be read.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { openProgram } from "./program.mjs";
import { lowContrastTexts, wholeInView } from "./page_checks.mjs";
import { SLOW_MS, chainedSteps, click, fill, focusedId, prop, screenshot, shown, textOf } from "./screens.mjs";

const shop = {
  name: "Sree Medicals",
  address: "Near KSRTC stand, Aluva, Ernakulam 683101",
  dl20b: "KL-EKM-123/20B",
  pharmacist: "Anitha Raj",
  pharmacistReg: "KSPC 12345",
};
const owner = {
  name: "Meenakshi Sundararajan Venkataraman Pillai",
  username: "meena",
  password: "counter-owner-7",
  backup: "pendrive-backup-42",
};

describe("first screens at the smallest window", () => {
  const app = openProgram({ size: [1024, 680] });
  const { driver } = app;
  const step = chainedSteps(() => driver, "first-screens");

  // What the screen shows now, once more in the dark theme: readable, and kept as a screenshot.
  const inDark = async (shot) => {
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    try {
      assert.deepEqual(await lowContrastTexts(driver), [], "in the dark theme");
      await screenshot(driver, shot);
    } finally {
      await driver.executeScript(`document.body.dataset.mode = "light"`);
    }
  };

  step("moving through the setup form keeps each field, its label and its note in view", "setup-moving", async () => {
    await shown(driver, '[data-screen="setup"]');
    // The empty form shows its placeholders.
    assert.deepEqual(await lowContrastTexts(driver), []);
    await inDark("first-screens-01-setup-dark");
    await driver.executeScript("document.getElementById('setup-shop-name').focus()");
    const seen = [];
    for (let i = 0; i < 40; i++) {
      const id = await focusedId(driver);
      seen.push(id);
      assert.equal(await wholeInView(driver, ":focus", "[data-field]"), "in view", `${id} after ${i} Tab presses`);
      if (id === "setup-submit") break;
      await driver.switchTo().activeElement().sendKeys(Key.TAB);
    }
    assert.equal(seen.at(-1), "setup-submit", seen.join(" "));

    // Enter moves on through the fields the same way.
    await driver.executeScript("document.getElementById('setup-shop-name').focus()");
    for (let i = 0; i < 6; i++) {
      await driver.switchTo().activeElement().sendKeys(Key.ENTER);
      const id = await focusedId(driver);
      assert.equal(await wholeInView(driver, ":focus", "[data-field]"), "in view", `${id} after ${i + 1} Enter presses`);
    }
    await screenshot(driver, "first-screens-01-setup-moving");
  });

  step("a field the browser's check refuses is shown with its label", "setup-browser-check", async () => {
    await driver.executeScript("document.getElementById('setup-submit').scrollIntoView()");
    await click(driver, "#setup-submit");
    await driver.wait(async () => (await focusedId(driver)) === "setup-shop-name", SLOW_MS,
      "the empty shop name did not take the focus");
    assert.equal(await wholeInView(driver, ":focus", "[data-field]"), "in view");
    await screenshot(driver, "first-screens-02-setup-browser-check");
  });

  step("after the core refuses the form, the focus goes to the field to correct", "setup-refused", async () => {
    // The backup password repeats the login password, which only the core refuses.
    const typed = {
      "shop-name": shop.name, address: shop.address, dl20b: shop.dl20b, "pharmacist-name": shop.pharmacist,
      "pharmacist-reg": shop.pharmacistReg, "display-name": owner.name, username: owner.username,
      password: owner.password, password2: owner.password, "backup-password": owner.password, "backup-password2": owner.password,
    };
    for (const [field, value] of Object.entries(typed)) await fill(driver, `#setup-${field}`, value);
    // Pressed from the keyboard, the button itself has the focus while it is busy.
    await driver.switchTo().activeElement().sendKeys(Key.TAB);
    assert.equal(await focusedId(driver), "setup-submit");
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    assert.equal(await textOf(driver, "#setup-error"), "Use a different password for backups than for login");
    await driver.wait(async () => (await focusedId(driver)) === "setup-backup-password", SLOW_MS,
      `the focus went to "${await focusedId(driver)}"`);
    assert.equal(await wholeInView(driver, ":focus", "[data-field]"), "in view");
    assert.equal(await wholeInView(driver, "#setup-error"), "in view");
    assert.deepEqual(await lowContrastTexts(driver), []);
    await screenshot(driver, "first-screens-03-setup-refused");
  });

  step("the recovery key wraps only between its groups", "recovery-key", async () => {
    await fill(driver, "#setup-backup-password", owner.backup);
    await fill(driver, "#setup-backup-password2", owner.backup);
    await click(driver, "#setup-submit");
    await shown(driver, '[data-screen="recovery-key"]');
    const lines = await driver.executeScript(`
      const key = document.getElementById("recovery-key");
      const texts = [];
      const walker = document.createTreeWalker(key, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) for (let i = 0; i < n.length; i++) texts.push([n, i]);
      const full = texts.map(([n, i]) => n.data[i]).join("");
      const groups = [];
      for (const m of full.matchAll(/[A-Z0-9]{4}/g)) {
        const tops = new Set();
        for (let i = m.index; i < m.index + 4; i++) {
          const range = document.createRange();
          range.setStart(texts[i][0], texts[i][1]);
          range.setEnd(texts[i][0], texts[i][1] + 1);
          tops.add(Math.round(range.getBoundingClientRect().top));
        }
        groups.push(tops.size);
      }
      return { full, groups };`);
    assert.match(lines.full, /^[A-Z2-7]{4}(-[A-Z2-7]{4}){5}$/);
    assert.deepEqual(lines.groups, [1, 1, 1, 1, 1, 1], "a group is split over two lines");
    assert.deepEqual(await lowContrastTexts(driver), []);
    await screenshot(driver, "first-screens-04-recovery-key");
    await inDark("first-screens-04-recovery-key-dark");
  });

  step("the printed recovery sheet keeps its bullets", "recovery-sheet", async () => {
    // The sheet is laid out as for printing; the system's print window is not opened.
    // WebKit hands out a new handler object on each look-up, so the answer is changed on their
    // shared prototype.
    await driver.executeScript(`
      const proto = Object.getPrototypeOf(window.webkit.messageHandlers.rivano);
      const post = proto.postMessage;
      window.__printed = 0;
      proto.postMessage = function (m) {
        if (m?.cmd !== "print_page") return post.call(this, m);
        window.__printed++;
        return Promise.resolve('{"ok":true,"value":null}');
      };`);
    await click(driver, "#recovery-print");
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), SLOW_MS, "nothing was printed");
    const bullets = await driver.executeScript(`
      return [...document.querySelectorAll("#print-root li")].map((li) => {
        const s = getComputedStyle(li);
        return s.display + " " + s.listStyleType + " " + (parseFloat(getComputedStyle(li.parentElement).paddingLeft) > 0);
      });`);
    assert.deepEqual(bullets, ["list-item disc true", "list-item disc true", "list-item disc true"]);
    await driver.executeScript(`document.getElementById("root").style.display = "none";
      document.getElementById("print-root").style.display = "block";`);
    await screenshot(driver, "first-screens-05-recovery-sheet");
    await driver.executeScript(`document.getElementById("root").style.display = "";
      document.getElementById("print-root").style.display = "";`);
    await click(driver, "#recovery-ack");
    await click(driver, "#recovery-continue");
  });

  step("sign-in: the eye keeps the focus in the field, a refusal returns it there", "sign-in", async () => {
    await shown(driver, '[data-screen="sign-in"]');
    await fill(driver, "#login-username", owner.username);
    await fill(driver, "#login-password", "not-the");
    await click(driver, "#login-show-password");
    assert.equal(await focusedId(driver), "login-password");
    assert.equal(await prop(driver, "#login-password", "type"), "text");
    await driver.switchTo().activeElement().sendKeys("-password");
    assert.equal(await prop(driver, "#login-password", "value"), "not-the-password");
    // WebKit's own Caps Lock mark would sit over the eye; the program says it in words. The
    // mark cannot be raised from here, but WebKit drops a rule it does not understand.
    const capsMark = await driver.executeScript(`
      const walk = (rules) => {
        for (const rule of rules) {
          if (rule.selectorText?.includes("::-webkit-caps-lock-indicator")) return rule.style.display;
          const inner = rule.cssRules && walk(rule.cssRules);
          if (inner) return inner;
        }
        return null;
      };
      for (const sheet of document.styleSheets) { const found = walk(sheet.cssRules); if (found) return found; }
      return null;`);
    assert.equal(capsMark, "none");
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    assert.equal(await textOf(driver, "#login-error"), "Wrong username or password");
    await driver.wait(async () => (await focusedId(driver)) === "login-password", SLOW_MS,
      `the focus went to "${await focusedId(driver)}"`);
    assert.equal(await prop(driver, "#login-password", "value"), "");
    assert.deepEqual(await lowContrastTexts(driver), []);
    await screenshot(driver, "first-screens-06-sign-in-refused");
    await inDark("first-screens-06-sign-in-refused-dark");
    await fill(driver, "#login-password", owner.password);
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await shown(driver, '[data-screen="shell"]');
  });

  step("the owner's sidebar shows every entry, and a long name in full on hover", "sidebar", async () => {
    const cut = await driver.executeScript(`
      const nav = document.querySelector('nav[aria-label="Main"]');
      const box = nav.getBoundingClientRect();
      return [...nav.querySelectorAll("a[data-route]")]
        .filter((a) => { const r = a.getBoundingClientRect(); return r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5; })
        .map((a) => a.dataset.route);`);
    assert.deepEqual(cut, [], "entries out of view");
    assert.equal(await driver.executeScript(
      "const n = document.querySelector('nav[aria-label=\"Main\"]'); return n.scrollHeight <= n.clientHeight"), true);
    assert.equal(await prop(driver, "#shell-user-name", "title"), owner.name);
    assert.deepEqual(await lowContrastTexts(driver), []);
    await screenshot(driver, "first-screens-07-shell");
  });

  step("the sidebar's buttons show the links' focus ring", "focus-rings", async () => {
    // Read once the element's colour transitions have ended.
    const ring = () => driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const e = document.activeElement;
      Promise.all(e.getAnimations().map((a) => a.finished)).then(() => {
        const s = getComputedStyle(e);
        done({ id: e.id, ring: [s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset].join(" / ") });
      });`);
    const links = await driver.executeScript(
      `return [...document.querySelectorAll('nav[aria-label="Main"] a[data-route]')].map((a) => a.id)`);
    // Moved by the keyboard, so the focus is shown as the keyboard's.
    await driver.executeScript("document.getElementById(arguments[0]).focus()", links.at(-2));
    await driver.switchTo().activeElement().sendKeys(Key.TAB);
    const link = await ring();
    assert.equal(link.id, links.at(-1));
    assert.ok(!link.ring.startsWith("none"), link.ring);
    const rings = {};
    for (let i = 0; i < 3; i++) {
      await driver.switchTo().activeElement().sendKeys(Key.TAB);
      const { id, ring: shown } = await ring();
      rings[id] = shown;
    }
    assert.deepEqual(rings, { "shell-shortcuts": link.ring, "shell-lock": link.ring, "shell-signout": link.ring });
    await screenshot(driver, "first-screens-08-focus-ring");
  });

  step("the keyboard shortcuts fit inside the window", "shortcuts", async () => {
    await click(driver, "#shell-shortcuts");
    const box = await driver.wait(() => driver.executeScript(`
      const panel = document.querySelector('[role="dialog"]');
      if (!panel) return null;
      const r = panel.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, height: innerHeight, scrolls: panel.scrollHeight > panel.clientHeight };`), SLOW_MS);
    assert.ok(box.top >= 0 && box.bottom <= box.height, JSON.stringify(box));
    assert.equal(box.scrolls, false);
    await screenshot(driver, "first-screens-09-shortcuts");
    await inDark("first-screens-09-shortcuts-dark");
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  });

  step("dark mode: scrollbars and the sidebar follow it, small text stays readable", "dark", async () => {
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    const schemes = await driver.executeScript(`
      return [document.documentElement, document.querySelector("main"), document.querySelector('nav[aria-label="Main"]')]
        .map((e) => getComputedStyle(e).colorScheme);`);
    assert.deepEqual(schemes, ["dark", "dark", "dark"]);
    assert.deepEqual(await lowContrastTexts(driver), []);
    await screenshot(driver, "first-screens-10-dark");
    await driver.executeScript(`document.body.dataset.mode = "light"`);
  });

  step("the lock screen empties the password after a wrong one", "lock", async () => {
    await click(driver, "#shell-lock");
    await shown(driver, '[data-screen="locked"]');
    await fill(driver, "#lock-password", "not-the-password");
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    assert.equal(await textOf(driver, "#lock-error"), "Wrong password");
    assert.equal(await prop(driver, "#lock-password", "value"), "");
    await driver.wait(async () => (await focusedId(driver)) === "lock-password", SLOW_MS,
      `the focus went to "${await focusedId(driver)}"`);
    await screenshot(driver, "first-screens-11-lock-refused");
    await fill(driver, "#lock-password", owner.password);
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await shown(driver, '[data-screen="shell"]');
  });
});
