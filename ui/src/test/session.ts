import { type Permission, PERMISSIONS, type SessionInfo, type User } from "../features/session";

/** An account for screen tests: the owner admin Asha Menon, unless changed. */
export function testUser(over: Partial<User> = {}): User {
  return {
    id: "u1",
    username: "admin",
    display_name: "Asha Menon",
    role: "admin",
    extra_roles: [],
    active: true,
    must_change_pw: false,
    qualification: "",
    registration_no: "",
    has_signature: false,
    version: 1,
    is_owner: true,
    last_login_at: null,
    ...over,
  };
}

/** A signed-in session for screen tests: the owner admin Asha Menon of Sree Medicals, unless changed. */
export function testSession(over: Partial<SessionInfo["user"]> = {}, permissions: readonly Permission[] = PERMISSIONS): SessionInfo {
  return {
    token: "a".repeat(64),
    user: testUser(over),
    permissions: [...permissions],
    shop_name: "Sree Medicals",
  };
}
