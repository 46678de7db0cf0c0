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

// Every start-up wait of the harness (here the driver, the window and its page, the program's
// end; in scripts/e2e.sh the display, the bus and the keyring) counts time as this program's
// share of the machine: while other work keeps the cores busy (a build, suites side by side)
// each second counts as 1 / (load per core), so the wait stretches, up to a hard cap well
// inside the session's own limit.
const WAITS = {
  driver: { limitMs: 30_000, capMs: 120_000 },
  window: { limitMs: 120_000, capMs: 360_000 },
  page: { limitMs: 60_000, capMs: 180_000 },
  end: { limitMs: 60_000, capMs: 180_000 },
};

// A clock of credited time: over() says whether the limit (or the cap) is reached, counting
// the time since it was last asked.
function loadScaledClock({ limitMs, capMs }) {
  const cores = os.availableParallelism();
  const start = Date.now();
  let credited = 0;
  let last = start;
  return {
    over() {
      const now = Date.now();
      credited += (now - last) / Math.max(1, os.loadavg()[0] / cores);
      last = now;
      return credited >= limitMs || now - start >= capMs;
    },
    waited: () => Date.now() - start,
  };
}

// Asks `check` every 100 ms until it answers true; fails saying `what` did not happen.
async function waitScaled(wait, what, check) {
  const clock = loadScaledClock(wait);
  for (;;) {
    if (await check()) return;
    if (clock.over()) throw new Error(`${what} within ${Math.round(clock.waited() / 1000)} s`);
    await sleep(100);
  }
}

// An abort signal for the window's opening.
function openingSignal() {
  const controller = new AbortController();
  const clock = loadScaledClock(WAITS.window);
  const timer = setInterval(() => {
    if (clock.over()) {
      clearInterval(timer);
      controller.abort(Object.assign(new Error("opening timed out"), { name: "TimeoutError" }));
    }
  }, 1_000);
  timer.unref();
  return { signal: controller.signal, done: () => clearInterval(timer), waited: clock.waited };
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
        signal: wait ? wait.signal : AbortSignal.timeout(COMMAND_MS),
      });
      return new Response(answer.status, Object.fromEntries(answer.headers), await answer.text());
    } catch (failure) {
      if (failure?.name !== "TimeoutError") throw failure;
      throw new Error(opening
        ? `the program did not open its window within ${Math.round(wait.waited() / 1000)} s`
        : `WebDriver ${request.method} ${request.path} got no answer within ${COMMAND_MS / 1000} s`);
    } finally {
      wait?.done();
    }
  }
}

// Waits until the WebKitWebDriver `child` answers at `url`.
export async function waitForDriver(url, child) {
  await waitScaled(WAITS.driver, "WebKitWebDriver did not start", async () => {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      return (await fetch(`${url}/status`, { signal: AbortSignal.timeout(2_000) })).ok;
    } catch {
      return false; // not listening yet
    }
  });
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
    await waitForDriver(url, child);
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
  await waitScaled(WAITS.page, "the page did not load", () => driver.executeScript(
    `return document.readyState === "complete" && location.protocol === "rivano:" &&
            document.getElementById("root")?.childElementCount > 0`));
}

// The program holds its single-instance socket until the exit backup is done: the next start
// must not find it still running. Ends the session and waits for the program to go.
export async function endProgram(session) {
  const socket = join(process.env.XDG_RUNTIME_DIR ?? "", "raz_adizide_rarore_si.sock");
  await session.stop();
  await waitScaled(WAITS.end, "the program did not end", () => !existsSync(socket));
}
