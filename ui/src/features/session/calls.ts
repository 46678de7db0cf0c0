import { callCommand, normalizeError, type Caller } from "../../lib/api";

// Sign-in needs no token; the others carry the session's own.
export const login = (username: string, password: string) => callCommand("login", { username, password });
export const logout = (token: string) => callCommand("logout", { token });
export const lock = (token: string) => callCommand("lock", { token });
export const unlock = (token: string, password: string) => callCommand("unlock", { token, password });
export const me = (token: string) => callCommand("me", { token });
export const changePassword = (token: string, oldPassword: string, newPassword: string) =>
  callCommand("change_password", { token, old: oldPassword, new: newPassword });

/** Whether the core still holds the session, locked or not. */
export async function sessionLives(token: string): Promise<boolean> {
  try {
    await me(token);
    return true;
  } catch (e) {
    return normalizeError(e).code !== "unauthenticated";
  }
}

/** The settings the idle lock reads: only its minutes. */
export const idleSettings = (api: Caller) => api("get_settings");
export const lockSession = (api: Caller) => api("lock");
