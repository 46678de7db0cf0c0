import type { BackupStatus, Manifest } from "../lib/wire.gen";

/** A backup folder that is set up and was never used, with no pendrive plugged in, unless changed. */
export function testBackupStatus(over: Partial<BackupStatus> = {}): BackupStatus {
  return {
    configured: true, dir: "/data/backups", last_backup_at: null, last_pendrive_at: null, pendrive_overdue: false, files: [], volumes: [],
    free_bytes: null, last_restore_test_at: null, ...over,
  };
}

/** The manifest of a backup taken at Sree Medicals. */
export function testManifest(over: Partial<Manifest> = {}): Manifest {
  return {
    format: 1, created_at: Date.UTC(2026, 11, 2, 14, 30), app_version: "0.1.3", schema_version: 1, shop_name: "Sree Medicals",
    payload_sha256: "ab".repeat(32), payload_len: 4096, plain_len: 8192, kdf: { m_kib: 65536, t: 3, p: 1 },
    salt_pw: "", wrapped_pw: "", salt_rk: "", wrapped_rk: "", ...over,
  };
}
