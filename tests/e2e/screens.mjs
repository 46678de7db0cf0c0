// Finding, waiting on and typing into the front end's screens, and keeping screenshots.
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { By, Key, error } from "selenium-webdriver";
import assert from "node:assert/strict";
import { artifacts } from "./driver.mjs";
import { lowContrastTexts } from "./page_checks.mjs";

// Long enough for a password hash on a busy two-core machine; a screen change is far quicker.
export const SLOW_MS = 30_000;

export const css = (selector) => By.css(selector);

// A check that meets an element the page has just replaced or removed asks again.
async function settled(check) {
  try {
    return await check();
  } catch (e) {
    if (e instanceof error.StaleElementReferenceError) return false;
    throw e;
  }
}

// The element once it is in the page and visible.
export async function shown(driver, selector, timeoutMs = SLOW_MS) {
  return driver.wait(
    () => settled(async () => {
      const [element] = await driver.findElements(css(selector));
      return element && (await element.isDisplayed()) ? element : false;
    }),
    timeoutMs, `${selector} did not appear`);
}

// Asked of the document itself, so an element on its way out cannot go stale under the question.
export async function present(driver, selector) {
  return driver.executeScript("return document.querySelector(arguments[0]) !== null", selector);
}

// A property of the element (an attribute where it has no such property), or null when absent.
export async function prop(driver, selector, name) {
  return driver.executeScript(`
    const element = document.querySelector(arguments[0]);
    if (!element) return null;
    return arguments[1] in element ? element[arguments[1]] : element.getAttribute(arguments[1]);`,
  selector, name);
}

export async function gone(driver, selector, timeoutMs = SLOW_MS) {
  await driver.wait(async () => !(await present(driver, selector)), timeoutMs,
    `${selector} is still there`);
}

// Waits for a toast whose text matches `expected` (a RegExp, or a string it contains) and answers
// that text. Toasts leave by themselves and stack, so every toast is read in the script that finds it.
export async function toastSays(driver, expected, timeoutMs = SLOW_MS) {
  const matches = (t) => (typeof expected === "string" ? t.includes(expected) : expected.test(t));
  let seen = [];
  let found;
  await driver.wait(async () => {
    seen = await driver.executeScript(`return [...document.querySelectorAll("[data-toast]")].map((t) => t.textContent.trim())`);
    found = seen.find(matches);
    return found !== undefined;
  }, timeoutMs).catch(() => {
    throw new Error(`no toast says ${expected}; shown: ${JSON.stringify(seen)}`);
  });
  return found;
}

// Waits for the visible element's text to be non-empty and answers it. The text is read from
// the document: the driver's rendered text comes back empty for a truncating element.
export async function textOf(driver, selector, timeoutMs = SLOW_MS) {
  await shown(driver, selector, timeoutMs);
  let text = "";
  await driver.wait(async () => {
    text = (await driver.executeScript(
      "return document.querySelector(arguments[0])?.textContent ?? ''", selector)).trim();
    return text !== "";
  }, timeoutMs, `${selector} stayed empty`);
  return text;
}

// Replaces a field's content by typing, the way a person would; checks the field took it.
export async function fill(driver, selector, value) {
  const input = await shown(driver, selector);
  // Emptied by keys, as a person would: a value cleared behind the page's back comes back at its
  // next redraw, and what is typed then joins it.
  await input.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  if ((await prop(driver, selector, "value")) !== "") await input.clear();
  if (value !== "") await input.sendKeys(value);
  await driver.wait(async () => (await prop(driver, selector, "value")) === value, SLOW_MS,
    `${selector} does not hold what was typed`);
}

export async function click(driver, selector) {
  // Found and clicked in one try: a page that redraws between the two hands back a stale
  // element, and the click is then tried again on the new one. A click that lands on something
  // passing over the element (a toast, a closing dialog) waits for it to go, as a person would.
  let covered = false;
  await driver.wait(
    () => settled(async () => {
      const found = await shown(driver, selector);
      if (!(await found.isEnabled())) return false;
      try {
        await found.click();
      } catch (e) {
        if (!(e instanceof error.ElementClickInterceptedError)) throw e;
        covered = true;
        return false;
      }
      return true;
    }),
    SLOW_MS, () => (covered ? `${selector} stays covered` : `${selector} stays disabled`));
}

// How many elements match, read in the page: element handles of a page that redraws go stale.
export async function countOf(driver, selector) {
  return driver.executeScript("return document.querySelectorAll(arguments[0]).length", selector);
}

// Saves the window as <name>.png among the artifacts, once what the page holds is painted:
// taken at once, the picture can still show the frame before the last change.
export async function screenshot(driver, name) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 150)));`);
  // The picture is taken at the window's next update, and a page drawn without GPU compositing
  // is only updated when something on it changes: a pixel no one can see changes meanwhile.
  await driver.executeScript(`
    const nudge = document.createElement("div");
    nudge.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none";
    document.body.append(nudge);
    const timer = setInterval(() => { nudge.style.background = nudge.style.background ? "" : "rgba(0,0,0,0.004)"; }, 100);
    setTimeout(() => { clearInterval(timer); nudge.remove(); }, 3000);`);
  const png = Buffer.from(await driver.takeScreenshot(), "base64");
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, `${name}.png`), png);
}

// Keeps <name>-light.png and <name>-dark.png, each once the small text under `root` reads well
// in that theme; the light theme is put back afterwards.
export async function themedScreenshots(driver, name, root = "main") {
  for (const mode of ["light", "dark"]) {
    await driver.executeScript(`document.body.dataset.mode = arguments[0]`, mode);
    assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the ${mode} theme`);
    await screenshot(driver, `${name}-${mode}`);
  }
  await driver.executeScript(`document.body.dataset.mode = "light"`);
}

