import type { BackupStatus } from "../lib/wire.gen";

/** A backup folder that is set up and was never used, with no pendrive plugged in, unless changed. */
export function testBackupStatus(over: Partial<BackupStatus> = {}): BackupStatus {
  return {
    configured: true, dir: "/data/backups", last_backup_at: null, last_pendrive_at: null, pendrive_overdue: false, files: [], volumes: [],
    free_bytes: null, last_restore_test_at: null, ...over,
  };
}
