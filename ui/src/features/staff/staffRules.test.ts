import { describe, expect, it } from "vitest";
import { testUser } from "../../test/session";
import type { User } from "../session";
import { accessTo, cleanUsername, countWithRole, generatePassword, lastSignInText, roleCardLabel, toggleRole, visibleStaff } from "./staffRules";

const user = (over: Partial<User>): User => testUser({ is_owner: false, role: "cashier", ...over });

describe("ticking roles", () => {
  it.each([
    ["admin alone, whatever was ticked", ["pharmacist", "cashier"], "admin", ["admin"]],
    ["unticking admin leaves none", ["admin"], "admin", []],
    ["another role drops admin", ["admin"], "cashier", ["cashier"]],
    ["kept in the table's order", ["cashier"], "pharmacist", ["pharmacist", "cashier"]],
    ["unticking the last role leaves none", ["cashier"], "cashier", []],
  ] as const)("%s", (_, roles, role, expected) => {
    expect(toggleRole(roles, role)).toEqual(expected);
  });
});

describe("the staff list", () => {
  const staff = [
    user({ id: "c", display_name: "Zoya", role: "cashier", active: false }),
    user({ id: "b", display_name: "Biju", role: "store", extra_roles: ["cashier"], qualification: "D.Pharm" }),
    user({ id: "a", display_name: "Arun", role: "store" }),
    user({ id: "o", display_name: "Meera", role: "admin", is_owner: true }),
  ];

  it("puts the owner first, disabled accounts last, and filters by role and text", () => {
    expect(visibleStaff(staff, null, "").map((u) => u.id)).toEqual(["o", "a", "b", "c"]);
    expect(visibleStaff(staff, "cashier", "").map((u) => u.id)).toEqual(["b", "c"]);
    expect(visibleStaff(staff, null, "  d.pharm ").map((u) => u.id)).toEqual(["b"]);
  });

  it("counts active holders of a role and names the card by the count", () => {
    expect(countWithRole(staff, "cashier")).toBe(1);
    expect(countWithRole(staff, "store")).toBe(2);
    expect(roleCardLabel("store", 2)).toBe("Store & purchases");
    expect(roleCardLabel("store", 1)).toBe("Store & purchase");
    expect(roleCardLabel("admin", 0)).toBe("Admins");
  });
});

describe("last sign-in", () => {
  const now = Date.UTC(2026, 5, 1, 12);
  it.each([
    [null, "Never"],
    [now - 20_000, "Just now"],
    [now - 59 * 60_000, "59 min ago"],
    [now - 90 * 60_000, "2 h ago"],
    [now - 23 * 3600_000, "23 h ago"],
    [now - 30 * 3600_000, "Yesterday"],
    [now - 5 * 86400_000, "5 days ago"],
  ])("%s → %s", (at, text) => {
    expect(lastSignInText(at, now)).toBe(text);
  });
});

describe("who may change whom", () => {
  const admin = user({ id: "a2", role: "admin" });
  const owner = user({ id: "o", role: "admin", is_owner: true });
  it("guards admins from an admin who is not the owner, and the owner account from everyone", () => {
    expect(accessTo(admin, ["admin"], "me", false)).toMatchObject({ adminGuarded: true, rolesLocked: true });
    expect(accessTo(admin, ["admin"], "me", true)).toMatchObject({ adminGuarded: false, rolesLocked: false });
    expect(accessTo(null, ["admin"], "me", false)).toMatchObject({ adminGuarded: true, rolesLocked: false });
    expect(accessTo(owner, ["admin"], "o", true)).toMatchObject({ self: true, ownerAccount: true, rolesLocked: true });
  });
});

describe("typed and generated texts", () => {
  it("keeps only lower-case letters, digits, dots and underscores in a username", () => {
    expect(cleanUsername("Anu Raj-2.K_")).toBe("anuraj2.k_");
  });

  it("draws eight characters without look-alikes, with a hyphen after the fourth", () => {
    expect(generatePassword(() => Uint32Array.from([0, 8, 10, 13, 30, 31, 62, 4294967295]))).toBe("ajmq-9aad");
    expect(generatePassword()).toMatch(/^[a-hjkmnp-z2-9]{4}-[a-hjkmnp-z2-9]{4}$/);
  });
});
