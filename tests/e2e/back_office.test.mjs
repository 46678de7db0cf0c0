// The back office as each role finds it in the real window: a page one person left open is
// never a page the next person to sign in may not use (the address outlives the sign-in).
import { describe } from "node:test";
import assert from "node:assert/strict";
import { openProgram } from "./program.mjs";
import { SLOW_MS, chainedSteps, click, present, shown, signIn } from "./screens.mjs";
import { backOfficeShop, settledPage, owner, staff } from "./back_office_shop.mjs";

describe("back office pages for every role", () => {
  const app = openProgram();
  const { driver } = app;
  let ids = {};
  const step = chainedSteps(() => driver, "back-office");
  const signOut = async () => {
    await click(driver, "#shell-signout");
    await shown(driver, '[data-screen="sign-in"]');
  };
  const refusals = () => driver.executeScript(`return (document.querySelector("main")?.textContent ?? "").includes("You don't have permission")`);

  step("a shop with a staff member of every role, a supplier, a purchase bill and an order", "shop", async () => {
    ids = await backOfficeShop(app, { withStaff: true });
  });

  // Pages the owner may leave open, and where each role lands on them afterwards.
  const LEFT_OPEN = [
    ["users", { pharmacist: "today", store: "today", cashier: "today" }],
    ["bills", { pharmacist: "bills", store: "today", cashier: "bills" }],
    ["supplier/ID", { pharmacist: "today", store: "supplier", cashier: "today" }],
    ["inventory/import", { pharmacist: "inventory-import", store: "inventory-import", cashier: "inventory" }],
  ];

  step("each role signs in after the owner left a page open, and lands where the core serves them", "roles", async () => {
    for (const [route, expected] of LEFT_OPEN) {
      const hash = `#/${route.replace("ID", ids.supplier)}`;
      await signIn(driver, owner.username, owner.password);
      await driver.executeScript(`location.hash = arguments[0]`, hash);
      await settledPage(driver);
      await signOut();
      for (const [role, who] of Object.entries(staff)) {
        await signIn(driver, who.username, who.password);
        assert.equal(await driver.executeScript("return location.hash"), hash, "the address outlives the sign-in");
        assert.equal(await settledPage(driver), expected[role], `${hash} as ${role}`);
        assert.equal(await refusals(), false, `${hash} as ${role} shows a refusal`);
        if (route === "users") assert.equal(await present(driver, "#staff-add"), false);
        await signOut();
      }
    }
  });
});
