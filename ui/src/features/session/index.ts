export { hasCountAccess, hasPurchaseAccess, hasReportAccess, type Can } from "./access";
export { changePassword, lock, login, me } from "./calls";
export { LockOverlay } from "./LockOverlay";
export { SETTINGS_KEY } from "./queryKeys";
export { SessionProvider, useSession } from "./SessionContext";
export { PERMISSIONS, type BootStatus, type Permission, type SessionInfo, type User } from "./types";
export { useIdleLock } from "./useIdleLock";
