// The staff screen's rules that are not drawing: roles and their ticking, who may change
// whom, the list's order and filter, the last sign-in text and generated passwords. They mirror
// the core's account rules so that an action it would refuse is not offered.
import type { User } from "../session";

export type RoleKey = User["role"];
export const ROLES = ["admin", "pharmacist", "store", "cashier"] as const satisfies readonly RoleKey[];

export const ROLE_INFO: Record<RoleKey, { label: string; hint: string; tone: "brand" | "violet" | "blue" | "green" }> = {
  admin: { label: "Admin", hint: "Everything: staff, settings, backups, refunds", tone: "brand" },
  pharmacist: { label: "Pharmacist", hint: "Sell, returns, scheduled drugs, H1/X registers, medicines", tone: "violet" },
  store: { label: "Store & purchase", hint: "Medicines, stock, suppliers, purchase bills; sees cost price", tone: "blue" },
  cashier: { label: "Cashier", hint: "Counter billing, customers, day close", tone: "green" },
};

export const rolesOf = (u: Pick<User, "role" | "extra_roles">): RoleKey[] => [u.role, ...u.extra_roles];

/** Admin stands alone; any other role drops it. The list keeps the roles' own order. */
export function toggleRole(roles: readonly RoleKey[], role: RoleKey): RoleKey[] {
  const on = roles.includes(role);
  if (role === "admin") return on ? [] : ["admin"];
  const rest = roles.filter((r) => r !== "admin" && r !== role);
  const next = on ? rest : [...rest, role];
  return ROLES.filter((r) => next.includes(r));
}

/** Active accounts that hold the role, as their own or an extra one. */
export const countWithRole = (users: readonly User[], role: RoleKey) =>
  users.filter((u) => u.active && rolesOf(u).includes(role)).length;

export const roleCardLabel = (role: RoleKey, count: number) => ROLE_INFO[role].label + (count === 1 ? "" : "s");

/** The owner first, then active before disabled, then by name. */
export function visibleStaff(users: readonly User[], role: RoleKey | null, search: string): User[] {
  const needle = search.trim().toLowerCase();
  return users
    .filter((u) => role === null || rolesOf(u).includes(role))
    .filter((u) => [u.display_name, u.username, u.qualification].join(" ").toLowerCase().includes(needle))
    .sort(
      (a, b) =>
        Number(b.is_owner) - Number(a.is_owner) ||
        Number(b.active) - Number(a.active) ||
        a.display_name.localeCompare(b.display_name, "en-IN"),
    );
}

export function lastSignInText(at: number | null, now: number): string {
  if (at === null) return "Never";
  const m = Math.round((now - at) / 60000);
  if (m < 1) return "Just now";
  if (m < 60) return `${m} min ago`;
  const h = Math.round(m / 60);
  if (h < 24) return `${h} h ago`;
  const d = Math.round(h / 24);
  return d === 1 ? "Yesterday" : `${d} days ago`;
}

/** What the signed-in user may do with one account in the dialog (null: a new account). */
export interface Access {
  self: boolean;
  ownerAccount: boolean;
  adminGuarded: boolean;
  rolesLocked: boolean;
}

export function accessTo(account: User | null, roles: readonly string[], meId: string, iAmOwner: boolean): Access {
  const self = account?.id === meId;
  const ownerAccount = !!account?.is_owner;
  const storedAdmin = account?.role === "admin";
  return {
    self,
    ownerAccount,
    adminGuarded: !iAmOwner && (storedAdmin || roles.includes("admin")),
    rolesLocked: ownerAccount || (!iAmOwner && storedAdmin),
  };
}

/** Lower case; only a–z, 0–9, "." and "_" stay. */
export const cleanUsername = (text: string) => text.toLowerCase().replace(/[^a-z0-9._]/g, "");

const PASSWORD_ALPHABET = "abcdefghjkmnpqrstuvwxyz23456789";

/** Eight characters that read unambiguously aloud, as "abcd-2345". */
export function generatePassword(random: (n: number) => Uint32Array = (n) => crypto.getRandomValues(new Uint32Array(n))): string {
  const chars = Array.from(random(8), (v) => PASSWORD_ALPHABET[v % PASSWORD_ALPHABET.length]!);
  return `${chars.slice(0, 4).join("")}-${chars.slice(4).join("")}`;
}
