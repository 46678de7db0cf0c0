// The window outlives its page's process: the page is drawn without the machine's GL driver,
// and when its process dies anyway (here killed) the program logs it and loads the front end
// again, which asks for sign-in and then shows the bill that was on the counter, walk-in name
// and lines, as it was typed.
import { after, before, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Key } from "selenium-webdriver";
import { dataHome } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { glThreads, processName, webProcessPid } from "./processes.mjs";
import { SLOW_MS, chainedSteps, focusedId, prop, screenshot, shown, signIn, textOf, toastSays } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const logFile = join(dataHome, "raz.adizide.rarore", "logs", "rivano.log");

describe("the window when its page's process dies", () => {
  const app = openProgram();
  const { driver, ok } = app;
  let program;
  const step = chainedSteps(() => driver, "window-recovery");
  const keys = (...k) => driver.actions().sendKeys(...k).perform();
  const addLine = async (search, name, index) => {
    await keys(Key.F3, search);
    await shown(driver, `#counter-search-list [data-search-row="${name}"]`);
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === `qty-${index}`, SLOW_MS, `line ${index} took no quantity`);
  };

  before(() => {
    program = app.pid;
  });
  after(async () => {
    // A driver whose session died leaves the program running: it is asked to end as a
    // log-out would.
    if (program && processName(program)) process.kill(program, "SIGTERM");
    for (let waited = 0; program && processName(program) && waited < SLOW_MS; waited += 100) await sleep(100);
  });

  step("the page is drawn without the machine's GL driver", "no-gl", async () => {
    const web = webProcessPid(program);
    assert.ok(web, "no web process under the program");
    assert.deepEqual(glThreads(web), [], "the page's process draws through GL");
  });

  step("a bill with a walk-in name and two lines is on the counter", "bill", async () => {
    await app.setUpShop(owner);
    for (const name of ["Dolo 650 Tab", "Pan 40 Tab"]) {
      const id = await ok("save_medicine", { id: null, input: medicineInput(name, { gst_rate_bp: 0 }) });
      await ok("add_opening_stock", { input: { medicine_id: id, batch_no: "B-1", expiry: "12/2029", mrp: 3000, cost: 2000, packs: 10, loose: 0 } });
    }
    await app.signIn();
    await driver.actions().keyDown(Key.CONTROL).sendKeys("2").keyUp(Key.CONTROL).perform();
    await shown(driver, '[data-screen="counter"]');
    await addLine("dolo", "Dolo 650 Tab", 0);
    await keys("4", Key.ENTER);
    await addLine("pan", "Pan 40 Tab", 1);
    await keys(Key.ENTER);
    // The name is typed last, and the cashier is still in its field when the page dies.
    await keys(Key.F4, "Ravi Varma");
    assert.equal(await focusedId(driver), "counter-customer");
    // The held copy is what a new page can come back to: wait for the autosave to store it.
    await driver.wait(async () => {
      const held = await ok("list_drafts", {});
      return held.length === 1 && held[0].lines === 2 && JSON.parse(held[0].payload).party.customer_name === "Ravi Varma";
    }, SLOW_MS, "the bill on screen was not held");
  });

  step("the killed page's process is logged and replaced, and the bill comes back after sign-in", "recovered", async () => {
    const dead = webProcessPid(program);
    process.kill(dead, "SIGKILL");
    let next;
    for (let waited = 0; waited < SLOW_MS; waited += 100) {
      next = webProcessPid(program);
      if (next && next !== dead) break;
      await sleep(100);
    }
    assert.ok(next && next !== dead, "no new web process");
    // The driver's session died with the page; a new one looks at the same window.
    await app.reattach();
    await shown(driver, '[data-screen="sign-in"]');
    await screenshot(driver, "window-recovery-sign-in");
    const log = existsSync(logFile) ? readFileSync(logFile, "utf8") : "";
    assert.match(log, /window: the page's process crashed; loading the page again/);

    await signIn(driver, owner.username, owner.password);
    await shown(driver, '[data-screen="counter"]');
    await toastSays(driver, "Picked up the bill that was open");
    await shown(driver, '[data-line="Pan 40 Tab"]');
    assert.equal(await prop(driver, "#qty-0", "value"), "4");
    assert.match(await textOf(driver, '[data-line="Dolo 650 Tab"]'), /Dolo 650 Tab/);
    assert.equal(await prop(driver, "#counter-customer", "value"), "Ravi Varma");
    assert.deepEqual(glThreads(next), [], "the new page's process draws through GL");
    await screenshot(driver, "window-recovery-counter");
  });
});
