import { fireEvent, render } from "@testing-library/react";
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { enterMovesNext, focusIfLost, focusPageSearch, focusWhenReady, globalKeyAction, rowKeys, rowProps, useListNav, type KeyInfo } from "./keys";

const k = (key: string, o: Partial<KeyInfo> = {}): KeyInfo => ({
  key,
  ctrlKey: false,
  metaKey: false,
  typing: false,
  inSearch: false,
  ...o,
});

describe("global keys", () => {
  it.each<[string, KeyInfo, number, unknown]>([
    ["Ctrl+L locks", k("l", { ctrlKey: true }), 5, { kind: "lock" }],
    ["Cmd+L locks even while typing", k("L", { metaKey: true, typing: true }), 5, { kind: "lock" }],
    ["Ctrl+3 goes to entry 3", k("3", { ctrlKey: true }), 5, { kind: "nav", index: 2 }],
    ["Cmd+5 with five entries", k("5", { metaKey: true }), 5, { kind: "nav", index: 4 }],
    ["Ctrl+7 with five entries does nothing", k("7", { ctrlKey: true }), 5, null],
    ["Ctrl+0 is not a sidebar key", k("0", { ctrlKey: true }), 9, null],
    ["plain digit is typing", k("3"), 5, null],
    ["/ outside a field searches", k("/"), 5, { kind: "search" }],
    ["/ inside a field types", k("/", { typing: true }), 5, null],
    ["Ctrl+K inside a field still searches", k("k", { ctrlKey: true, typing: true }), 5, { kind: "search" }],
    ["Cmd+K searches", k("k", { metaKey: true }), 5, { kind: "search" }],
    ["? opens the help", k("?"), 5, { kind: "help" }],
    ["? inside a field types", k("?", { typing: true }), 5, null],
    ["Escape in a search box leaves it", k("Escape", { typing: true, inSearch: true }), 5, { kind: "leave-search" }],
    ["Escape in another field is left alone", k("Escape", { typing: true }), 5, null],
    ["Escape outside fields is left alone", k("Escape"), 5, null],
    ["k alone is nothing", k("k"), 5, null],
    ["under a dialog, Ctrl+L still locks", k("l", { ctrlKey: true, covered: true }), 5, { kind: "lock" }],
    ["under a dialog, Ctrl+3 stays", k("3", { ctrlKey: true, covered: true }), 5, null],
    ["under a dialog, / and ? stay", k("?", { covered: true }), 5, null],
    ["under a dialog, Ctrl+K stays", k("k", { ctrlKey: true, covered: true }), 5, null],
  ])("%s", (_n, info, count, out) => {
    expect(globalKeyAction(info, count)).toEqual(out);
  });
});

describe("focusPageSearch", () => {
  it("focuses and selects the page's search box, or reports none", () => {
    document.body.innerHTML = "<main><input id='q' data-search value='abc'></main>";
    expect(focusPageSearch()).toBe(true);
    const q = document.getElementById("q") as HTMLInputElement;
    expect(document.activeElement).toBe(q);
    expect([q.selectionStart, q.selectionEnd]).toEqual([0, 3]);
    document.body.innerHTML = "<main><p>nothing</p></main>";
    expect(focusPageSearch()).toBe(false);
  });
});

describe("table rows", () => {
  function Table({ onOpen }: { onOpen: (i: number) => void }) {
    return (
      <div onKeyDown={rowKeys} data-testid="t">
        {[0, 1, 2].map((i) => (
          <div key={i} {...rowProps(() => onOpen(i))} data-testid={`r${i}`} />
        ))}
      </div>
    );
  }
  it("moves with arrows, j/k, Home/End, stopping at the ends, and opens with Enter", () => {
    const open = vi.fn();
    const { getByTestId } = render(<Table onOpen={open} />);
    const t = getByTestId("t");
    fireEvent.keyDown(t, { key: "j" });
    expect(document.activeElement).toBe(getByTestId("r0"));
    fireEvent.keyDown(getByTestId("r0"), { key: "ArrowDown" });
    fireEvent.keyDown(getByTestId("r1"), { key: "ArrowDown" });
    fireEvent.keyDown(getByTestId("r2"), { key: "ArrowDown" });
    expect(document.activeElement).toBe(getByTestId("r2"));
    fireEvent.keyDown(getByTestId("r2"), { key: "Home" });
    expect(document.activeElement).toBe(getByTestId("r0"));
    fireEvent.keyDown(getByTestId("r0"), { key: "k" });
    expect(document.activeElement).toBe(getByTestId("r0"));
    fireEvent.keyDown(getByTestId("r0"), { key: "End" });
    fireEvent.keyDown(getByTestId("r2"), { key: "Enter" });
    expect(open).toHaveBeenCalledWith(2);
  });
});