// Gives the window this inner size and waits until the page has it: a screenshot or a layout
// check taken before then sees the old size.
export async function setWindowSize(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(async () => {
    const [w, h] = await driver.executeScript("return [innerWidth, innerHeight]");
    return w === width && h === height;
  }, SLOW_MS, `the window did not take ${width}×${height}`);
}

// Signs in on the sign-in screen and waits for the program's shell.
export async function signIn(driver, username, password) {
  await shown(driver, '[data-screen="sign-in"]');
  await fill(driver, "#login-username", username);
  await fill(driver, "#login-password", password);
  await click(driver, "#login-submit");
  await shown(driver, '[data-screen="shell"]');
}

// The id of the element that has the focus ("" when none has an id).
export async function focusedId(driver) {
  return driver.executeScript("return document.activeElement?.id ?? ''");
}

// Tests that each build on the one before. A failed step leaves the window where later steps
// cannot start: they are skipped, and the window as it stood is kept as
// <prefix>-failed-<shot>.png. With RV_E2E_GO_ON=1 the later steps run all the same.
export function chainedSteps(driverOf, prefix) {
  let halted = false;
  return (name, shot, body) =>
    test(name, async (t) => {
      if (halted) return t.skip("an earlier step failed");
      try {
        await body(t);
      } catch (failure) {
        halted = process.env.RV_E2E_GO_ON !== "1";
        await screenshot(driverOf(), `${prefix}-failed-${shot}`).catch(() => {});
        throw failure;
      }
    });
}

// The native file chooser lies outside the page the driver reaches: the page's next open-file
// (or, with kind "save", save-file) request is answered with `path`, as the chooser would.
export async function answerNextFileDialog(driver, path, kind = "open") {
  // Answered on the handlers' shared prototype, as countPrints does: WebKit may hand out a new
  // handler object on each look-up, and one patched object would then be passed by.
  await driver.executeScript(`
    const proto = Object.getPrototypeOf(window.webkit.messageHandlers.rivano_dialog);
    if (!proto.__dialogPost) {
      const earlier = proto.postMessage;
      proto.__dialogPost = earlier;
      proto.postMessage = function (m) {
        const next = window.__fileAnswer;
        if (next && m && m.cmd === undefined && m.kind === next.kind) {
          window.__fileAnswer = null;
          return Promise.resolve(JSON.stringify({ ok: true, value: next.path }));
        }
        return earlier.call(this, m);
      };
    }
    window.__fileAnswer = { path: arguments[0], kind: arguments[1] };`, path, kind);
}

// The system's print window lies outside the page the driver reaches, and one left open keeps
// the program from ending: from now on print_page answers as printed at once and is counted
// in window.__printed (set to 0 here). With `intoFile`, in a session started with
// RV_E2E_PRINT_FILE (see printed.mjs), print_page goes on to the program, whose test build
// answers its print window as "Print to File" into that file, and is counted once the job is
// done. WebKit may hand out a new handler object on each look-up, so the answer is changed on
// their shared prototype.
export async function countPrints(driver, { intoFile = false } = {}) {
  await driver.executeScript(`
    const proto = Object.getPrototypeOf(window.webkit.messageHandlers.rivano);
    if (!proto.__realPost) {
      proto.__realPost = proto.postMessage;
      proto.postMessage = function (m) {
        if (m?.cmd !== "print_page") return proto.__realPost.call(this, m);
        const counted = (answer) => {
          window.__printed = (window.__printed ?? 0) + 1;
          return answer;
        };
        if (window.__printIntoFile) return proto.__realPost.call(this, m).then(counted);
        return Promise.resolve(counted('{"ok":true,"value":null}'));
      };
    }
    window.__printed = 0;
    window.__printIntoFile = arguments[0];`, intoFile);
}

// Makes a script this session's default https handler, as a browser would be: each link handed
// to the system is written down, one a line, in the file answered here (under RV_E2E_ROOT).
export function recordOpenedLinks() {
  const root = process.env.RV_E2E_ROOT;
  const linksFile = join(root, "opened-links.txt");
  const script = join(root, "record-link.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${linksFile}'\n`);
  chmodSync(script, 0o755);
  const apps = join(process.env.XDG_DATA_HOME, "applications");
  mkdirSync(apps, { recursive: true });
  writeFileSync(join(apps, "rv-e2e-links.desktop"),
    `[Desktop Entry]\nType=Application\nName=Link recorder\nExec=${script} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`);
  mkdirSync(process.env.XDG_CONFIG_HOME, { recursive: true });
  writeFileSync(join(process.env.XDG_CONFIG_HOME, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=rv-e2e-links.desktop\n");
  return linksFile;
}
