// The support-assisted admin reset from the sign-in screen, in the real window: refused while
// this computer has no support secret; once the support desk's secret is in the keyring, a
// challenge is shown, a wrong code uses it up, and the code worked out here from a new
// challenge sets the owner's new password, with which the owner signs in.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHmac } from "node:crypto";
import { waitForPage } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { chainedSteps, click, fill, gone, screenshot, shown, signIn, textOf, toastSays } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7", reset: "after-reset-99" };
// What the support desk's provisioning puts into this computer's keyring.
const support = { secret: "e2e-support-secret-7f3a", id: "SREE-ALUVA-01" };

// The support desk's side: HMAC-SHA-256 over identifier, label and challenge; base32 of the
// first 7 bytes; the first 10 characters.
function resetCode(challenge) {
  const mac = createHmac("sha256", support.secret).update(`${support.id}RVRESET${challenge}`).digest().subarray(0, 7);
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  let bits = "";
  for (const byte of mac) bits += byte.toString(2).padStart(8, "0");
  let code = "";
  for (let i = 0; i + 5 <= bits.length && code.length < 10; i += 5) code += alphabet[parseInt(bits.slice(i, i + 5), 2)];
  return code;
}

function provision(account, value) {
  execFileSync("secret-tool", ["store", "--label=Orvanta Crest support", "service", "raz.adizide.rarore", "account", account],
    { input: value });
}

describe("support-assisted admin reset", () => {
  const app = openProgram();
  const { driver } = app;
  const step = chainedSteps(() => driver, "reset");

  const openDialog = async () => {
    await click(driver, "#login-forgot");
    await click(driver, "#login-reset-admin");
    await shown(driver, "#reset-admin-dialog");
  };

  step("without a support secret the challenge is refused", "not-set-up", async () => {
    await app.setUpShop(owner, { phone: "" });
    await driver.navigate().refresh();
    await waitForPage(driver);
    await shown(driver, '[data-screen="sign-in"]');
    await openDialog();
    assert.equal(await (await shown(driver, "#reset-admin-submit")).isEnabled(), false);
    await click(driver, "#reset-admin-challenge");
    assert.equal(await textOf(driver, "#reset-admin-error"),
      "Phone reset is not set up on this computer — please contact support");
    await screenshot(driver, "reset-01-not-set-up");
  });

  step("a wrong code uses the challenge up", "wrong-code", async () => {
    provision("support-secret", support.secret);
    provision("support-id", support.id);
    await click(driver, "#reset-admin-challenge");
    const challenge = await textOf(driver, "#reset-admin-challenge-code");
    assert.match(challenge, /^[A-Z2-7]{8}$/);
    await fill(driver, "#reset-admin-username", owner.username);
    await fill(driver, "#reset-admin-code", "AAAAA-AAAAA");
    await fill(driver, "#reset-admin-password", owner.reset);
    await screenshot(driver, "reset-02-challenge");
    await click(driver, "#reset-admin-submit");
    assert.equal(await textOf(driver, "#reset-admin-error"), "Reset code is wrong — generate a new challenge and try again");
    await gone(driver, "#reset-admin-challenge-code");
    assert.equal(await (await shown(driver, "#reset-admin-submit")).isEnabled(), false);
    await screenshot(driver, "reset-03-wrong-code");
  });

  step("the code for a new challenge resets the owner's password", "reset", async () => {
    await click(driver, "#reset-admin-challenge");
    const challenge = await textOf(driver, "#reset-admin-challenge-code");
    const code = resetCode(challenge).toLowerCase();
    await fill(driver, "#reset-admin-code", `${code.slice(0, 5)} ${code.slice(5)}`);
    await click(driver, "#reset-admin-submit");
    // The new password is hashed before the answer: slow on a busy machine.
    await toastSays(driver, /Admin password changed/, 60_000);
    await gone(driver, "#reset-admin-dialog");
    await screenshot(driver, "reset-04-done");
  });

  step("the owner signs in with the new password", "sign-in", async () => {
    await signIn(driver, owner.username, owner.reset);
    await screenshot(driver, "reset-05-signed-in");
  });
});
