import { openFileDialog, type Caller } from "../../lib/api";
export type { SupportCheck, UpdateManifest } from "../../lib/wire.gen";

export const SUPPORT_CHECK_KEY = ["support-check"] as const;

export const supportCheck = (api: Caller) => api("support_check");
export const supportBundle = (api: Caller, dest: string) => api("support_bundle", { dest });
export const prepareUpdate = (api: Caller, path: string) => api("prepare_update", { path });
export const runInstaller = (api: Caller, installerPath: string) => api("run_installer", { installer_path: installerPath });

/** Asks for one signed update file; null when the dialog is cancelled. */
export async function pickUpdateFile(): Promise<string | null> {
  const chosen = await openFileDialog({ filters: [{ name: "Orvanta Crest update", extensions: ["rvupd"] }] });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}
