import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { testSession } from "../../test/session";
import type { AuditQueryIn } from "../../lib/wire.gen";
import { ToastProvider } from "../../lib/kit/toast";
import { SessionProvider } from "../session";
import { AuditLog } from "./AuditLog";
import { NO_FILTERS, buildQuery, istStart, timeRange, type AuditRow } from "./auditQuery";
import { splitDetail, valueText } from "./details";
import { VIEW_ACTIONS, actionsOf, tell } from "./sentences";

afterEach(cleanup);

describe("audit sentences", () => {
  it.each([
    ["day.close", { date: "2026-03-15", counted: 500_000, expected: 502_500, variance: -2500, kept: 100_000 }, null,
      "Closed the day 2026-03-15: counted ₹5000.00, expected ₹5025.00 (short ₹25.00), kept ₹1000.00", "warn"],
    ["sales.create", { bill_no: "SM/25-26/000001", total: 12_345, lines: 1, credit: 0 }, null, "Made bill SM/25-26/000001 for ₹123.45 (1 line)", "normal"],
    ["sales.create", { bill_no: "B2", total: 100, lines: 2, credit: 100, schedule_override: true }, null,
      "Made bill B2 for ₹1.00 (2 lines), ₹1.00 on khata — scheduled drug sold without full prescription details", "warn"],
    ["users.create", { role: "pharmacist", extra_roles: ["cashier"] }, "Anitha", "Added staff member Anitha as pharmacist + cashier", "normal"],
    ["users.update", { role: "store", active: false }, "Ravi", "Updated staff member Ravi (store) and deactivated the account", "warn"],
    ["users.password_reset", {}, null, "Reset a staff member's password", "normal"],
    ["khata.collect", { amount: 100_000, mode: "upi", receipt_no: "R1" }, "Lakshmi", "Received ₹1000.00 from Lakshmi on khata (UPI, receipt R1)", "normal"],
    ["medicines.update", { name: "Dolo", changed: ["pack_unit", "pack_label", "mrp", "colour"] }, null, "Edited Dolo — pack, MRP, colour", "normal"],
    ["batches.update", { batch_no: "X1", changed: {}, cost_changed: true }, null, "Corrected batch X1 — cost", "warn"],
    ["batches.update", { batch_no: "X1", changed: { expiry: 1 }, cost_changed: true }, null, "Corrected batch X1 — expiry and its cost", "warn"],
    ["backup.create", { kind: "snapshot", pendrive: true, size: 3_250_000 }, null, "2-hourly backup to this computer and a pendrive (3.1 MB)", "normal"],
    ["rx.move", { order_no: "RX1", from: "on_hold", to: "cancelled", reason: "Bought elsewhere" }, null,
      "Moved prescription order RX1 from on hold to cancelled — Bought elsewhere", "warn"],
    ["sales.cancel", { bill_no: "B3", total: 5000, reason: "Wrong  customer" }, null, "Cancelled bill B3 for ₹50.00 — Wrong customer", "danger"],
    ["stock.re_count", {}, null, "Stock: re count", "normal"],
  ])("%s reads as a sentence", (action, detail, label, sentence, tone) => {
    const told = tell(action, detail, label);
    expect(told.sentence).toBe(sentence);
    expect(told.tone).toBe(tone);
  });

  it("puts unknown actions under setup", () => {
    expect(tell("stock.re_count", {}, null).area).toBe("setup");
  });
});

