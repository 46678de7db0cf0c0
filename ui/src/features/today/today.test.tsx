import { cleanup, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { testBackupStatus } from "../../test/backup";
import { testSession, testUser } from "../../test/session";
import { ToastProvider } from "../../lib/kit/toast";
import { type Permission, PERMISSIONS, SessionProvider } from "../session";
import TodayPage from "./TodayPage";
import { greeting, readySteps } from "./today";

const core = fakeCore.commands;
const day = { bills: 1, total: 50_000, cash: 30_000, upi: 10_000, card: 5_000, credit: 5_000, returns: 0, refunded: 0, refunded_cash: 0,
  returned_to_khata: 0, collected: 0, collected_cash: 0, paid_out_cash: 0, cash_net: 30_000 };
const stock = { medicines: 12, low: 2, out: 1, expiring: 0, expired: 3, value_cost: null, value_mrp: 0 };

function mount(permissions: readonly Permission[]) {
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, permissions)} onSignOut={() => {}}>
        <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
          <TodayPage />
        </QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}
const figure = (id: string) => document.querySelector(`[data-figure="${id}"]`);

beforeEach(() => {
  core.billing_missing = () => [];
  core.stock_summary = () => stock;
  core.sales_today = () => day;
  core.list_customers = () => ({ rows: [], total: 0, total_due: 120_000, with_dues: 1 });
  core.list_suppliers = () => ({ rows: [], total: 0, total_due: 0, with_dues: 0 });
  core.list_users = () => [testUser()];
  core.backup_status = () => testBackupStatus();
});
afterEach(cleanup);

describe("today", () => {
  it("greets by the hour with the first name", () => {
    expect(greeting(11, "  Meera Menon")).toBe("Good morning, Meera");
    expect(greeting(12, "Meera")).toBe("Good afternoon, Meera");
    expect(greeting(17, "Meera")).toBe("Good evening, Meera");
  });

  it("shows a cashier one step, and no step once the shop's details are in", () => {
    const cashier = (p: Permission) => ["customers_read", "customers_write", "sales_write", "day_close"].includes(p);
    const steps = readySteps(cashier, { missing: ["Drug licence (20B)"] });
    expect(steps.map((s) => [s.title, s.done, s.detail])).toEqual([
      ["Fill the shop's legal details", false, "Still needed: Drug licence (20B)."],
    ]);
    const all = () => true;
    const owner = readySteps(all, { missing: [], medicines: 0, accounts: 1, lastPendriveAt: null });
    expect(owner.map((s) => s.done)).toEqual([true, false, false, false]);
    expect(owner[1]!.href).toBe("#/inventory/import");
    expect(readySteps(all, { accounts: 2, medicines: 3 }).map((s) => s.done)).toEqual([false, true, true, false]);
  });

  it("shows the money, stock and housekeeping figures to those who may see them", async () => {
    mount(PERMISSIONS);
    expect(await screen.findByText("Sales today · 1 bill")).toBeTruthy();
    expect(figure("cash")!.textContent).toContain("Cash in drawer₹300.00");
    expect(figure("upi-card")!.textContent).toContain("₹150.00");
    expect((await screen.findByText("Khata due · 1 customer")).closest("a")!.getAttribute("href")).toBe("#/customers");
    expect(await screen.findByText("Owed to suppliers")).toBeTruthy();
    expect(figure("in-stock")!.textContent).toContain("11");
    expect(figure("expired")!.querySelector(".bg-red-100")).toBeTruthy();
    expect(figure("low")!.querySelector(".bg-amber-100")).toBeTruthy();
    expect(await screen.findByText("2 of 4 done")).toBeTruthy();
  });

  it("sends no money query to the store role, and hides the stock row of an empty shop", async () => {
    core.stock_summary = () => ({ ...stock, medicines: 0 });
    mount(["catalog_write", "stock_adjust", "purchases_write", "cost_view"]);
    expect(await screen.findByText("Get the shop ready")).toBeTruthy();
    expect(fakeCore.called("sales_today")).toHaveLength(0);
    expect(document.getElementById("today-money")).toBeNull();
    expect(document.getElementById("today-stock")).toBeNull();
  });
});
