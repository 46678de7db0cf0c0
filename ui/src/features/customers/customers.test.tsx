import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { sampleSettings } from "../../test/settings";
import { testSession } from "../../test/session";
import { ToastProvider } from "../../lib/kit/toast";
import { type Permission, PERMISSIONS, SessionProvider } from "../session";
import type { Customer, StatementPrint } from "./calls";
import { StatementSheet } from "./khataPrints";
import { CustomerDialog } from "./CustomerDialog";
import CustomerPage from "./CustomerPage";
import CustomersPage from "./CustomersPage";

const core = fakeCore.commands;
const called = fakeCore.called;
const ID = "0190a5c0-0000-7000-8000-000000000001";

const customer = (over: Partial<Customer> = {}): Customer => ({
  id: ID, name: "Lakshmi Nair", phone: "9876543210", address: "Aluva", gstin: "", state_code: "", credit_limit: 500_000,
  notes: "", active: true, version: 1, balance: 123_450, last_bill_at: null, last_reminded_at: null, ...over,
});

function mount(page: ReactNode, permissions: readonly Permission[] = PERMISSIONS) {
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
      return {
        receipt_no: "SMRC/25-26/000001", date: "2026-03-15", amount: input.amount, mode: "cash", note: "", customer: customer({ balance: 0 }),
        received_by: "Admin", shop: sampleSettings(),
      };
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
    const [first, second] = called("collect_khata");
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

describe("customer dialog", () => {
  it("seeds a new customer from a phone or a name, refuses unreadable amounts and reports the saved customer", async () => {
    core.save_customer = ({ input }) => customer({ ...(input as object), id: "new", balance: 0 });
    const saved: Customer[] = [];
    const { unmount } = mount(<CustomerDialog seed="98470 12345" onSaved={(c) => saved.push(c)} onClose={() => {}} />);
    expect(byId("customer-phone").value).toBe("98470 12345");
    expect(byId("customer-name").value).toBe("");
    expect(byId("customer-notes")).toBeNull();
    type("customer-name", "Anil");
    type("customer-gstin", "32abcde1234f1z5");
    expect(byId("customer-gstin").value).toBe("32ABCDE1234F1Z5");
    type("customer-limit", "12.345");
    fireEvent.submit(byId("customer-save").form!);
    expect((await screen.findByRole("alert")).textContent).toBe("Amounts look wrong — use rupees like 500 or 499.50");
    expect(called("save_customer")).toHaveLength(0);
    type("customer-limit", "");
    type("customer-owes", "250");
    fireEvent.submit(byId("customer-save").form!);
    await waitFor(() => expect(saved).toHaveLength(1));
    expect(called("save_customer")[0]).toMatchObject({
      id: null,
      input: { name: "Anil", phone: "98470 12345", address: "", gstin: "32ABCDE1234F1Z5", state_code: "", credit_limit: 0, notes: "" },
      opening_due: 25_000,
    });
    unmount();
    mount(<CustomerDialog seed="Anil" onClose={() => {}} />);
    expect(byId("customer-name").value).toBe("Anil");
    expect(byId("customer-phone").value).toBe("");
  });

  it("edits a customer from their page with the version seen and no opening due", async () => {
    stored = customer({ state_code: "32", notes: "Pays on the 5th" });
    core.save_customer = ({ input }) => customer({ ...(input as object), version: 2 });
    mount(<CustomerPage id={ID} />);
    fireEvent.click(await screen.findByText("Edit"));
    expect(screen.getByText("Edit Lakshmi Nair")).toBeTruthy();
    expect(byId("customer-limit").value).toBe("5000");
    expect(byId("customer-owes")).toBeNull();
    type("customer-notes", "Pays on the 10th");
    fireEvent.submit(byId("customer-save").form!);
    await waitFor(() => expect(called("save_customer")).toHaveLength(1));
    expect(called("save_customer")[0]).toMatchObject({
      id: [ID, 1],
      input: { state_code: "32", credit_limit: 500_000, notes: "Pays on the 10th" },
      opening_due: null,
    });
    await waitFor(() => expect(document.getElementById("customer-dialog")).toBeNull());
  });
});

describe("customer bills and prints", () => {
  it("lists the customer's bills with a cancelled one marked, and only for those who sell or read finance", async () => {
    core.list_sales = () => ({
      rows: [
        { id: "b1", bill_no: "SM/25-26/000002", bill_date: "2026-03-14", created_at: 0, by_name: null, status: "cancelled",
          customer_name: "", customer_phone: "", items: 2, grand_total: 12_000, credit: 0, returned: 0 },
        { id: "b2", bill_no: "SM/25-26/000001", bill_date: "2026-03-10", created_at: 0, by_name: null, status: "posted",
          customer_name: "", customer_phone: "", items: 1, grand_total: 50_000, credit: 50_000, returned: 10_000 },
      ],
      total: 2, amount: 50_000,
    });
    const { unmount } = mount(<CustomerPage id={ID} />);
    fireEvent.click(await screen.findByText("Bills"));
    expect(await screen.findByText("Cancelled")).toBeTruthy();
    expect(screen.getByText("khata ₹500.00")).toBeTruthy();
    expect(screen.getByText("returned ₹100.00")).toBeTruthy();
    expect(called("list_sales")[0]).toMatchObject({
      query: { from: "", to: "", q: "", customer_id: ID, status: null, limit: 200, offset: 0 },
    });
    unmount();
    mount(<CustomerPage id={ID} />, PERMISSIONS.filter((p) => p !== "sales_write" && p !== "reports_finance"));
    await screen.findByText("Khata balance");
    expect(screen.queryByText("Bills")).toBeNull();
  });

  it("lays the statement out with the period, the brought-forward row and what is due", () => {
    const print = (from: string, to: string, closing: number): StatementPrint => ({
      shop: sampleSettings({ address: "Aluva", phone: "" }), printed_by: "Meera", today: "2026-03-15",
      statement: {
        customer: customer(), from, to, opening: 20_000, closing, debits: 50_000, credits: 10_000,
        rows: [{ date: "2026-03-10", at: 0, kind: "payment", amount: -10_000, mode: "upi", note: "ref 44", reference: "SMRC/25-26/000001",
          sale_id: null, balance: 10_000, by_name: "Meera" }],
      },
    });
    const { container, unmount } = render(<StatementSheet print={print("", "", 0)} />);
    expect(container.textContent).toContain("Period: up to 15 Mar 2026");
    expect(container.textContent).not.toContain("Brought forward");
    expect(container.textContent).toContain("Paid (UPI) — ref 44");
    expect(container.textContent).toContain("Nothing due. Thank you.");
    unmount();
    const withFrom = render(<StatementSheet print={print("2026-02-14", "", -5_000)} />).container.textContent;
    expect(withFrom).toContain("Period: 14 Feb 2026 to 15 Mar 2026");
    expect(withFrom).toContain("Brought forward");
    expect(withFrom).toContain("Advance with the shop: ₹50.00");
  });

  it("prints the statement of the period shown and the receipt after a collection", async () => {
    core.statement_print = ({ from }) => ({
      shop: sampleSettings({ address: "", phone: "" }), printed_by: "Meera", today: "2026-03-15",
      statement: { customer: stored, from, to: "", opening: 0, rows: [], closing: stored.balance, debits: 0, credits: 0 },
    });
    core.print_page = () => null;
    core.collect_khata = ({ input }) => ({
      receipt_no: "SMRC/25-26/000002", date: "2026-03-15", amount: input.amount, mode: "card", note: "",
      customer: customer({ balance: 23_450 }), received_by: "Meera", shop: sampleSettings({ address: "", phone: "" }),
    });
    document.body.insertAdjacentHTML("beforeend", "<div id='print-root'></div>");
    mount(<CustomerPage id={ID} />);
    fireEvent.click(await screen.findByText("30 days"));
    fireEvent.click(screen.getByText("Statement"));
    await waitFor(() => expect(called("print_page")).toHaveLength(1));
    expect(called("statement_print")[0]).toMatchObject({ customer_id: ID, from: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/), to: "" });
    expect(document.querySelector('#print-root [data-sheet="statement"]')).toBeTruthy();

    fireEvent.click(screen.getByText("Collect"));
    type("collect-amount", "1000");
    fireEvent.click(screen.getByText("Save & print receipt"));
    expect(await screen.findByText("Received ₹1,000.00 · receipt SMRC/25-26/000002 · still due ₹234.50")).toBeTruthy();
    await waitFor(() => expect(called("print_page")).toHaveLength(2));
    expect(document.querySelector("#print-root")!.textContent).toContain("Still due₹234.50");
    document.getElementById("print-root")!.remove();
  });
});
