// The window, its page and the command bridge of the real program.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { artifacts, dataHome, invoke, program, waitForPage } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { SLOW_MS, click, screenshot, setWindowSize, shown } from "./screens.mjs";

const logFile = join(dataHome, "raz.adizide.rarore", "logs", "rivano.log");

describe("the program's window", () => {
  const app = openProgram();
  const { driver } = app;

  test("opens centred at the configured size with the product's title", async () => {
    const shape = await driver.executeScript(
      "return [innerWidth, innerHeight, screenX, screenY, screen.width, screen.height, document.title]");
    const [width, height, x, y, screenWidth, screenHeight, title] = shape;
    assert.deepEqual([width, height], [1320, 840]);
    assert.equal(x, Math.floor((screenWidth - width) / 2));
    assert.equal(y, Math.floor((screenHeight - height) / 2));
    assert.equal(title, "Orvanta Crest");
    assert.match(await driver.getCurrentUrl(), /^rivano:\/\/app\//);
  });

  test("the window carries the product's own icon", () => {
    // GTK also names its hidden 10 x 10 group leader after the title: take the real window.
    const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
    const ids = [...tree.matchAll(/^\s*(0x[0-9a-f]+) "Orvanta Crest": .* 1320x840\+/gm)].map((m) => m[1]);
    assert.equal(ids.length, 1, tree);
    const icon = execFileSync("xprop", ["-id", ids[0], "_NET_WM_ICON"], { encoding: "utf8" });
    assert.match(icon, /Icon \(32 x 32\):/);
  });

  test("the front end's script and style sheet are served and applied", async () => {
    const loaded = await driver.executeScript(`
      return { root: document.getElementById("root").childElementCount,
               sheets: [...document.styleSheets].map((s) => s.cssRules.length) };`);
    assert.ok(loaded.root > 0, "the front end rendered nothing");
    assert.ok(loaded.sheets.length > 0 && loaded.sheets.every((n) => n > 0),
      `style sheets without rules: ${loaded.sheets}`);
  });

  test("the page is a secure context with local storage", async () => {
    const facts = await driver.executeScript(`
      localStorage.setItem("tq.e2e", "kept");
      return [isSecureContext, typeof crypto.randomUUID(), localStorage.getItem("tq.e2e")];`);
    assert.deepEqual(facts, [true, "string", "kept"]);
  });

  test("the content security policy is in force", async () => {
    const outcome = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
      const inline = document.createElement("script");
      inline.textContent = "window.__inlineRan = true";
      document.head.append(inline);
      const styled = document.createElement("div");
      styled.setAttribute("style", "width: 123px");
      document.body.append(styled);
      const inlineStyle = styled.getBoundingClientRect().width;
      styled.remove();
      const img = new Image();
      const remoteImage = new Promise((r) => { img.onload = () => r("loaded"); img.onerror = () => r("blocked"); });
      img.src = "http://127.0.0.1:9/x.png";
      const dataImage = new Promise((r) => {
        const d = new Image();
        d.onload = () => r("loaded"); d.onerror = () => r("blocked");
        d.src = "data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==";
      });
      const remoteFetch = fetch("http://127.0.0.1:9/").then(() => "loaded", () => "blocked");
      const unknownAsset = fetch("/no-such-file.js").then((r) => "status " + r.status, () => "refused");
      let evaluated = "blocked";
      try { new Function("return 1")(); evaluated = "ran"; } catch { }
      Promise.all([remoteImage, dataImage, remoteFetch, unknownAsset]).then(async (r) => {
        await new Promise((t) => setTimeout(t, 300));
        done({ inlineRan: window.__inlineRan === true, inlineStyle, remoteImage: r[0],
               dataImage: r[1], remoteFetch: r[2], unknownAsset: r[3], evaluated,
               metaPolicy: document.querySelector("meta[http-equiv]") !== null,
               violations: [...new Set(violations)].sort() });
      });`);
    assert.equal(outcome.inlineRan, false, "an inline script ran");
    assert.equal(outcome.inlineStyle, 123, "inline style attributes apply");
    assert.equal(outcome.remoteImage, "blocked");
    assert.equal(outcome.dataImage, "loaded");
    assert.equal(outcome.remoteFetch, "blocked");
    assert.equal(outcome.unknownAsset, "refused");
    assert.equal(outcome.evaluated, "blocked");
    assert.equal(outcome.metaPolicy, false, "the policy must come from the response header");
    for (const directive of ["connect-src", "img-src", "script-src-elem"]) {
      assert.ok(outcome.violations.includes(directive), `no ${directive} violation: ${outcome.violations}`);
    }
  });

  test("the page cannot leave the app's origin or open windows", async () => {
    const opened = await driver.executeScript(
      "const w = window.open('rivano://app/index.html'); return w === null;");
    assert.equal(opened, true);
    // The world outside is a server of the test's own: a navigation let through would ask it.
    const asked = [];
    const outside = createServer((request, answer) => {
      asked.push(request.url);
      answer.end("outside");
    });
    await new Promise((listening) => outside.listen(0, "127.0.0.1", listening));
    // The program decides on a navigation as the page asks for it, before it reads the page's
    // next message: once a command sent after the navigation is answered, the navigation was
    // decided, and the page is a new one if it was let through (as one inside the app is).
    const navigates = (to) => driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__samePage = true;
      location.href = arguments[0];
      setTimeout(() => window.webkit.messageHandlers.rivano.postMessage({ cmd: "boot_error" }).then(() => done(), () => done()), 0);`, to)
      .then(() => driver.executeScript("return window.__samePage !== true"),
        // A page let through can replace this one before the answer reaches it: gone is new.
        (error) => {
          if (!/unload/.test(String(error?.message))) throw error;
          return true;
        });
    try {
      assert.equal(await navigates(`http://127.0.0.1:${outside.address().port}/elsewhere`), false);
      assert.deepEqual(asked, []);
      assert.match(await driver.getCurrentUrl(), /^rivano:\/\/app\//);
      assert.equal(await navigates("rivano://app/index.html"), true, "a navigation let through goes unseen");
      await waitForPage(driver);
    } finally {
      outside.close();
    }
    assert.equal((await driver.getAllWindowHandles()).length, 1);
  });

  test("commands round-trip through the bridge", async () => {
    const status = await invoke(driver, "boot_status", {});
    assert.equal(status.ok, true, JSON.stringify(status));
    assert.equal(status.value.needs_setup, true);
    assert.equal(typeof status.value.app_version, "string");

    assert.deepEqual(await invoke(driver, "boot_error", {}), { ok: true, value: null });
    assert.deepEqual(await invoke(driver, "no_such_command", {}), {
      ok: false,
      error: "Command no_such_command not found",
    });
    assert.deepEqual(await invoke(driver, "Boot_status"), {
      ok: false,
      error: "Command Boot_status not found",
    });
  });

  test("the dialog facility answers through the same envelope", async () => {
    const answer = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.webkit.messageHandlers.rivano_dialog
        .postMessage({ kind: "print", options: {} })
        .then(done, (e) => done("rejected: " + e));`);
    assert.deepEqual(JSON.parse(answer), { ok: false, error: 'unknown dialog kind "print"' });
  });

  test("client_log writes one line to the application log", async () => {
    assert.deepEqual(await invoke(driver, "client_log", { message: "first\nsecond" }), {
      ok: true,
      value: null,
    });
    assert.deepEqual(await invoke(driver, "client_log", {}), {
      ok: false,
      error: "invalid args `message` for command `client_log`: command client_log missing required key message",
    });
    const lines = readFileSync(logFile, "utf8").trimEnd().split("\n");
    assert.match(lines.at(-1), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ui: first \| second$/);
    assert.ok(lines.some((line) => / started v\d+\.\d+\.\d+$/.test(line)), lines.join("\n"));
  });

  test("Contact support opens the support page in the desktop's browser, as one argument", async () => {
    // A desktop whose https handler writes down the arguments it is given.
    const root = process.env.RV_E2E_ROOT;
    const got = join(root, "browser-got.txt");
    const browser = join(root, "browser.sh");
    writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$#" "$@" > "${got}.tmp" && mv "${got}.tmp" "${got}"\n`);
    chmodSync(browser, 0o755);
    mkdirSync(join(dataHome, "applications"), { recursive: true });
    writeFileSync(join(dataHome, "applications", "rv-e2e-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=Browser\nExec=${browser} %u\nMimeType=x-scheme-handler/https;\n`);
    writeFileSync(join(process.env.XDG_CONFIG_HOME, "mimeapps.list"),
      "[Default Applications]\nx-scheme-handler/https=rv-e2e-browser.desktop\n");

    await shown(driver, '[data-screen="setup"]');
    await click(driver, "#support-link");
    const deadline = Date.now() + 20_000;
    while (!existsSync(got) && Date.now() < deadline) await sleep(100);
    assert.equal(readFileSync(got, "utf8"), "1\nhttps://support.orvanta.in\n");
    // No failure advice under the link.
    assert.equal(await driver.executeScript(
      "return document.getElementById('support-link').parentElement.querySelector('p') === null"), true);
    await screenshot(driver, "support-link");
  });

  test("a second start hands over and exits 0, leaving one window", async () => {
    const started = Date.now();
    const second = spawn(program, ["--some-argument"], { stdio: ["ignore", "pipe", "pipe"] });
    let stderr = "";
    second.stderr.on("data", (chunk) => (stderr += chunk));
    const code = await Promise.race([
      new Promise((resolve) => second.once("exit", (c) => resolve(c))),
      sleep(20_000, undefined, { ref: false }).then(() => "timeout"),
    ]);
    if (code === "timeout") second.kill("SIGKILL");
    assert.equal(code, 0, `second start: ${code} ${stderr}`);
    assert.ok(Date.now() - started < 20_000);
    assert.equal((await driver.getAllWindowHandles()).length, 1);
    // The first window still answers.
    assert.equal((await invoke(driver, "boot_error", {})).ok, true);
  });

  test("the window cannot be made smaller than 1024 x 680", async () => {
    const [width, height] = await driver.executeScript("return [innerWidth, innerHeight]");
    try {
      // Asked for less, the window takes what it can: the page is resized, to no less than the least.
      await driver.manage().window().setRect({ width: 800, height: 500 });
      let size = [width, height];
      await driver.wait(async () => {
        size = await driver.executeScript("return [innerWidth, innerHeight]");
        return size[0] !== width && size[1] !== height;
      }, SLOW_MS, "the window did not change its size");
      assert.ok(size[0] >= 1024 && size[1] >= 680, `shrunk to ${size[0]} x ${size[1]}`);
    } finally {
      await setWindowSize(driver, width, height);
    }
  });

  test("a screenshot of the window is kept", async () => {
    await screenshot(driver, "window");
    assert.equal(readFileSync(join(artifacts, "window.png")).subarray(1, 4).toString(), "PNG");
  });
});
