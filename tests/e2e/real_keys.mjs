// Real key events: X key events sent to the program's window on the suite's own display, as a
// keyboard sends them. GTK turns Shift+Tab into ISO_Left_Tab and WebKitGTK hands the page
// key "Unidentified" with code "Tab": WebDriver's key actions never show a page that.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { SLOW_MS } from "./screens.mjs";

const run = promisify(execFile);

async function xdotool(...args) {
  const { stdout } = await run("xdotool", args, { env: process.env, timeout: SLOW_MS });
  return stdout.trim();
}

// The program's one visible top-level window, given the X input focus (no window manager runs
// on the suite's display, so nothing else gives it).
async function focusWindow() {
  const [window] = (await xdotool("search", "--sync", "--onlyvisible", "--name", "Orvanta Crest")).split("\n");
  await xdotool("windowfocus", "--sync", window);
}

// Counts the Shift key releases the page has seen; one is sent after every batch of keys, so
// once the count moves on every key before it has reached the page.
async function markerCount(driver) {
  return driver.executeScript(`
    if (window.__realKeyMarks === undefined) {
      window.__realKeyMarks = 0;
      window.addEventListener("keyup", (e) => { if (e.key === "Shift") window.__realKeyMarks++; }, true);
    }
    return window.__realKeyMarks;`);
}

async function sendThenSettle(driver, args) {
  const before = await markerCount(driver);
  await focusWindow();
  await xdotool(...args);
  await xdotool("key", "--clearmodifiers", "shift");
  await driver.wait(async () => (await markerCount(driver)) > before, SLOW_MS,
    `the page did not receive the keys ${args.join(" ")}`);
}

// Presses keys by their X names, one after another ("Tab", "shift+Tab", "ctrl+l", "Return",
// "F9"), and answers once the page has received them all.
export async function pressKeys(driver, ...keys) {
  await sendThenSettle(driver, ["key", "--clearmodifiers", "--delay", "40", ...keys]);
}

// Types text as keystrokes, and answers once the page has received them all.
export async function typeKeys(driver, text, { delayMs = 40 } = {}) {
  await sendThenSettle(driver, ["type", "--clearmodifiers", "--delay", String(delayMs), text]);
}
