import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Refusal, fakeCore } from "../../test/fakeCore";
import { testMedicine } from "../../test/medicine";
import { testCustomer } from "../../test/sale";
import { renderScreen } from "../../test/screen";
import type { Customer, CustomerPage } from "../../lib/wire.gen";
import { emptyParty } from "../../lib/vocab";
import { readBill } from "../counter";
import type { RxOrderDetail } from "./calls";
import { OrderDialog } from "./OrderDialog";
import { OrderForm } from "./OrderForm";
import { useBillOrder } from "./useBillOrder";
import { rxDetailOf, rxLine } from "./testOrders";

const core = fakeCore.commands;
const called = fakeCore.called;
const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const scan = (code: string) => {
  fireEvent.change(byId("rx-scan"), { target: { value: code } });
  fireEvent.keyDown(byId("rx-scan"), { key: "Enter" });
};

afterEach(cleanup);
beforeEach(() => {
  window.location.hash = "#/boards/rx";
});

function BillButton({ id }: { id: string }) {
  const { billOrder } = useBillOrder();
  return (
    <button type="button" onClick={() => void billOrder(id)}>
      bill
    </button>
  );
}

describe("order dialog", () => {
  it("ticks lines by scanning: the first unpacked line with the code, then the next, then says it is ticked", async () => {
    let detail = rxDetailOf({}, [rxLine("a", "Dolo 650", "8901"), rxLine("b", "Dolo 650 (second)", "8901"), rxLine("c", "Azee", "7700")]);
    core.rx_detail = () => detail;
    core.pack_rx_line = ({ line_id, packed }) => {
      detail = { ...detail, order: { ...detail.order, status: "packing" }, lines: detail.lines.map((l) => (l.id === line_id ? { ...l, packed: packed as boolean } : l)) };
      return detail;
    };
    renderScreen(<OrderDialog id="o1" billing={false} onBill={async () => {}} onEdit={() => {}} onClose={() => {}} />);
    await screen.findByText("Packing checklist · 0/3");
    await waitFor(() => expect(document.activeElement).toBe(byId("rx-scan")));
    scan("8901");
    await screen.findByText("Packing checklist · 1/3");
    scan(" 8901 ");
    await screen.findByText("Packing checklist · 2/3");
    expect(called("pack_rx_line").map((a) => a.line_id)).toEqual(["a", "b"]);
    scan("8901");
    expect(await screen.findByText("Dolo 650 is already ticked")).toBeTruthy();
    scan("5555");
    expect(await screen.findByText("5555 is not on this order")).toBeTruthy();
    expect(called("pack_rx_line")).toHaveLength(2);
    expect(screen.getByRole("checkbox", { name: "Azee packed" })).toBeTruthy();
    expect(screen.queryByText("Mark ready")).toBeNull();
  });

  it("shows stock short of a line, the footer of each state, and a refused move as a toast", async () => {
    core.rx_detail = () =>
      rxDetailOf({ status: "on_hold", hold_reason: "Waiting for stock", due_by: "2020-01-01" }, [
        rxLine("a", "Dolo 650", "", { packed: true, stock_units: 5 }),
        rxLine("b", "Azee", "", { packed: true, stock_units: 0 }),
      ]);
    core.move_rx = () => {
      throw new Refusal("conflict", "This order was changed on another computer");
    };
    renderScreen(<OrderDialog id="o1" billing={false} onBill={async () => {}} onEdit={() => {}} onClose={() => {}} />);
    await screen.findByText("On hold: Waiting for stock");
    expect(screen.getByText("only 5 tablets")).toBeTruthy();
    expect(screen.getByText("out of stock")).toBeTruthy();
    expect(screen.getByText("Wanted by 01 Jan 2020").className).toMatch(/red/);
    expect(screen.queryByText("Hold")).toBeNull();
    expect(screen.getByText("Mark ready")).toBeTruthy();
    fireEvent.click(screen.getByText("Back to queue"));
    expect(await screen.findByText("This order was changed on another computer")).toBeTruthy();
    expect(called("move_rx")[0]).toMatchObject({ id: "o1", version: 1, to: "queue", reason: "" });
  });

  it("asks a reason to cancel, keeps a refusal in the reason dialog, and closes a cancelled order", async () => {
    let detail = rxDetailOf({}, [rxLine("a", "Dolo 650", "8901")]);
    core.rx_detail = () => detail;
    let refuse = true;
    core.move_rx = ({ reason }) => {
      if (refuse) throw new Refusal("validation", "Say why");
      detail = { ...detail, order: { ...detail.order, status: "cancelled", cancel_reason: reason as string, version: 2 } };
      return detail;
    };
    renderScreen(<OrderDialog id="o1" billing={false} onBill={async () => {}} onEdit={() => {}} onClose={() => {}} />);
    fireEvent.click(await screen.findByText("Cancel order"));
    await screen.findByText("Cancel order PHRX/2526/000001");
    expect(byId("rx-cancel-dialog-save").disabled).toBe(true);
    fireEvent.click(screen.getByText("Bought elsewhere"));
    fireEvent.submit(byId("rx-cancel-dialog-save").form!);
    expect(await screen.findByText("Say why")).toBeTruthy();
    refuse = false;
    fireEvent.submit(byId("rx-cancel-dialog-save").form!);
    await screen.findByText("Cancelled: Bought elsewhere");
    expect(called("move_rx")[1]).toMatchObject({ to: "cancelled", reason: "Bought elsewhere" });
    expect(document.getElementById("rx-cancel-dialog")).toBeNull();
    expect(document.getElementById("rx-scan")).toBeNull();
    expect((screen.getByRole("checkbox", { name: "Dolo 650 packed" }) as HTMLInputElement).disabled).toBe(true);
    expect(screen.queryByText("Bill it")).toBeNull();
    expect(screen.queryByText("Edit")).toBeNull();
  });
});

