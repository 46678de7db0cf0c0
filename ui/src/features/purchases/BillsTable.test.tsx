import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BillsTable } from "./BillsTable";
import type { PurchaseListRow } from "./calls";

const bill = (grn_no: string, status: PurchaseListRow["status"]): PurchaseListRow => ({
  id: grn_no, grn_no, received_date: "2025-03-01", supplier_id: "s1", supplier_name: "Kerala Pharma", invoice_no: "INV-1",
  invoice_date: "2025-03-01", items: 2, total: 10000, status, by_name: null, due: 0, due_date: "",
});

afterEach(cleanup);

describe("supplier bills table", () => {
  it("shows which bill the keys are on, a cancelled one dimmed as well", () => {
    render(<BillsTable rows={[bill("GRN-1", "posted"), bill("GRN-2", "cancelled")]} today="2025-03-10" showSupplier={false} />);
    const rows = Array.from(document.querySelectorAll<HTMLElement>("[data-grn]"));
    expect(rows.map((r) => [r.getAttribute("data-grn"), r.tabIndex, r.className.includes("focus:ring-brand-500")])).toEqual([
      ["GRN-1", 0, true],
      ["GRN-2", 0, true],
    ]);
    expect(rows[1]!.className).toContain("opacity-60");
  });
});
