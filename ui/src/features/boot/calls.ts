import { callCommand, type AppError } from "../../lib/api";
import type { BootStatus } from "../session";

export const bootError = () => callCommand<AppError | null>("boot_error");
export const bootStatus = () => callCommand<BootStatus>("boot_status");
export const restartApp = () => callCommand<null>("restart_app");
