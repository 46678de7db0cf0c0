import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { renderScreen } from "../../test/screen";
import { PrintersCard } from "./PrintersCard";

const select = (kind: string) => document.getElementById(`printer-${kind}`) as HTMLSelectElement;
const options = (kind: string) => [...select(kind).options].map((o) => o.textContent);
const toasts = () => [...document.querySelectorAll("[data-toast]")].map((t) => t.textContent).join();

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe("printers card", () => {
  it("offers the printers for each kind, marks a gone one, and stores a choice at once", async () => {
    localStorage.setItem("tq.printers.v1", JSON.stringify({ label: "TSC TE244" }));
    fakeCore.commands.list_printers = () => [{ name: "EPSON TM-T82", is_default: true }, { name: "HP LaserJet", is_default: false }];
    renderScreen(<PrintersCard />);
    await screen.findByText("Bills & receipts");
    expect(options("bill")).toEqual(["Ask every time (print window)", "EPSON TM-T82 (default)", "HP LaserJet"]);
    expect(select("label").value).toBe("TSC TE244");
    expect(options("label")).toContain("TSC TE244 (not found)");
    expect(screen.getByText("This printer isn't connected — prints will ask where to go.")).toBeTruthy();

    fireEvent.change(select("bill"), { target: { value: "EPSON TM-T82" } });
    expect(JSON.parse(localStorage.getItem("tq.printers.v1")!)).toEqual({ label: "TSC TE244", bill: "EPSON TM-T82" });
    await waitFor(() => expect(toasts()).toContain("Bills & receipts will print on EPSON TM-T82"));
    fireEvent.change(select("label"), { target: { value: "" } });
    expect(JSON.parse(localStorage.getItem("tq.printers.v1")!)).toEqual({ bill: "EPSON TM-T82" });
    await waitFor(() => expect(toasts()).toContain("Will ask for a printer each time"));
  });

  it("says so when no printer can be listed, and lists again on Refresh", async () => {
    let asked = 0;
    fakeCore.commands.list_printers = () => {
      asked++;
      throw new Error("no CUPS");
    };
    renderScreen(<PrintersCard />);
    await screen.findByText("No printers found. Add one in the computer's printer settings, then press Refresh.");
    fireEvent.click(document.getElementById("printers-refresh")!);
    await waitFor(() => expect(asked).toBe(2));
  });
});
