import { callCommand, type AppError } from "../../lib/api";

export const bootError = () => (callCommand("boot_error") as Promise<AppError | null>);
export const bootStatus = () => callCommand("boot_status");
export const restartApp = () => (callCommand("restart_app") as Promise<null>);
