import type { UserInputIn } from "../../lib/wire.gen";
import { openFileDialog, type Caller } from "../../lib/api";
import type { User } from "../session";

/** The staff list, shared with Today. */
export const USERS_KEY = ["users"] as const;
/** One account's signature image, as Base64 PNG text or null. */
export const signatureKey = (userId: string) => ["signature", userId] as const;

/** What the account dialog sends; `password` only for a new account; `roles` by their names. */
export type UserInput = Required<UserInputIn>;

export const listUsers = (api: Caller) => api("list_users");
export const saveUser = (api: Caller, existing: Pick<User, "id" | "version"> | null, input: UserInput) =>
  api("save_user", { id: existing ? [existing.id, existing.version] : null, input });
export const adminResetPassword = (api: Caller, userId: string, temp: string) =>
  api("admin_reset_password", { user_id: userId, temp });
export const removeUser = (api: Caller, userId: string) => api("remove_user", { user_id: userId });
export const transferOwnership = (api: Caller, toUserId: string, password: string) =>
  api("transfer_ownership", { to_user_id: toUserId, password });

export const signaturePng = (api: Caller, userId: string) => api("signature_png", { user_id: userId });
export const setSignatureFile = (api: Caller, userId: string, path: string) =>
  api("set_signature_file", { user_id: userId, path });
export const setSignatureImage = (api: Caller, userId: string, pngB64: string | null) =>
  api("set_signature_b64", { user_id: userId, png_b64: pngB64 });

/** Asks for one PNG file; null when the dialog is cancelled. */
export async function pickSignatureFile(): Promise<string | null> {
  const chosen = await openFileDialog({ filters: [{ name: "PNG image", extensions: ["png"] }] });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}