describe("order form", () => {
  const asha = testCustomer({ address: "Bank Road" });
  const customers = (rows: Customer[]): CustomerPage => ({ rows, total: rows.length, total_due: 0, with_dues: 0 });
  const med = (id: string, name: string, packSize = 10) =>
    testMedicine({
      id, name, pack_size: packSize, pack_unit: packSize > 1 ? "strip" : "bottle", loose_unit: packSize > 1 ? "tablet" : "", stock_units: 50,
      salt: "", manufacturer: "",
    });

  it("links a saved customer by phone and unlinks when the number changes", async () => {
    core.list_customers = ({ query }) => customers(query.q === "9847012345" ? [asha] : []);
    renderScreen(<OrderForm detail={null} onClose={() => {}} onSaved={() => {}} />);
    expect(screen.getByText("Add the customer's name or phone")).toBeTruthy();
    await waitFor(() => expect(document.activeElement).toBe(byId("rx-item-search")));

    fireEvent.change(byId("rx-phone"), { target: { value: "98470 12345" } });
    await screen.findByText("Linked to the customer list");
    expect(byId("rx-customer").value).toBe("Asha Nair");
    expect(byId("rx-address").value).toBe("Bank Road");
    expect(called("list_customers")[0]).toMatchObject({ query: { q: "9847012345", dues_only: false, limit: 5, offset: 0 } });
    fireEvent.change(byId("rx-phone"), { target: { value: "98470 123456" } });
    await waitFor(() => expect(screen.queryByText("Linked to the customer list")).toBeNull());
    fireEvent.change(byId("rx-phone"), { target: { value: "98470 12345" } });
    await screen.findByText("Linked to the customer list");
    expect(screen.getByText("Add the medicines")).toBeTruthy();
  });

  it("adds each medicine once, checks quantities and the address, and takes the order", async () => {
    core.list_customers = () => customers([]);
    core.list_medicines = () => ({ rows: [med("m1", "Dolo 650"), med("m2", "Benadryl Syrup", 1)], total: 2 });
    core.create_rx = () => rxDetailOf({ id: "o9" }, []);
    let saved: RxOrderDetail | null = null;
    renderScreen(<OrderForm detail={null} onClose={() => {}} onSaved={(d) => (saved = d)} />);
    fireEvent.change(byId("rx-customer"), { target: { value: "Asha Nair" } });
    expect(screen.getByText("Add the medicines")).toBeTruthy();
    fireEvent.change(byId("rx-item-search"), { target: { value: "dolo" } });
    fireEvent.mouseDown(await screen.findByText("Dolo 650"));
    fireEvent.change(byId("rx-item-search"), { target: { value: "bena" } });
    fireEvent.mouseDown(await screen.findByText("Benadryl Syrup"));
    fireEvent.change(byId("rx-item-search"), { target: { value: "dolo" } });
    fireEvent.mouseDown(await screen.findByText("Dolo 650"));
    expect(document.querySelectorAll("[data-form-line]")).toHaveLength(2);
    expect(screen.queryByLabelText("Benadryl Syrup loose")).toBeNull();

    fireEvent.change(screen.getByLabelText("Dolo 650 packs"), { target: { value: "0" } });
    expect(screen.getByText("Check the quantity of Dolo 650")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Dolo 650 loose"), { target: { value: "5" } });
    fireEvent.change(screen.getByLabelText("Dolo 650 note"), { target: { value: "after food" } });
    fireEvent.click(screen.getByText("Home delivery"));
    fireEvent.change(byId("rx-address"), { target: { value: "" } });
    expect(screen.getByText("Add the address for home delivery")).toBeTruthy();
    fireEvent.change(byId("rx-address"), { target: { value: "Bank Road, Aluva" } });
    fireEvent.change(byId("rx-phone"), { target: { value: "98470 12345" } });
    fireEvent.submit(byId("rx-form-save").form!);
    await waitFor(() => expect(saved).not.toBeNull());
    const [args] = called("create_rx");
    expect(typeof args!.request_id).toBe("string");
    expect(args!.input).toMatchObject({
      source: "phone", customer_id: null, customer_name: "Asha Nair", customer_phone: "98470 12345", delivery: "home", address: "Bank Road, Aluva",
      lines: [{ medicine_id: "m1", units: 5, note: "after food" }, { medicine_id: "m2", units: 1, note: "" }],
    });
  });

  it("edits an order from its lines in packs and loose, keeping its link until unlinked", async () => {
    core.list_customers = () => customers([asha]);
    core.update_rx = () => rxDetailOf({ version: 2 }, []);
    const detail = rxDetailOf({ customer_id: "c1", customer_name: "Asha N", customer_phone: "9847012345", version: 4 }, [rxLine("a", "Dolo 650", "", { units: 25, note: "x" })]);
    renderScreen(<OrderForm detail={detail} onClose={() => {}} onSaved={() => {}} />);
    expect(screen.getByText("Edit order PHRX/2526/000001")).toBeTruthy();
    expect((screen.getByLabelText("Dolo 650 packs") as HTMLInputElement).value).toBe("2");
    expect((screen.getByLabelText("Dolo 650 loose") as HTMLInputElement).value).toBe("5");
    expect(screen.getByText("Linked to the customer list")).toBeTruthy();
    fireEvent.click(byId("rx-unlink"));
    await waitFor(() => expect(called("list_customers").length).toBeGreaterThan(0));
    expect(screen.queryByText("Linked to the customer list")).toBeNull();
    expect(byId("rx-customer").value).toBe("Asha N");
    fireEvent.submit(byId("rx-form-save").form!);
    await waitFor(() => expect(called("update_rx")).toHaveLength(1));
    expect(called("update_rx")[0]).toMatchObject({ id: "o1", version: 4, input: { customer_id: null, lines: [{ medicine_id: "m-a", units: 25, note: "x" }] } });
  });
});

describe("billing an order", () => {
  const party = { ...emptyParty(), customer_name: "Meena Pillai" };
  const dolo = testMedicine({ pack_size: 10, stock_units: 40 });

  it("leaves the counter alone when nothing is in stock", async () => {
    core.rx_bill_start = () => ({ bill_request_id: "req-o1", party, lines: [], skipped: ["Dolo 650"] });
    renderScreen(<BillButton id="o1" />);
    fireEvent.click(screen.getByText("bill"));
    expect(await screen.findByText("Nothing on this order is in stock to bill")).toBeTruthy();
    expect(called("save_draft")).toHaveLength(0);
    expect(window.location.hash).toBe("#/boards/rx");
  });

  it("holds a new bill under the order's request id, or brings back the one held, and opens the counter", async () => {
    core.rx_bill_start = () => ({ bill_request_id: "req-o1", party, lines: [{ medicine: dolo, units: 15 }], skipped: ["Azee 500"] });
    core.list_drafts = () => [];
    core.save_draft = () => "d1";
    renderScreen(<BillButton id="o1" />);
    fireEvent.click(screen.getByText("bill"));
    expect(await screen.findByText("Not in stock, left off the bill: Azee 500")).toBeTruthy();
    await waitFor(() => expect(window.location.hash).toBe("#/counter"));
    const draft = called("save_draft")[0]!.draft;
    expect(draft).toMatchObject({ request_id: "req-o1", label: "Meena Pillai", lines: 1 });
    const made = readBill(draft.payload)!;
    expect(made.lines[0]).toMatchObject({ units: 15, batch_id: null, discount_bp: 0 });

    // Billed again before saving: the counter's changes come back untouched.
    const changed = { ...made, lines: [{ ...made.lines[0]!, units: 20, discount_bp: 500 }], mode: "upi" };
    core.list_drafts = () => [
      { id: "d0", request_id: "other", label: "x", lines: 1, payload: "{}", updated_at: 2, by_name: null },
      { id: "d1", request_id: "req-o1", label: "Meena Pillai", lines: 1, payload: JSON.stringify(changed), updated_at: 1, by_name: null },
    ];
    window.location.hash = "#/boards/rx";
    fireEvent.click(screen.getByText("bill"));
    await waitFor(() => expect(called("save_draft")).toHaveLength(2));
    expect(JSON.parse(called("save_draft")[1]!.draft.payload)).toEqual(changed);
  });
});
