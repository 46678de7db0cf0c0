// Start to first content of the real program, three ways, in the session that scripts/e2e.sh
// makes (Xvfb, a private D-Bus session and keyring):
//   cold session: the first start on a fresh display, bus, cache and data folder;
//   first start: an empty data folder in a session that has run the program before;
//   warm start: the same data folder again.
// Each figure runs from the moment the driver is asked to start the program until the driver
// sees the boot gate's first screen (setup, sign-in or the start-up error) in the page.
// Run: bash scripts/e2e.sh build-test/src/desktop/rivano --script bench/start_to_content.mjs
import { mkdtempSync } from "node:fs";
import { join } from "node:path";
import { dataHome, startSession } from "../tests/e2e/driver.mjs";

const ROUNDS = Number(process.env.RV_BENCH_ROUNDS ?? 5);

async function startOnce(dataDir) {
  const asked = Date.now();
  const session = await startSession({ env: { ...process.env, XDG_DATA_HOME: dataDir } });
  try {
    const { driver } = session;
    await driver.wait(
      () => driver.executeScript(
        "const s = document.querySelector('[data-screen]'); return s && s.dataset.screen !== 'starting'"),
      60_000, "no screen appeared");
    return Date.now() - asked;
  } finally {
    await session.stop();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const rows = [];
const cold = await startOnce(dataHome);
rows.push(["cold session", [cold]]);
const first = [];
const warm = [];
for (let i = 0; i < ROUNDS; i++) {
  const dir = mkdtempSync(join(dataHome, "..", "bench-data-"));
  first.push(await startOnce(dir));
  warm.push(await startOnce(dir));
}
rows.push(["first start", first], ["warm start", warm]);

console.log(`start to first content, median of ${ROUNDS} where repeated`);
for (const [name, runs] of rows) {
  console.log(`${name.padEnd(14)} ${String(median(runs)).padStart(6)} ms   (${runs.join(", ")})`);
}
