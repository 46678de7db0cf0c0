import { callCommand } from "../../lib/api";
import type { SetupInput } from "../../lib/wire.gen";
export type { SetupInput } from "../../lib/wire.gen";

export type GstMode = SetupInput["gst_mode"];

export const setupShop = (input: SetupInput) => callCommand("setup", { input });

/** The support-assisted admin reset: an 8-character challenge, then the code support sends. */
export const resetChallenge = () => callCommand("reset_challenge");
export const resetAdmin = (username: string, code: string, password: string) =>
  callCommand("reset_admin", { username, code, password });
