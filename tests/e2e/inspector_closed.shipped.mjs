// The shipped program (built without automation), started with WebKit's inspector variables
// set, listens on no TCP port: an inspector there could drive the command bridge for any
// local account. Run against that build only: scripts/e2e.sh <rivano> inspector_closed.shipped.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { connect } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";
import { freePort, program } from "./driver.mjs";

const read = (path) => {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
};

// The program and every process it started (the web and network processes among them).
function family(root) {
  const found = [];
  const todo = [root];
  while (todo.length > 0) {
    const pid = todo.shift();
    found.push(pid);
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      todo.push(...read(`/proc/${pid}/task/${task}/children`).split(/\s+/).filter(Boolean).map(Number));
    }
  }
  return found;
}

// "address:port" of each TCP socket of the process that listens (state 0A).
function listening(pid) {
  const inodes = new Set();
  let fds = [];
  try {
    fds = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return [];
  }
  for (const fd of fds) {
    try {
      const link = readlinkSync(`/proc/${pid}/fd/${fd}`);
      const inode = /^socket:\[(\d+)\]$/.exec(link);
      if (inode) inodes.add(inode[1]);
    } catch {
      // closed meanwhile
    }
  }
  const table = read(`/proc/${pid}/net/tcp`) + read(`/proc/${pid}/net/tcp6`);
  return table
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols[3] === "0A" && inodes.has(cols[9]))
    .map((cols) => cols[1]);
}

const answers = (port) =>
  new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });

test("started with the inspector variables set, the program listens on nothing", async () => {
  const httpPort = await freePort();
  const remotePort = await freePort();
  const child = spawn(program, [], {
    stdio: ["ignore", "ignore", "pipe"],
    env: {
      ...process.env,
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpPort}`,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${remotePort}`,
    },
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  try {
    // The window is up once its web process runs; then give an inspector time to listen.
    const end = Date.now() + 60_000;
    while (!family(child.pid).some((pid) => read(`/proc/${pid}/comm`).startsWith("WebKitWebProces"))) {
      assert.equal(child.exitCode, null, `the program ended: ${stderr}`);
      assert.ok(Date.now() < end, `the program's web view did not start: ${stderr}`);
      await sleep(100);
    }
    await sleep(3000);
    assert.equal(child.exitCode, null, `the program ended: ${stderr}`);

    const listeners = family(child.pid).flatMap((pid) =>
      listening(pid).map((address) => `${read(`/proc/${pid}/comm`).trim()} ${address}`));
    assert.deepEqual(listeners, []);
    assert.equal(await answers(httpPort), false);
    assert.equal(await answers(remotePort), false);
  } finally {
    child.kill("SIGTERM");
    const stopped = new Promise((resolve) => child.once("exit", resolve));
    if (child.exitCode === null && !(await Promise.race([stopped.then(() => true), sleep(10_000, undefined, { ref: false })]))) {
      child.kill("SIGKILL");
    }
  }
});
