// Starts WebKitWebDriver and a session whose browser is the program itself: the driver runs
// `rivano --automation`, and the test build hands its one window to the session.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { createServer } from "node:net";
import os from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, Response } from "selenium-webdriver/http/index.js";

export const program = process.env.RV_E2E_PROGRAM;
export const artifacts = process.env.RV_E2E_ARTIFACTS;
export const dataHome = process.env.XDG_DATA_HOME;

if (!program || !artifacts || !dataHome) {
  throw new Error("run the end-to-end tests through scripts/e2e.sh");
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Far beyond the page-load (60 s) and script (30 s) limits the session is given.
const COMMAND_MS = 90_000;
// Opening the window: 120 s of this program's share of the machine. While other work keeps the
// cores busy (a build, suites side by side) the wait stretches by the load per core, up to a
// hard limit well inside the session's own.
const NEW_SESSION_MS = 120_000;
const NEW_SESSION_MAX_MS = 360_000;

// An abort signal for the window's opening: each second counts as 1 / (load per core), never
// more than a whole second, so a loaded machine gets longer in real time.
function openingSignal() {
  const controller = new AbortController();
  const cores = os.availableParallelism();
  const start = Date.now();
  let credited = 0;
  let last = start;
  const timer = setInterval(() => {
    const now = Date.now();
    const loadPerCore = os.loadavg()[0] / cores;
    credited += (now - last) / Math.max(1, loadPerCore);
    last = now;
    if (credited >= NEW_SESSION_MS || now - start >= NEW_SESSION_MAX_MS) {
      clearInterval(timer);
      controller.abort(Object.assign(new Error("opening timed out"), { name: "TimeoutError" }));
    }
  }, 1_000);
  timer.unref();
  return { signal: controller.signal, done: () => clearInterval(timer), waited: () => Date.now() - start };
}

// Sends each WebDriver command with a time limit: a program that stops answering (stuck at
// start-up, or a window gone unresponsive) fails that one command with its name, the request
// itself is given up, and the suite goes on to its clean-up instead of hanging.
class TimedClient {
  constructor(url) {
    this.url = url;
  }

  async send(request) {
    const opening = request.method === "POST" && request.path === "/session";
    const limit = opening ? NEW_SESSION_MS : COMMAND_MS;
    const body = request.method === "POST" || request.method === "PUT" ? JSON.stringify(request.data ?? {}) : undefined;
    const wait = opening ? openingSignal() : null;
    try {
      const answer = await fetch(this.url + request.path, {
        method: request.method,
        headers: {
          ...Object.fromEntries(request.headers ?? []),
          ...(body === undefined ? {} : { "Content-Type": "application/json;charset=UTF-8" }),
        },
        body,
        signal: wait ? wait.signal : AbortSignal.timeout(limit),
      });
      return new Response(answer.status, Object.fromEntries(answer.headers), await answer.text());
    } catch (failure) {
      if (failure?.name !== "TimeoutError") throw failure;
      throw new Error(opening
        ? `the program did not open its window within ${Math.round(wait.waited() / 1000)} s`
        : `WebDriver ${request.method} ${request.path} got no answer within ${limit / 1000} s`);
    } finally {
      wait?.done();
    }
  }
}

async function waitForDriver(url, child, deadlineMs) {
  const end = Date.now() + deadlineMs;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const response = await fetch(`${url}/status`, { signal: AbortSignal.timeout(2_000) });
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error("WebKitWebDriver did not start");
}

// { driver, driverPid, stop() }: stop() ends the session (the program closes its window and
// exits) and the driver process, whose child the program is. `env` replaces the environment
// the driver, and so the program, sees.
export async function startSession({ env = process.env } = {}) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: ["ignore", "inherit", "inherit"],
    env,
  });
  const url = `http://127.0.0.1:${port}`;
  let driver;
  try {
    await waitForDriver(url, child, 20_000);
    const capabilities = new Capabilities({
      "webkitgtk:browserOptions": { binary: program, args: ["--automation"] },
    });
    driver = await WebDriver.createSession(new Executor(new TimedClient(url)), capabilities);
    await driver.manage().setTimeouts({ script: 30_000, pageLoad: 60_000 });
  } catch (error) {
    child.kill("SIGTERM");
    throw error;
  }
  // The time limits hold no reference: a pending one kept each suite's process alive 15 s after
  // its last test.
  const stop = async () => {
    try {
      await Promise.race([driver.quit(), sleep(15_000, undefined, { ref: false })]);
    } finally {
      if (child.exitCode === null) {
        child.kill("SIGTERM");
        await Promise.race([new Promise((r) => child.once("exit", r)), sleep(5_000, undefined, { ref: false })]);
        if (child.exitCode === null) child.kill("SIGKILL");
      }
    }
  };
  return { driver, driverPid: child.pid, stop };
}

// Calls a command through the page's real bridge and answers the parsed envelope.
export async function invoke(driver, cmd, args) {
  const text = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const message = arguments[1] === undefined ? { cmd: arguments[0] } : { cmd: arguments[0], args: arguments[1] };
     window.webkit.messageHandlers.rivano.postMessage(message).then(done, (e) => done("rejected: " + e));`,
    cmd,
    args,
  );
  return JSON.parse(text);
}

// Waits until the front end has rendered into its root.
export async function waitForPage(driver) {
  await driver.wait(
    () => driver.executeScript(
      `return document.readyState === "complete" && location.protocol === "rivano:" &&
              document.getElementById("root")?.childElementCount > 0`),
    60_000,
    "the page did not load",
  );
}

// The program holds its single-instance socket until the exit backup is done: the next start
// must not find it still running. Ends the session and waits for the program to go.
export async function endProgram(session) {
  const socket = join(process.env.XDG_RUNTIME_DIR ?? "", "raz_adizide_rarore_si.sock");
  await session.stop();
  for (let waited = 0; existsSync(socket) && waited < 60_000; waited += 100) await sleep(100);
  if (existsSync(socket)) throw new Error("the program did not end");
}
