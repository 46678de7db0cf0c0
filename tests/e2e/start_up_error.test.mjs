// A start that cannot open its data: the start-up error screen, whose "Try again" starts the
// program again in place of the old one.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { appendFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { error } from "selenium-webdriver";
import { artifacts, dataHome, program } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { SLOW_MS, click, screenshot, setWindowSize, shown, textOf, themedScreenshots } from "./screens.mjs";

const dataDir = join(dataHome, "raz.adizide.rarore");
const logFile = join(dataDir, "logs", "rivano.log");

const failedStarts = () =>
  readFileSync(logFile, "utf8").split("\n").filter((line) => / boot failed: /.test(line)).length;

// The X id of the window of the configured size, or null.
const windowId = () =>
  execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" })
    .match(/^\s*(0x[0-9a-f]+) "Orvanta Crest": .* 1320x840\+/m)?.[1] ?? null;

// Saves the window as it shows on the display; answers whether anything but one colour is drawn.
function captureWindow(id, file) {
  execFileSync("import", ["-window", id, file]);
  return Number(execFileSync("convert", [file, "-format", "%[fx:standard_deviation]", "info:"], { encoding: "utf8" })) > 0;
}

describe("a start-up that fails", () => {
  let programPid = 0;

  before(() => {
    // A database file whose key the keyring does not hold.
    mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    writeFileSync(join(dataDir, "rivano.db"), "not a database");
  });
  // The driver loses its window with the old process; the program it started runs on, and is
  // ended before the driver is.
  after(() => {
    if (!programPid) return;
    try {
      process.kill(programPid, "SIGTERM");
    } catch {
      // already gone
    }
  });
  const app = openProgram();
  const { driver } = app;
  before(() => {
    programPid = app.pid;
  });

  test("shows the start-up error and its message", async () => {
    await shown(driver, '[data-screen="boot-error"]');
    assert.match(await textOf(driver, "#boot-error-message"), /database key is missing from the keyring/);
    await screenshot(driver, "start-up-error");
  });

  test("Try again starts the program again in place of this one", async () => {
    assert.equal(failedStarts(), 1);
    // The driver may lose the window before it can report the click.
    await click(driver, "#boot-error-retry").catch((e) => {
      if (!(e instanceof error.WebDriverError)) throw e;
    });
    const deadline = Date.now() + SLOW_MS;
    while (failedStarts() < 2 && Date.now() < deadline) await sleep(100);
    assert.equal(failedStarts(), 2, "no second start in the log");
    // The same process, now the new program: it owns the window again and draws its page…
    process.kill(programPid, 0);
    mkdirSync(artifacts, { recursive: true });
    const shot = join(artifacts, "start-up-error-restarted.png");
    let drawn = false;
    while (!drawn && Date.now() < deadline + SLOW_MS) {
      const id = windowId();
      drawn = id !== null && captureWindow(id, shot);
      if (!drawn) await sleep(500);
    }
    assert.ok(drawn, "no window with a page after the restart");
    // …and the single-instance socket: a further start hands over to it and ends with 0.
    const second = spawn(program, [], { stdio: "ignore" });
    const code = await Promise.race([
      new Promise((resolve) => second.once("exit", resolve)),
      sleep(20_000, undefined, { ref: false }).then(() => "timeout"),
    ]);
    if (code === "timeout") second.kill("SIGKILL");
    assert.equal(code, 0);
  });
});

// What a damaged 5 GB file answers: every page past 4 GiB failing its check, about 7 MB of error.
describe("a start-up error of megabytes", () => {
  const damagedPages = 177_326;
  before(() => rmSync(dataDir, { recursive: true, force: true }));
  const app = openProgram();
  const { driver } = app;

  test("scrolls in its box while Try again stays in view", async () => {
    // A real database and its key, made by a first start; then pages no key can read after it.
    await shown(driver, '[data-screen="setup"]');
    await app.stop();
    appendFileSync(join(dataDir, "rivano.db"), Buffer.alloc(damagedPages * 4096, 0x5a));
    await app.start();

    for (const [width, height] of [[1024, 680], [1600, 1000]]) {
      await setWindowSize(driver, width, height);
      await shown(driver, '[data-screen="boot-error"]');
      const layout = await driver.executeScript(`
        const box = document.getElementById("boot-error-message");
        const inView = (id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
        };
        return { length: box.textContent.length, scrolls: box.scrollHeight > box.clientHeight,
                 retry: inView("boot-error-retry"), restore: inView("boot-error-restore"),
                 pageScrolls: document.scrollingElement.scrollHeight > innerHeight };`);
      assert.ok(layout.length > 7_000_000, `the whole message is shown (${layout.length} characters)`);
      assert.deepEqual(layout, { ...layout, scrolls: true, retry: true, restore: true, pageScrolls: false },
        `${width}×${height}`);
      await themedScreenshots(driver, `start-up-error-long-${width}x${height}`, '[data-screen="boot-error"]');
      // The end of the message, scrolled to in its box.
      await driver.executeScript(`const box = document.getElementById("boot-error-message"); box.scrollTop = box.scrollHeight;`);
      await screenshot(driver, `start-up-error-long-end-${width}x${height}`);
      await driver.executeScript(`document.getElementById("boot-error-message").scrollTop = 0;`);
    }
  });
});
