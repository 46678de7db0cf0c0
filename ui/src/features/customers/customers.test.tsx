import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { testSession } from "../../test/session";
import { ToastProvider } from "../../lib/kit/toast";
import { PERMISSIONS } from "../session/types";
import { SessionProvider } from "../session/SessionContext";
import type { Customer } from "./calls";
import CustomerPage from "./CustomerPage";
import CustomersPage from "./CustomersPage";

const core = fakeCore.commands;
const called = fakeCore.called;
const ID = "0190a5c0-0000-7000-8000-000000000001";

const customer = (over: Partial<Customer> = {}): Customer => ({
  id: ID, name: "Lakshmi Nair", phone: "9876543210", address: "Aluva", gstin: "", state_code: "", credit_limit: 500_000,
  notes: "", active: true, version: 1, balance: 123_450, last_bill_at: null, last_reminded_at: null, ...over,
});

function mount(page: ReactNode, permissions: readonly string[] = PERMISSIONS) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, permissions)} onSignOut={() => {}}>
        <QueryClientProvider client={client}>{page}</QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}
const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });

let stored: Customer;
beforeEach(() => {
  stored = customer();
  core.get_customer = () => stored;
  core.khata_statement = ({ from }) => ({ customer: stored, from, to: "", opening: 0, rows: [], closing: stored.balance, debits: 0, credits: 0 });
});
afterEach(cleanup);

describe("customers list", () => {
  it("sums the dues, marks over limit and asks for the trimmed search", async () => {
    core.list_customers = () => ({
      rows: [customer({ balance: 500_050 }), customer({ id: "x", name: "Ravi", balance: -2_000, phone: "" })],
      total: 2, total_due: 500_050, with_dues: 1,
    });
    mount(<CustomersPage />);
    expect(await screen.findByText("₹5,000.50 due on khata from 1 customer")).toBeTruthy();
    expect(screen.getByText("over limit")).toBeTruthy();
    expect(screen.getByText("₹20.00 adv")).toBeTruthy();
    type("customers-search", "  lak ");
    await waitFor(() => expect(called("list_customers").at(-1)).toMatchObject({ query: { q: "lak", dues_only: false, limit: 100, offset: 0 } }));
  });
});

describe("customer page", () => {
  it("collects with the whole balance filled in, and keeps the request id after a refusal", async () => {
    let refuse = true;
    core.collect_khata = ({ input }) => {
      if (refuse) throw new Refusal("validation", "Amount is more than they owe");
      const i = input as { amount: number };
      return { receipt_no: "SMRC/25-26/000001", date: "2026-03-15", amount: i.amount, mode: "cash", note: "", customer: customer({ balance: 0 }), received_by: "Admin" };
    };
    mount(<CustomerPage id={ID} />);
    fireEvent.click(await screen.findByText("Collect"));
    expect(byId("collect-amount").value).toBe("1234.5");
    type("collect-amount", "12.345");
    fireEvent.submit(byId("collect-save").form!);
    expect((await screen.findByRole("alert")).textContent).toBe("Enter the amount received, like 500 or 499.50");
    expect(called("collect_khata")).toHaveLength(0);

    type("collect-amount", "1234.5");
    fireEvent.submit(byId("collect-save").form!);
    expect((await screen.findByRole("alert")).textContent).toBe("Amount is more than they owe");
    refuse = false;
    fireEvent.submit(byId("collect-save").form!);
    expect(await screen.findByText("Received ₹1,234.50 · receipt SMRC/25-26/000001 · all clear")).toBeTruthy();
    const [first, second] = called("collect_khata") as { input: { request_id: string; amount: number } }[];
    expect(second!.input.request_id).toBe(first!.input.request_id);
    expect(second!.input.amount).toBe(123_450);
  });

  it("sends a correction that lowers the balance as a negative amount", async () => {
    core.adjust_khata = ({ amount }) => customer({ balance: 123_450 + Number(amount) });
    mount(<CustomerPage id={ID} />);
    fireEvent.click(await screen.findByText("Correction"));
    type("correction-amount", "50");
    expect(byId("correction-save").disabled).toBe(true);
    fireEvent.click(screen.getByText("Rounded off"));
    fireEvent.submit(byId("correction-save").form!);
    expect(await screen.findByText("Khata corrected · balance now ₹1,184.50")).toBeTruthy();
    expect(called("adjust_khata")[0]).toMatchObject({ customer_id: ID, amount: -5000, reason: "Rounded off" });
  });

  it("hides Collect and the reminder when nothing is owed, and the reminder for a short phone", async () => {
    stored = customer({ balance: -10_000 });
    const { unmount } = mount(<CustomerPage id={ID} />);
    expect(await screen.findByText("₹100.00 advance")).toBeTruthy();
    expect(screen.queryByText("Collect")).toBeNull();
    expect(screen.queryByText("Remind on WhatsApp")).toBeNull();
    unmount();
    stored = customer({ phone: "987654321" });
    mount(<CustomerPage id={ID} />);
    expect(await screen.findByText("Collect")).toBeTruthy();
    expect(screen.queryByText("Remind on WhatsApp")).toBeNull();
  });
});
