// A day at the counter, compressed: the real window driven by real keys for an hour, bills of
// three lines saved with F10, and every ten bills a look at Bills and at Today. Every minute the
// web process's memory (VmRSS from /proc) and the core's is written down; an exit of the web
// process is written down with what the program logged about it and what the kernel said
// (segfaults, the OOM killer), the window is signed into again, and billing goes on.
//
// Run: RV_E2E_LIMIT=4000 taskset -c 6,7 bash scripts/e2e.sh build-test/src/desktop/rivano \
//        --script bench/counter_soak.mjs
// RV_SOAK_MINUTES (60) sets the length and RV_SOAK_LABEL names the result files
// (<artifacts>/soak-<label>.json and .log). For comparison, the same script runs against
// a build whose web view keeps WebKit's default (GL) compositing.
import { appendFileSync, copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
// Taken from the end-to-end tests' own packages: this script lives outside their folder.
import { Key } from "../tests/e2e/node_modules/selenium-webdriver/index.js";
import { artifacts, dataHome, invoke, startSession, waitForPage } from "../tests/e2e/driver.mjs";
import { SLOW_MS, focusedId, screenshot, shown, signIn, textOf } from "../tests/e2e/screens.mjs";
import { glThreads, processName, programPid, reattachSession, residentMb, running, webProcessPid } from "../tests/e2e/processes.mjs";
import { medicineInput, shopSetup } from "../tests/e2e/shop_fixture.mjs";

const MINUTES = Number(process.env.RV_SOAK_MINUTES ?? 60);
const LABEL = process.env.RV_SOAK_LABEL ?? "counter";
const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const MEDICINES = ["Dolo 650 Tab", "Azithral 500 Tab", "Pan 40 Tab", "Cetzine 10 Tab", "Shelcal 500 Tab", "Limcee 500 Tab"];
const programLog = join(dataHome, "raz.adizide.rarore", "logs", "rivano.log");

mkdirSync(artifacts, { recursive: true });
const logFile = join(artifacts, `soak-${LABEL}.log`);
writeFileSync(logFile, "");
const started = Date.now();
const minute = () => ((Date.now() - started) / 60_000).toFixed(1);
const say = (line) => {
  const text = `[${minute().padStart(5)} min] ${line}`;
  console.log(text);
  appendFileSync(logFile, `${text}\n`);
};

// --- processes ------------------------------------------------------------------------------

const usesGl = (pid) => glThreads(pid).length > 0;

const kernelLines = () => {
  try {
    return execFileSync("dmesg", [], { encoding: "utf8" }).split("\n");
  } catch {
    return [];
  }
};
const kernelStart = kernelLines().length;
const kernelSince = () => kernelLines().slice(kernelStart)
  .filter((l) => /segfault|WebKit|swrast|oom|Killed process|general protection|traps:/i.test(l));
const programLogLines = () => (existsSync(programLog) ? readFileSync(programLog, "utf8").split("\n").filter(Boolean) : []);

// --- the session ----------------------------------------------------------------------------

const session = await startSession();
// A page that dies takes its driver session with it: `again` is the session attached afterwards.
let { driver } = session;
let again;
const result = { label: LABEL, minutes: MINUTES, samples: [], exits: [], errors: [], bills: 0, looks: 0 };
const keys = (...k) => driver.actions().sendKeys(...k).perform();
const chord = (...k) => driver.actions().keyDown(Key.CONTROL).sendKeys(...k).keyUp(Key.CONTROL).perform();

let program;
let web;
await waitForPage(driver);
program = programPid(session.driverPid);
web = webProcessPid(program);
result.firstScreen = { web_mb: residentMb(web), core_mb: residentMb(program), gl: usesGl(web) };
say(`first screen: web process ${web} ${result.firstScreen.web_mb} MB (drawn through GL: ${result.firstScreen.gl}), core ${result.firstScreen.core_mb} MB`);

const setUp = await invoke(driver, "setup", { input: shopSetup(owner) });
if (!setUp.ok) throw new Error(`setup: ${JSON.stringify(setUp)}`);
const login = await invoke(driver, "login", { username: owner.username, password: owner.password });
const token = login.value.token;
const ok = async (cmd, args) => {
  const reply = await invoke(driver, cmd, { token, ...args });
  if (!reply.ok) throw new Error(`${cmd}: ${JSON.stringify(reply)}`);
  return reply.value;
};
// An idle lock would stop the keys: the longest idle time the settings allow.
const settings = await ok("get_settings", {});
await ok("save_settings", { settings: { ...settings, idle_minutes: 60 } });
for (const name of MEDICINES) {
  const id = await ok("save_medicine", { id: null, input: medicineInput(name, { gst_rate_bp: 0 }) });
  await ok("add_opening_stock", { input: { medicine_id: id, batch_no: "SOAK-1", expiry: "12/2030", mrp: 2500, cost: 1800, packs: 100_000, loose: 0 } });
}
await driver.navigate().refresh();

async function toCounter() {
  await waitForPage(driver);
  await signIn(driver, owner.username, owner.password);
  await chord("2");
  await shown(driver, '[data-screen="counter"]');
}
await toCounter();
result.signedIn = { web_mb: residentMb(web), core_mb: residentMb(program) };
say(`signed in: web process ${result.signedIn.web_mb} MB, core ${result.signedIn.core_mb} MB`);

const sample = () => {
  const s = { minute: Number(minute()), bills: result.bills, web_mb: residentMb(web), core_mb: residentMb(program) };
  result.samples.push(s);
  say(`${s.bills} bills; web process ${s.web_mb ?? "gone"} MB, core ${s.core_mb} MB`);
};
const sampler = setInterval(sample, 60_000);
sample();

// --- the work -------------------------------------------------------------------------------

async function addLine(name, index) {
  // The search keeps the keys after each line; F3 brings them back wherever they went.
  if ((await focusedId(driver)) !== "counter-search") await keys(Key.F3);
  await keys(name.split(" ")[0].toLowerCase());
  await shown(driver, `#counter-search-list [data-search-row="${name}"]`);
  await keys(Key.ENTER);
  await driver.wait(async () => (await focusedId(driver)) === `qty-${index}`, SLOW_MS, `line ${index} took no quantity`);
  await keys(Key.ENTER);
}

async function oneBill(n) {
  const lines = await driver.executeScript(`return document.querySelectorAll("[data-line]").length`);
  for (let i = 0; i < 3; i++) await addLine(MEDICINES[(n + i) % MEDICINES.length], lines + i);
  await driver.wait(async () => !(await driver.executeScript(`return document.body.innerText.includes("checking…")`)), SLOW_MS, "the bill stays unpriced");
  await keys(Key.F10);
  await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS, "the bill was not saved");
  result.bills += 1;
}

