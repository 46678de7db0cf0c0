// The program's processes as the system sees them: the program under the driver, and the web
// view's page process under the program; and a driver session again once that page has died.
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";
import { freePort, waitForDriver } from "./driver.mjs";

export function childPids(pid) {
  try {
    return execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" }).split("\n").filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

// The process's name (cut to 15 characters by the kernel), or null once it is gone.
export function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return null;
  }
}

// The driver starts nothing but the program.
export const programPid = (driverPid) => childPids(driverPid)[0];
// A process that has ended but is not yet reaped still has its name: it counts as gone.
export function running(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}
export const webProcessPid = (program) =>
  childPids(program).find((pid) => processName(pid)?.startsWith("WebKitWebProces") && running(pid));

// Resident memory in MB, or null once the process is gone.
export function residentMb(pid) {
  try {
    const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1]);
    return Math.round(kb / 1024);
  } catch {
    return null;
  }
}

// The names of the process's threads (each cut to its last 15 characters by WebKit).
export function threadNames(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).map((task) => processName(`${pid}/task/${task}`)).filter(Boolean);
  } catch {
    return [];
  }
}

// The threads that draw a page through GL: the compositor's, Skia's GPU workers and Mesa's
// software rasteriser (llvmpipe) standing in for a GPU.
export const glThreads = (pid) => threadNames(pid).filter((name) => /Compositor|SkiaGPU|llvmpipe/.test(name));

// A page whose process dies takes its WebDriver session with it ("session deleted because of
// page crash"). A second driver attaches to the same running program through the address its
// first driver gave it; stop() ends that driver and leaves the program running.
export async function reattachSession(program) {
  const address = readFileSync(`/proc/${program}/environ`, "utf8").split("\0")
    .find((v) => v.startsWith("WEBKIT_INSPECTOR_SERVER="))?.slice("WEBKIT_INSPECTOR_SERVER=".length);
  if (!address) throw new Error("the program was not started by a driver");
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { stdio: ["ignore", "inherit", "inherit"] });
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForDriver(url, child);
    const capabilities = new Capabilities({ "webkitgtk:browserOptions": { targetAddress: address } });
    const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
    await driver.manage().setTimeouts({ script: 30_000, pageLoad: 60_000 });
    const stop = async () => {
      await Promise.race([driver.quit().catch(() => {}), sleep(15_000, undefined, { ref: false })]);
      child.kill("SIGTERM");
    };
    return { driver, stop };
  } catch (failure) {
    child.kill("SIGTERM");
    throw failure;
  }
}
