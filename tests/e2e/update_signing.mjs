// Signed update files for the tests. The key below is the test suite's own: only the
// end-to-end test build trusts it (src/app/CMakeLists.txt); a release trusts its own key alone.
import { createHash, createPrivateKey, sign } from "node:crypto";

const TEST_SEED = "4539cae498423c450fe1479b49b632a2faf45000679007e2d01affaa6922b357";
// PKCS#8 wrapping of a raw Ed25519 seed (RFC 8410).
const PKCS8_PREFIX = "302e020100300506032b657004220420";
const testKey = createPrivateKey({ key: Buffer.from(PKCS8_PREFIX + TEST_SEED, "hex"), format: "der", type: "pkcs8" });

/** "RVUPD1.<manifest>.<signature>\n<installer>" with the manifest filled in for `installer`. */
export function signedUpdate(installer, { version = "2.4.0", notes = "Faster counter\nNew bill layouts" } = {}) {
  const manifest = JSON.stringify({
    version, release_date: "2026-12-01", platform: "linux-x86_64", installer_name: "dist/orvanta-setup.run",
    sha256: createHash("sha256").update(installer).digest("hex"), notes,
  });
  const signature = sign(null, Buffer.from(`RVUPD1.${manifest}`), testKey);
  const line = `RVUPD1.${Buffer.from(manifest).toString("base64url")}.${signature.toString("base64url")}`;
  return Buffer.concat([Buffer.from(`${line}\n`), Buffer.from(installer)]);
}
