// Finding, waiting on and typing into the front end's screens, and keeping screenshots.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key, until } from "selenium-webdriver";
import { artifacts } from "./driver.mjs";

// Long enough for a password hash on a busy two-core machine; a screen change is far quicker.
export const SLOW_MS = 30_000;

export const css = (selector) => By.css(selector);

// The element once it is in the page and visible.
export async function shown(driver, selector, timeoutMs = SLOW_MS) {
  const element = await driver.wait(until.elementLocated(css(selector)), timeoutMs,
    `${selector} did not appear`);
  await driver.wait(until.elementIsVisible(element), timeoutMs, `${selector} is not visible`);
  return element;
}

export async function gone(driver, selector, timeoutMs = SLOW_MS) {
  await driver.wait(async () => (await driver.findElements(css(selector))).length === 0, timeoutMs,
    `${selector} is still there`);
}

export async function present(driver, selector) {
  return (await driver.findElements(css(selector))).length > 0;
}

// Waits for the visible element's text to be non-empty and answers it. The text is read from
// the document: the driver's rendered text comes back empty for a truncating element.
export async function textOf(driver, selector, timeoutMs = SLOW_MS) {
  const element = await shown(driver, selector, timeoutMs);
  let text = "";
  await driver.wait(
    async () => (text = (await driver.executeScript("return arguments[0].textContent", element)).trim()) !== "",
    timeoutMs, `${selector} stayed empty`);
  return text;
}

// Replaces a field's content by typing, the way a person would; checks the field took it.
export async function fill(driver, selector, value) {
  const input = await shown(driver, selector);
  await input.clear();
  if ((await input.getAttribute("value")) !== "") {
    await input.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  }
  if (value !== "") await input.sendKeys(value);
  await driver.wait(async () => (await input.getAttribute("value")) === value, 5_000,
    `${selector} does not hold what was typed`);
}

export async function click(driver, selector) {
  const element = await shown(driver, selector);
  await driver.wait(until.elementIsEnabled(element), SLOW_MS, `${selector} stays disabled`);
  await element.click();
}

// Saves the window as <name>.png among the artifacts, once what the page holds is painted:
// taken at once, the picture can still show the frame before the last change.
export async function screenshot(driver, name) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 150)));`);
  const png = Buffer.from(await driver.takeScreenshot(), "base64");
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, `${name}.png`), png);
}
