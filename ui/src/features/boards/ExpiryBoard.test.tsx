import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { testSession } from "../../test/session";
import { ToastProvider } from "../../lib/kit/toast";
import { SessionProvider } from "../session/SessionContext";
import type { BoardCard } from "./board";
import { ExpiryBoard } from "./ExpiryBoard";

const batch: BoardCard = {
  key: "batch:1", column: "d30", kind: "batch", id: "1", version: null, party_id: null, medicine_id: "m1", number: "DL2401",
  title: "Dolo 650", party: "", detail: "4 × strip of 15", amount: 12_800, amount_note: "at MRP", date: "2026-04-04",
  age_days: -20, chip: "Exp 04 Apr", tone: "amber", codes: ["DL2401"],
};

afterEach(cleanup);

describe("expiry board", () => {
  it("says values are at MRP for a role without costs; batches explain themselves and refuse other moves", async () => {
    fakeCore.commands.expiry_board = () => ({ today: "2026-03-15", costs: false, cards: [batch] });
    render(
      <ToastProvider>
        <SessionProvider initial={testSession({}, ["customers_read", "sales_write"])} onSignOut={() => {}}>
          <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
            <ExpiryBoard />
          </QueryClientProvider>
        </SessionProvider>
      </ToastProvider>,
    );
    expect(await screen.findByText("Values are at MRP — cost prices are hidden for your role.")).toBeTruthy();
    expect(screen.getByText("20d left")).toBeTruthy();
    fireEvent.click(screen.getByText("Dolo 650"));
    expect(await screen.findByText("Dolo 650 · batch DL2401 · Exp 04 Apr. Drag to Sent back or Written off.")).toBeTruthy();
    const card = document.querySelector('[data-card="batch:1"]') as HTMLElement;
    fireEvent.keyDown(card, { key: "ArrowRight", shiftKey: true });
    expect(await screen.findByText("The expiry date decides this column — send it back or write it off")).toBeTruthy();
    fireEvent.drop(document.querySelector('[data-column="sent"]')!, { dataTransfer: { getData: () => "batch:1" } });
    expect(await screen.findByText("Only staff who buy stock can send goods back")).toBeTruthy();
  });
});
