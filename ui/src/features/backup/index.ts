export { BACKUP_KEY, backupStatus, fileNameOf, pickBackupFile, restoreFresh, type BackupStatus } from "./calls";
export { BackupOffer } from "./BackupOffer";
export { BackupWarnings } from "./BackupWarnings";
export { RecoverySheet } from "./RecoverySheet";
export { default as BackupPage } from "./BackupPage";
export { hourText, sinceText } from "./format";
