// A CUPS scheduler of the suite's own on a private port, holding one test printer, so that
// the program's printer list and named printing meet a real CUPS without the machine's
// printers. The program finds it through CUPS_SERVER in its environment.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freePort } from "./driver.mjs";

const CUPSD = "/usr/sbin/cupsd";
export const TEST_PRINTER = "Rivano-Test-Printer";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const lp = (tool, server, args) => execFileSync(tool, ["-h", server, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });

// { server, completedJobs(), stop() }, or { skipped: why } where the machine has no CUPS
// scheduler or it will not start here (say, without the rights it needs).
export async function startPrivateCups(dir) {
  if (!existsSync(CUPSD)) return { skipped: "no cupsd on this machine" };
  for (const sub of ["spool", "cache", "state", "log"]) mkdirSync(join(dir, sub), { recursive: true });
  const port = await freePort();
  const server = `127.0.0.1:${port}`;
  writeFileSync(join(dir, "cupsd.conf"), [
    `Listen ${server}`, "LogLevel warn", "WebInterface No", "Browsing No", "DefaultAuthType None",
    "<Location />", "  Order allow,deny", "  Allow all", "</Location>",
    "<Location /admin>", "  Order allow,deny", "  Allow all", "</Location>",
    "<Policy default>", "  <Limit All>", "    Order deny,allow", "  </Limit>", "</Policy>", "",
  ].join("\n"));
  writeFileSync(join(dir, "cups-files.conf"), [
    `ServerRoot ${dir}`, `RequestRoot ${dir}/spool`, `CacheDir ${dir}/cache`, `StateDir ${dir}/state`,
    `TempDir ${dir}/spool`, `AccessLog ${dir}/log/access_log`, `ErrorLog ${dir}/log/error_log`,
    `PageLog ${dir}/log/page_log`, "",
  ].join("\n"));
  const child = spawn(CUPSD, ["-f", "-c", join(dir, "cupsd.conf"), "-s", join(dir, "cups-files.conf")], { stdio: "ignore" });
  let exited = false;
  child.on("exit", () => { exited = true; });
  const stop = async () => {
    if (exited) return;
    child.kill("SIGTERM");
    for (let i = 0; i < 50 && !exited; i++) await sleep(100);
  };
  for (let i = 0; i < 100 && !exited; i++) {
    try {
      if (/scheduler is running/.test(lp("lpstat", server, ["-r"]))) {
        // A queue with no driver takes any job as it comes; nothing is sent anywhere.
        lp("lpadmin", server, ["-p", TEST_PRINTER, "-E", "-v", "file:///dev/null"]);
        const completedJobs = () => lp("lpstat", server, ["-W", "completed", "-o", TEST_PRINTER]).split("\n").filter((l) => l.trim() !== "").length;
        return { server, completedJobs, stop };
      }
    } catch {
      // not answering yet
    }
    await sleep(100);
  }
  await stop();
  return { skipped: `cupsd did not start (see ${dir}/log/error_log)` };
}
