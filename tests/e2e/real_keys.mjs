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

// Presses keys at once, without waiting for the page: for a key that makes the page ask a
// question, which holds the page until the question's box is answered.
export async function pressKeysNow(...keys) {
  await focusWindow();
  await xdotool("key", "--clearmodifiers", "--delay", "40", ...keys);
}

// The system's yes/no box of the page's questions (the window with the role "confirm"): waits
// until it shows, and answers its id and title.
export async function confirmBox() {
  const end = Date.now() + SLOW_MS;
  for (;;) {
    const ids = (await xdotool("search", "--onlyvisible", "--name", ".").catch(() => "")).split("\n").filter(Boolean);
    for (const id of ids) {
      const { stdout } = await run("xprop", ["-id", id, "WM_WINDOW_ROLE"], { env: process.env, timeout: SLOW_MS }).catch(() => ({ stdout: "" }));
      if (stdout.includes('"confirm"')) return { id, title: await xdotool("getwindowname", id) };
    }
    if (Date.now() > end) throw new Error("no yes/no box showed");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Answers the yes/no box with a key on it ("Escape" for no, "Return" for yes) and waits until it
// has gone.
export async function answerConfirm(box, key) {
  await xdotool("windowfocus", "--sync", box.id);
  await xdotool("key", "--clearmodifiers", key);
  const end = Date.now() + SLOW_MS;
  while ((await xdotool("search", "--onlyvisible", "--name", ".").catch(() => "")).split("\n").includes(box.id)) {
    if (Date.now() > end) throw new Error(`the yes/no box stayed after ${key}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Saves the display's picture of the program's main window (with a box over it, which the web
// view's own screenshots never show) as <name>.png in `folder`.
export async function displayShot(box, folder, name) {
  const ids = (await xdotool("search", "--onlyvisible", "--name", "^Orvanta Crest$")).split("\n").filter((id) => id !== box.id);
  const geometry = await xdotool("getwindowgeometry", "--shell", ids[0]);
  const at = Object.fromEntries(geometry.split("\n").map((line) => line.split("=")));
  await run("import", ["-window", "root", "-crop", `${at.WIDTH}x${at.HEIGHT}+${at.X}+${at.Y}`, "+repage", `${folder}/${name}.png`],
    { env: process.env, timeout: SLOW_MS });
}