async function lookAround() {
  await chord("3");
  await shown(driver, '[data-screen="bills"]');
  await chord("1");
  await shown(driver, '[data-screen="today"]');
  await chord("2");
  await shown(driver, '[data-screen="counter"]');
  result.looks += 1;
}

// The web process is gone: note why, wait for its successor and sign in again.
async function recordExit() {
  const exit = {
    minute: Number(minute()), bills: result.bills, pid: web, last_web_mb: result.samples.at(-1)?.web_mb,
    program_log: programLogLines().filter((l) => l.includes("window:")),
    kernel: kernelSince(),
  };
  result.exits.push(exit);
  say(`web process ${web} ended after ${exit.bills} bills\n  log: ${exit.program_log.join("\n  log: ")}\n  kernel: ${exit.kernel.join("\n  kernel: ")}`);
  const until = Date.now() + 60_000;
  let next;
  while ((!(next = webProcessPid(program)) || next === exit.pid) && Date.now() < until) await sleep(250);
  if (!next) throw new Error("no web process came back");
  web = next;
  exit.recovered_in_ms = Date.now() - started - exit.minute * 60_000;
  await again?.stop();
  again = await reattachSession(program);
  driver = again.driver;
  await toCounter();
  say(`window back with web process ${web}`);
}

const webAlive = () => web !== undefined && running(web);
const end = started + MINUTES * 60_000;
for (let n = 0; Date.now() < end; n++) {
  try {
    await oneBill(n);
    if (result.bills % 10 === 0) await lookAround();
  } catch (failure) {
    if (!processName(program)) {
      say(`the program itself ended: ${failure.message}`);
      result.programEnded = Number(minute());
      break;
    }
    if (!webAlive()) {
      await recordExit().catch((e) => {
        say(`no recovery: ${e.message}`);
        result.unrecovered = e.message;
      });
      if (result.unrecovered) break;
      continue;
    }
    result.errors.push({ minute: Number(minute()), bills: result.bills, error: failure.message.split("\n")[0] });
    say(`hitch: ${failure.message.split("\n")[0]}`);
    await screenshot(driver, `soak-${LABEL}-hitch-${result.errors.length}`).catch(() => {});
    // Back to a fresh bill on the counter, as a cashier would.
    await keys(Key.ESCAPE, Key.ESCAPE).catch(() => {});
    await chord("2").catch(() => {});
    await keys(Key.F2).catch(() => {});
    if (result.errors.length > 50) break;
  }
  if (!webAlive() && processName(program)) await recordExit().catch((e) => { result.unrecovered = e.message; });
  if (result.unrecovered) break;
}
clearInterval(sampler);
sample();
result.end = { minute: Number(minute()), web_mb: residentMb(web), core_mb: residentMb(program) };
result.kernel = kernelSince();
writeFileSync(join(artifacts, `soak-${LABEL}.json`), `${JSON.stringify(result, null, 2)}\n`);
if (existsSync(programLog)) copyFileSync(programLog, join(artifacts, `soak-${LABEL}-rivano.log`));
const growth = result.samples.length > 2
  ? ((result.samples.at(-1).web_mb - result.samples[1].web_mb) / Math.max(1, result.samples.at(-1).minute - result.samples[1].minute)).toFixed(2)
  : "n/a";
say(`done: ${result.bills} bills, ${result.looks} looks at Bills and Today, ${result.exits.length} exits of the web process, ` +
  `${result.errors.length} hitches; web process ${result.firstScreen.web_mb} MB at the first screen, ${result.signedIn.web_mb} MB signed in, ` +
  `${result.end.web_mb} MB at the end (${growth} MB a minute after the first minute)`);
await again?.stop();
await session.stop().catch(() => {});
if (processName(program)) process.kill(program, "SIGTERM");
process.exit(0);
