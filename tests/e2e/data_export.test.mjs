// The owner's all-data export in the real window: Settings → Backup & restore → "Download all
// your data", a password typed twice and a place chosen (the save dialog answered by the
// test). The file is then opened here with that password (Argon2id through the system's
// libargon2, AES-256-GCM and gzip through node) and its staff table compared with the program's
// own list. A cashier asking the same command is refused.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createDecipheriv } from "node:crypto";
import { existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { dataHome, invoke } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { answerNextFileDialog, chainedSteps, click, fill, screenshot, toastSays } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const cashier = { username: "joby", password: "cashier-pass-3" };
const exportPassword = "take-it-all-9";

// Argon2id v19 raw 32-byte key, through the same library the program links.
function argon2id(password, salt, { m_kib, t, p }) {
  const script = `
import ctypes, sys
lib = ctypes.CDLL("libargon2.so.1")
pw, salt = sys.argv[1].encode(), bytes.fromhex(sys.argv[2])
out = ctypes.create_string_buffer(32)
assert lib.argon2id_hash_raw(int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), pw, len(pw), salt, len(salt), out, 32) == 0
print(out.raw.hex())`;
  const hex = execFileSync("python3", ["-c", script, password, salt.toString("hex"), String(t), String(m_kib), String(p)]);
  return Buffer.from(hex.toString().trim(), "hex");
}

// "RVEXPORT", u32le header length, header, nonce, ciphertext, tag: the header is the AAD.
function openExport(file, password) {
  assert.equal(file.subarray(0, 8).toString(), "RVEXPORT");
  const length = file.readUInt32LE(8);
  const header = JSON.parse(file.subarray(12, 12 + length).toString());
  const key = argon2id(password, Buffer.from(header.salt, "base64"), header.kdf);
  const nonce = file.subarray(12 + length, 24 + length);
  const decipher = createDecipheriv("aes-256-gcm", key, nonce);
  decipher.setAAD(file.subarray(0, 12 + length));
  decipher.setAuthTag(file.subarray(file.length - 16));
  const gzip = Buffer.concat([decipher.update(file.subarray(24 + length, file.length - 16)), decipher.final()]);
  return { header, document: JSON.parse(gunzipSync(gzip).toString()) };
}

describe("all the shop's data, exported by the owner", () => {
  const app = openProgram();
  const { driver, ok } = app;
  const step = chainedSteps(() => driver, "data-export");
  const dest = join(dataHome, "sree-medicals.rvexport");

  const shots = async (name, root) => {
    assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the light theme`);
    await screenshot(driver, `data-export-${name}-light`);
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    try {
      assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the dark theme`);
      await screenshot(driver, `data-export-${name}-dark`);
    } finally {
      await driver.executeScript(`document.body.dataset.mode = "light"`);
    }
  };

  step("the owner downloads all the data to a place of their choosing", "export", async () => {
    await app.setUpShop(owner, { phone: "" });
    await ok("save_user", {
      id: null,
      input: { username: cashier.username, display_name: "Joby Mathew", roles: ["cashier"], active: true,
               qualification: "", registration_no: "", password: cashier.password },
    });
    await app.signIn();

    await driver.executeScript(`location.hash = "#/settings/backup"`);
    await click(driver, "#export-open");
    await fill(driver, "#export-password", exportPassword);
    await fill(driver, "#export-confirm", exportPassword);
    await shots("dialog", '[role="dialog"]');
    await answerNextFileDialog(driver, dest, "save");
    await click(driver, '#export-dialog button[type="submit"]');
    await toastSays(driver, /All data saved \(/, 60_000);
    assert.equal(existsSync(dest), true);
    assert.equal(statSync(dest).mode & 0o777, 0o600);
  });

  step("the file opens with its password and holds the staff as the program lists them", "open", async () => {
    const { header, document } = openExport(readFileSync(dest), exportPassword);
    assert.equal(header.format, "rivano-export");
    assert.equal(document.format_version, 1);
    const staff = await ok("list_users");
    const { columns, rows } = document.tables.users;
    const at = (name) => columns.indexOf(name);
    const exported = rows.map((r) => [r[at("id")], r[at("username")], r[at("display_name")], r[at("role")]]).sort();
    assert.deepEqual(exported, staff.map((u) => [u.id, u.username, u.display_name, u.role]).sort());
    assert.equal(columns.includes("password_hash"), false);
    assert.equal(document.counts.users, 2);
    assert.throws(() => openExport(readFileSync(dest), "not-the-password"));
  });

  step("a cashier is refused", "cashier", async () => {
    const token = await app.logIn(cashier);
    // A new account chooses its own password before anything else.
    await ok("change_password", { old: cashier.password, new: "cashier-own-pass-4" }, token);
    const refused = await invoke(driver, "export_all_data", {
      token, password: exportPassword, dest: join(dataHome, "cashier.rvexport"),
    });
    assert.deepEqual(refused, { ok: false, error: { code: "forbidden", message: "You don't have permission to do this" } });
    assert.equal(existsSync(join(dataHome, "cashier.rvexport")), false);
  });
});
