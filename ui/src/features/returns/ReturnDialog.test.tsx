import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { renderScreen } from "../../test/screen";
import { fakeCore } from "../../test/fakeCore";
import type { ReturnableBill } from "./calls";
import { ReturnDialog } from "./ReturnDialog";

const core = fakeCore.commands;
const called = fakeCore.called;

const bill: ReturnableBill = {
  sale: { id: "0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011", bill_no: "PH/2627/000004", status: "posted" },
  lines: [
    { name: "Dolo 650", batch_no: "B1", expiry: "2099-12-31", units: 20, returned_units: 5, pack_size: 10, pack_unit: "strip", loose_unit: "tablet" },
    { name: "Crocin", batch_no: "C1", expiry: "2020-01-31", units: 4, returned_units: 0, pack_size: 1, pack_unit: "bottle", loose_unit: "" },
  ],
};

const mount = () => renderScreen(<ReturnDialog bill={bill} open onClose={() => {}} />);

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });
const quote = (total: number) => ({
  lines: [],
  totals: { gross: total, discount: 0, taxable: total, cgst: 0, sgst: 0, igst: 0, round_off: 0, total },
  to_khata: 0,
  refunded: total,
  credit_note: false,
  title: "Sale return",
});

beforeEach(() => {
  core.quote_return = ({ input }) => quote(input.lines.reduce((s, l) => s + l.units * 300, 0));
});
afterEach(cleanup);

describe("the return dialog", () => {
  it("offers what is left, keeps expired goods off the shelf and sends only whole units", async () => {
    mount();
    expect(screen.getByText("1 strip + 5 tablets")).toBeTruthy();
    expect(byId("return-restock-0").checked).toBe(true);
    expect(byId("return-restock-1").checked).toBe(false);

    type("return-units-0", "2.5");
    expect(byId("return-units-0").getAttribute("aria-invalid")).toBe("true");
    // A whole line beside the wrong one: the return is still not quoted.
    type("return-units-1", "2");
    type("return-reason", "Not needed any more");
    expect(byId("return-save").disabled).toBe(true);

    // Put right, it is quoted at once, and that is the first quote asked for.
    type("return-units-0", "15");
    await waitFor(() => expect(byId("return-save").disabled).toBe(false));
    expect(called("quote_return").map((c) => c.input.lines)).toEqual([
      [
        { line: 0, units: 15, restock: true },
        { line: 1, units: 2, restock: false },
      ],
    ]);
    type("return-units-1", "0");
    await waitFor(() => expect(called("quote_return").at(-1)!.input.lines).toEqual([{ line: 0, units: 15, restock: true }]));
    await waitFor(() => expect(byId("return-save").disabled).toBe(false));
    type("return-units-1", "5");
    await waitFor(() => expect(byId("return-save").disabled).toBe(true));
  });

  it("saves with the total it showed and the same request id on a retry", async () => {
    core.post_return = () => {
      throw new Error("network down");
    };
    mount();
    type("return-units-0", "3");
    type("return-reason", "Extra quantity");
    await waitFor(() => expect(byId("return-save").disabled).toBe(false));
    fireEvent.click(byId("return-save"));
    await waitFor(() => expect(called("post_return")).toHaveLength(1));
    await waitFor(() => expect(byId("return-save").disabled).toBe(false));
    fireEvent.click(byId("return-save"));
    await waitFor(() => expect(called("post_return")).toHaveLength(2));
    const [first, second] = called("post_return").map((a) => a.input);
    expect(first!.expected_total).toBe(900);
    expect(second!.request_id).toBe(first!.request_id);
  });
  it("counts a medicine sold in whole packs only in its packs", async () => {
    const syrup: ReturnableBill = {
      sale: bill.sale,
      lines: [{ name: "Cough syrup", batch_no: "S1", expiry: "2099-12-31", units: 300, returned_units: 0, pack_size: 150, pack_unit: "bottle", loose_unit: "ml" }],
      whole_pack_lines: [0],
    };
    renderScreen(<ReturnDialog bill={syrup} open onClose={() => {}} />);
    expect(screen.getByLabelText("Bottles of Cough syrup coming back")).toBe(byId("return-units-0"));
    expect(byId("return-units-0").max).toBe("2");
    type("return-units-0", "3");
    expect(byId("return-units-0").getAttribute("aria-invalid")).toBe("true");
    type("return-units-0", "1");
    await waitFor(() => expect(called("quote_return").length).toBeGreaterThan(0));
    expect(called("quote_return").at(-1)!.input.lines).toEqual([{ line: 0, units: 150, restock: true }]);
  });
});