describe("Enter moves to the next form field", () => {
  it("moves from a middle field, keeps Enter on the last and on buttons", () => {
    const submit = vi.fn((e: React.FormEvent) => e.preventDefault());
    const { getByTestId } = render(
      <form onKeyDown={enterMovesNext} onSubmit={submit}>
        <input data-nav data-testid="a" defaultValue="x" />
        <input data-nav data-testid="b" disabled />
        <input data-nav data-testid="c" />
        <button data-nav data-testid="btn" type="button" />
      </form>,
    );
    getByTestId("a").focus();
    const ev = fireEvent.keyDown(getByTestId("a"), { key: "Enter" });
    expect(ev).toBe(false); // default prevented
    expect(document.activeElement).toBe(getByTestId("c"));
    fireEvent.keyDown(getByTestId("c"), { key: "ArrowUp" });
    expect(document.activeElement).toBe(getByTestId("a"));
    expect(fireEvent.keyDown(getByTestId("btn"), { key: "Enter" })).toBe(true);
    expect(fireEvent.keyDown(getByTestId("a"), { key: "Enter", ctrlKey: true })).toBe(true);
  });
});

describe("result list navigation", () => {
  const key = (h: { current: ReturnType<typeof useListNav> }, k: string, o: object = {}) =>
    act(() => h.current.onKeyDown({ key: k, preventDefault: () => {}, shiftKey: false, altKey: false, ...o } as never));
  it("wraps with arrows and clamps with page keys", () => {
    const pick = vi.fn();
    const { result } = renderHook(() => useListNav(["a", "b", "c"], pick));
    key(result, "ArrowUp");
    expect(result.current.active).toBe(2);
    key(result, "ArrowDown");
    expect(result.current.active).toBe(0);
    key(result, "PageDown");
    expect(result.current.active).toBe(2);
    key(result, "PageUp");
    expect(result.current.active).toBe(0);
    key(result, "End", { altKey: true });
    expect(result.current.active).toBe(2);
    key(result, "Enter");
    expect(pick).toHaveBeenCalledWith("c", 2);
  });
  it("does nothing on an empty list and resets when the items change", () => {
    const pick = vi.fn();
    const { result, rerender } = renderHook(({ items }) => useListNav(items, pick), { initialProps: { items: ["a", "b"] } });
    key(result, "ArrowDown");
    expect(result.current.active).toBe(1);
    rerender({ items: [] as string[] });
    expect(result.current.active).toBe(0);
    key(result, "ArrowDown");
    key(result, "Enter");
    expect(result.current.active).toBe(0);
    expect(pick).not.toHaveBeenCalled();
  });
});

describe("focusWhenReady", () => {
  it("waits for a closing dialog to go before it focuses the page behind", async () => {
    document.body.innerHTML = `<input id="search"><div role="dialog" aria-modal="true"><button id="ok">Save</button></div>`;
    const ok = document.getElementById("ok") as HTMLButtonElement;
    ok.focus();
    focusWhenReady(document.getElementById("search"));
    await new Promise((r) => setTimeout(r, 80));
    expect(document.activeElement?.id).toBe("ok");
    document.querySelector('[role="dialog"]')!.remove();
    await vi.waitFor(() => expect(document.activeElement?.id).toBe("search"));
  });
});

describe("focusIfLost", () => {
  const page = `<button id="print">Print</button><div role="dialog" aria-modal="true"><input id="reason"></div>`;

  it("decides once the dialog has gone, not while it still holds the focus", async () => {
    document.body.innerHTML = page;
    (document.getElementById("reason") as HTMLInputElement).focus();
    focusIfLost(() => document.getElementById("print"));
    await new Promise((r) => setTimeout(r, 80));
    // The dialog goes and its opener went with it: the focus falls to the page's body.
    document.querySelector('[role="dialog"]')!.remove();
    await vi.waitFor(() => expect(document.activeElement?.id).toBe("print"));
  });

  it("leaves the focus where the closing dialog handed it", async () => {
    document.body.innerHTML = `<button id="opener">Cancel bill</button>${page}`;
    focusIfLost(() => document.getElementById("print"));
    document.querySelector('[role="dialog"]')!.remove();
    (document.getElementById("opener") as HTMLButtonElement).focus();
    await new Promise((r) => setTimeout(r, 80));
    expect(document.activeElement?.id).toBe("opener");
  });
});