describe("audit query", () => {
  it("works out time ranges on India dates", () => {
    // 2026-03-16 is a Monday; 2026-03-22 a Sunday.
    expect(timeRange("week", "2026-03-16", "", "")).toEqual([istStart("2026-03-16"), istStart("2026-03-17")]);
    expect(timeRange("week", "2026-03-22", "", "")).toEqual([istStart("2026-03-16"), istStart("2026-03-23")]);
    expect(timeRange("yesterday", "2026-03-01", "", "")).toEqual([istStart("2026-02-28"), istStart("2026-03-01")]);
    expect(timeRange("last_month", "2026-01-10", "", "")).toEqual([istStart("2025-12-01"), istStart("2026-01-01")]);
    expect(timeRange("custom", "2026-03-16", "2026-03-10", "2026-03-10")).toEqual([istStart("2026-03-10"), istStart("2026-03-11")]);
    expect(istStart("2026-03-10")).toBe(Date.parse("2026-03-09T18:30:00Z"));
  });

  it("drops views unless asked for, keeps an area's actions, and refuses a reversed range", () => {
    const q = buildQuery({ ...NO_FILTERS, area: "sales" }, "2026-03-16")!;
    expect(q.exclude_actions).toEqual(VIEW_ACTIONS);
    expect(q.actions).toContain("khata.collect");
    expect(q.actions).not.toContain("sales.print");
    const withViews = buildQuery({ ...NO_FILTERS, area: "sales", views: true }, "2026-03-16")!;
    expect(withViews.actions).toContain("sales.print");
    expect(withViews.exclude_actions).toEqual([]);
    expect(buildQuery({ ...NO_FILTERS, time: "custom", from: "2026-03-12", to: "2026-03-10" }, "2026-03-16")).toBeNull();
    expect(actionsOf("purchases")).toContain("purchases.po_cancel");
  });
});

describe("audit details", () => {
  it("pairs before and after values and labels the rest", () => {
    const { changes, details } = splitDetail({ from: "queue", to: "ready", old_mrp: 100, new_mrp: 120, amount: 5000, printed_at: 0, extra_roles: [], note: "two_words" });
    expect(changes).toEqual([
      { field: "Status", before: "queue", after: "ready" },
      { field: "Mrp", before: "100", after: "120" },
    ]);
    expect(details).toEqual([
      ["Amount", "₹50.00"],
      ["Printed at", valueText(0, "printed_at")],
      ["Also works as", "—"],
      ["Note", "two words"],
    ]);
  });
});

describe("audit log screen", () => {
  const row = (seq: number, action: string, over: Partial<AuditRow> = {}): AuditRow => ({
    seq, at: Date.parse("2026-03-14T06:00:00Z"), user_name: "Meera", action, entity: "sales", entity_id: "x", detail: "{}",
    entity_label: null, bill_id: null, ...over,
  });

  it("pages with Load more and opens an entry's details", async () => {
    const asked: AuditQueryIn[] = [];
    fakeCore.commands.audit_people = () => [{ user_id: "u1", name: "Ravi", former: true }];
    fakeCore.commands.audit_search = ({ query: q }) => {
      asked.push(q);
      if (q.before_seq === null) return { rows: [row(9, "auth.login"), row(8, "sales.cancel", { detail: '{"bill_no":"B1","total":500,"reason":"Wrong"}', bill_id: "b1", user_name: null })], has_more: true };
      return { rows: [row(3, "nothing.known")], has_more: false };
    };
    render(
      <ToastProvider>
        <SessionProvider initial={testSession({}, ["audit_read"])} onSignOut={() => {}}>
          <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
            <AuditLog />
          </QueryClientProvider>
        </SessionProvider>
      </ToastProvider>,
    );
    expect(await screen.findByText("Cancelled bill B1 for ₹5.00 — Wrong")).toBeTruthy();
    expect(screen.getByText("by System")).toBeTruthy();
    expect(screen.getByText("Ravi (former)")).toBeTruthy();
    fireEvent.click(screen.getByText("Load more"));
    expect(await screen.findByText("Nothing: known")).toBeTruthy();
    expect(asked.at(-1)).toMatchObject({ before_seq: 8, limit: 100 });
    fireEvent.click(screen.getByLabelText("Details: Cancelled bill B1 for ₹5.00 — Wrong"));
    expect(await screen.findByText("Activity details")).toBeTruthy();
    expect(document.getElementById("audit-details")!.textContent).toContain("WhoSystem (automatic)");
    expect(screen.getByText("#8")).toBeTruthy();

    fireEvent.change(document.getElementById("audit-time")!, { target: { value: "custom" } });
    fireEvent.change(document.getElementById("audit-from")!, { target: { value: "2026-03-12" } });
    fireEvent.change(document.getElementById("audit-to")!, { target: { value: "2026-03-10" } });
    await waitFor(() => expect(screen.getByText("The start date is after the end date.")).toBeTruthy());
  });
});
