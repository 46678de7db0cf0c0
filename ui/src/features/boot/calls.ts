import { callCommand } from "../../lib/api";

export const bootError = () => callCommand("boot_error");
export const bootStatus = () => callCommand("boot_status");
export const restartApp = () => callCommand("restart_app");
