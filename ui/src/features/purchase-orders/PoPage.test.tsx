import { cleanup, fireEvent, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { renderScreen } from "../../test/screen";
import { fakeCore } from "../../test/fakeCore";
import { sampleSettings } from "../../test/settings";
import type { Supplier } from "../suppliers";
import type { PoDetail } from "./calls";
import PoPage from "./PoPage";

const core = fakeCore.commands;
const called = fakeCore.called;

const supplier: Supplier = {
  id: "s1", name: "Kerala Pharma", contact_person: "", phone: "9847011122", email: "", address: "Kaloor", gstin: "",
  state_code: "32", dl_no: "", credit_days: 30, notes: "", active: true, version: 1, balance: 0, last_purchase_at: null,
};
const detail = (): PoDetail => ({
  po: { id: "po1", version: 1, created_at: 0, by_name: "Meera", po_no: "PHPO/2526/000001", order_date: "2026-12-17",
    supplier_id: "s1", supplier_name: "Kerala Pharma", status: "open", est_total: 20000, note: "", sent_at: null,
    closed_reason: null, items: 1, bills: 0 },
  lines: [{ id: "l1", position: 1, medicine_id: "m1", name: "Dolo 650", pack_label: "Strip of 15", qty: 10, rate: 2000, received: 0 }],
  medicines: [],
  supplier,
  shop: sampleSettings(),
  editable: true,
});

beforeEach(() => {
  document.body.innerHTML = "<div id='print-root'></div>";
  core.po_detail = () => detail();
  core.list_purchases = () => ({ rows: [], total: 0, amount: 0 });
  core.get_settings = () => sampleSettings();
  core.send_po = () => null;
});
afterEach(cleanup);

describe("sending an order on paper", () => {
  it("marks the order sent only when the sheet reached the printer", async () => {
    renderScreen(<PoPage id="po1" />);
    const print = await waitFor(() => {
      const button = document.getElementById("po-print");
      expect(button).toBeTruthy();
      return button!;
    });

    const prints = () => called("print_page").length;

    core.print_page = () => "cancelled";
    fireEvent.click(print);
    await waitFor(() => expect(prints()).toBe(1));
    await waitFor(() => expect(print.hasAttribute("disabled")).toBe(false));
    expect(called("send_po")).toEqual([]);

    core.print_page = () => null;
    fireEvent.click(print);
    await waitFor(() => expect(called("send_po")).toMatchObject([{ id: "po1", whatsapp: false }]));
    expect(prints()).toBe(2);
  });
});
