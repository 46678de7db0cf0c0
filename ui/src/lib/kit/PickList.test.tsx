import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PickList } from "./PickList";

interface Doc {
  id: string;
  name: string;
  reg: string;
}
const doctors: Doc[] = [
  { id: "d1", name: "Rao", reg: "KMC 11" },
  { id: "d2", name: "Anil Kumar", reg: "TCMC 7" },
];

afterEach(cleanup);

function Harness({ onAdd, start = "" }: { onAdd?: (text: string) => Promise<Doc | null>; start?: string }) {
  const [value, setValue] = useState(start);
  return (
    <>
      <PickList
        id="doc"
        label="Doctor"
        emptyLabel="No doctor"
        items={doctors}
        keyOf={(d) => d.id}
        labelOf={(d) => d.name}
        detailOf={(d) => d.reg}
        value={value}
        onPick={(d) => setValue(d?.id ?? "")}
        onAdd={onAdd}
        addLabel={(t) => `Add doctor “${t}”`}
      />
      <output data-testid="value">{value}</output>
    </>
  );
}
const field = () => screen.getByRole("combobox") as HTMLInputElement;
const rows = () => Array.from(document.querySelectorAll("[data-pick]")).map((r) => r.getAttribute("data-pick"));
const activeRow = () => document.querySelector('[data-pick][aria-selected="true"]')?.getAttribute("data-pick");

describe("the pick list", () => {
  it("shows the empty choice's label, opens on Space, F4 or Alt+Down and starts on the present choice", () => {
    render(<Harness start="d2" />);
    expect(field().value).toBe("Anil Kumar");
    for (const key of [{ key: " " }, { key: "F4" }, { key: "ArrowDown", altKey: true }]) {
      fireEvent.keyDown(field(), key);
      expect(rows()).toEqual(["empty", "Rao", "Anil Kumar"]);
      expect(activeRow()).toBe("Anil Kumar");
      fireEvent.keyDown(field(), { key: "Escape" });
      expect(rows()).toEqual([]);
    }
    cleanup();
    render(<Harness />);
    expect(field().value).toBe("No doctor");
  });

  it("filters by label or detail, ignoring case, the empty choice kept first and the first match taken by Enter", () => {
    render(<Harness />);
    fireEvent.change(field(), { target: { value: "tcmc" } });
    expect(rows()).toEqual(["empty", "Anil Kumar"]);
    expect(activeRow()).toBe("Anil Kumar");
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(screen.getByTestId("value").textContent).toBe("d2");
    fireEvent.change(field(), { target: { value: "zzz" } });
    expect(screen.getByText("No match for “zzz”")).toBeTruthy();
  });

  it("offers to add a name no option carries, ignoring case, and chooses what the add answers", async () => {
    const onAdd = vi.fn(async (name: string) => ({ id: "d3", name, reg: "" }));
    render(<Harness onAdd={onAdd} />);
    fireEvent.change(field(), { target: { value: "rAO" } });
    expect(rows()).toEqual(["empty", "Rao"]);
    fireEvent.change(field(), { target: { value: "  Priya   Menon " } });
    expect(rows()).toEqual(["empty", "add"]);
    expect(screen.getByText("Add doctor “Priya Menon”")).toBeTruthy();
    await act(async () => fireEvent.keyDown(field(), { key: "Enter" }));
    expect(onAdd).toHaveBeenCalledWith("Priya Menon");
    expect(screen.getByTestId("value").textContent).toBe("d3");
  });
});
