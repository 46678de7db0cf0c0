import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CorrectionDialog } from "./CorrectionDialog";
import { Dialog } from "./Dialog";
import { onChoice, Segmented, SelectInput, Tabs, TextInput } from "./fields";
import { ToastProvider, showToast, useToast } from "./toast";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("toasts", () => {
  function Raiser() {
    const toast = useToast();
    return (
      <>
        <button onClick={() => toast("saved", "ok")}>ok</button>
        <button onClick={() => toast("plain")}>plain</button>
      </>
    );
  }
  const cards = () => Array.from(document.querySelectorAll("[data-toast]"));

  it("takes ok and no tone as success, keeps at most five, newest first", () => {
    render(
      <ToastProvider>
        <Raiser />
      </ToastProvider>,
    );
    fireEvent.click(screen.getByText("ok"));
    fireEvent.click(screen.getByText("plain"));
    expect(cards().map((c) => c.getAttribute("data-toast"))).toEqual(["success", "success"]);
    expect(cards()[0]!.textContent).toContain("Done");
    for (let i = 0; i < 4; i++) act(() => showToast(`n${i}`, "error"));
    expect(cards()).toHaveLength(5);
    expect(cards()[0]!.textContent).toContain("n3");
    expect(cards()[0]!.textContent).toContain("Couldn't do that");
    expect(cards().some((c) => c.textContent?.includes("saved"))).toBe(false);
  });

  it("pauses while pointed at and then runs out with the time it had left", () => {
    vi.useFakeTimers();
    render(
      <ToastProvider>
        <Raiser />
      </ToastProvider>,
    );
    act(() => showToast("hello", "info"));
    act(() => vi.advanceTimersByTime(3000));
    const stack = screen.getByLabelText("Notifications");
    fireEvent.mouseEnter(stack);
    act(() => vi.advanceTimersByTime(60_000));
    expect(cards()).toHaveLength(1);
    fireEvent.mouseLeave(stack);
    act(() => vi.advanceTimersByTime(400));
    expect(cards()[0]!.className).not.toContain("tq-toast-leaving");
    act(() => vi.advanceTimersByTime(200));
    expect(cards()[0]!.className).toContain("tq-toast-leaving");
    act(() => vi.advanceTimersByTime(250));
    expect(cards()).toHaveLength(0);
  });

  it("leaves no timer behind when the page goes", () => {
    vi.useFakeTimers();
    const { unmount } = render(
      <ToastProvider>
        <Raiser />
      </ToastProvider>,
    );
    act(() => showToast("running", "info"));
    act(() => showToast("leaving", "info"));
    fireEvent.click(screen.getAllByLabelText("Dismiss")[0]!);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("dialog", () => {
  function Host({ onClose }: { onClose?: () => void }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button onClick={() => setOpen(true)}>open</button>
        <Dialog
          open={open}
          title="Edit"
          onClose={() => {
            onClose?.();
            setOpen(false);
          }}
        >
          <input data-testid="a" />
          <button data-testid="last">last</button>
        </Dialog>
      </>
    );
  }
  it("traps Tab, closes on Escape and gives the focus back", () => {
    render(<Host />);
    const opener = screen.getByText("open");
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement!.getAttribute("aria-label")).toBe("Close");
    const last = screen.getByTestId("last");
    last.focus();
    fireEvent.keyDown(window, { key: "Tab" });
    expect(document.activeElement!.getAttribute("aria-label")).toBe("Close");
    fireEvent.keyDown(window, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(last);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
  it("keeps Tab inside past a disabled and a hidden button, and brings a focus that left back in", () => {
    render(
      <>
        <button data-testid="page">page</button>
        <Dialog open title="Find" onClose={() => {}}>
          <input data-testid="field" data-autofocus="" />
          <button data-testid="ok">ok</button>
          <button disabled>busy</button>
          <button hidden>gone</button>
          <button tabIndex={-1}>not a stop</button>
        </Dialog>
      </>,
    );
    const field = screen.getByTestId("field");
    const ok = screen.getByTestId("ok");
    expect(document.activeElement).toBe(field);
    ok.focus();
    fireEvent.keyDown(ok, { key: "Tab" });
    expect(document.activeElement!.getAttribute("aria-label")).toBe("Close");
    fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(ok);
    // A focus put behind the dialog (a page's own key) returns to where it was inside.
    screen.getByTestId("page").focus();
    expect(document.activeElement).toBe(ok);
    // From nowhere, Tab enters at the first stop and Shift+Tab at the last.
    (document.activeElement as HTMLElement).blur();
    fireEvent.keyDown(document.body, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(ok);
  });
  it("closes only on a press that starts on the backdrop", () => {
    const onClose = vi.fn();
    render(<Host onClose={onClose} />);
    fireEvent.click(screen.getByText("open"));
    const panel = screen.getByRole("dialog");
    fireEvent.mouseDown(panel);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(panel.parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("segmented choice", () => {
  const opts = [
    { value: "a", label: "Apple" },
    { value: "b", label: "Banana" },
    { value: "c", label: "Cherry" },
  ] as const;
  function Host({ initial }: { initial: string | null }) {
    const [v, setV] = useState<string | null>(initial);
    return <Segmented id="fruit" value={v} onChange={setV} options={opts} label="Fruit" />;
  }
  const checked = () => document.querySelector('[aria-checked="true"]')?.getAttribute("data-value") ?? null;

  it("is entered at the first option when none is chosen, and Left there picks the last", () => {
    render(<Host initial={null} />);
    const entry = document.getElementById("fruit")!;
    expect(entry.getAttribute("data-value")).toBe("a");
    expect(entry.hasAttribute("data-nav")).toBe(true);
    fireEvent.keyDown(entry, { key: "ArrowLeft" });
    expect(checked()).toBe("c");
    expect(document.activeElement!.getAttribute("data-value")).toBe("c");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect(checked()).toBe("a");
    fireEvent.keyDown(document.activeElement!, { key: "B" });
    expect(checked()).toBe("b");
    expect(document.getElementById("fruit")!.getAttribute("data-value")).toBe("b");
  });

  it("passes a disabled option by, and a chosen one that is disabled leaves the tab stop to the first it can take", () => {
    const withOff = opts.map((o) => ({ ...o, disabled: o.value === "c" }));
    const { rerender } = render(<Segmented id="fruit" value="b" onChange={() => {}} options={withOff} label="Fruit" />);
    const seen: string[] = [];
    function Live() {
      const [v, setV] = useState<string>("b");
      return <Segmented id="fruit" value={v} onChange={(x) => (seen.push(x), setV(x))} options={withOff} label="Fruit" />;
    }
    rerender(<Live />);
    fireEvent.keyDown(document.getElementById("fruit")!, { key: "ArrowRight" });
    expect(seen).toEqual(["a"]);
    rerender(<Segmented id="fruit" value="c" onChange={() => {}} options={withOff} label="Fruit" />);
    expect(document.getElementById("fruit")!.getAttribute("data-value")).toBe("a");
    expect(document.querySelectorAll('[role="radio"][tabindex="0"]')).toHaveLength(1);
  });
});

describe("text input width", () => {
  it("is full width unless its classes give a width", () => {
    render(
      <>
        <TextInput data-testid="full" />
        <TextInput data-testid="w40" className="w-40" />
        <TextInput data-testid="flex" className="flex-1" />
      </>,
    );
    expect(screen.getByTestId("full").className).toContain("w-full");
    expect(screen.getByTestId("w40").className).not.toContain("w-full");
    expect(screen.getByTestId("flex").className).not.toContain("w-full");
  });
});

describe("typed select", () => {
  it("hands over a picked value among the choices, from a list of values or of options, and nothing else", () => {
    const picked = vi.fn();
    const modes = ["cash", "upi"] as const;
    const options = [{ value: "", label: "Any" }, { value: "h1", label: "H1" }] as const;
    render(
      <>
        <SelectInput data-testid="mode" defaultValue="cash" onChange={onChoice(modes, picked)}>
          <option value="cash">Cash</option>
          <option value="upi">UPI</option>
          <option value="card">Card</option>
        </SelectInput>
        <SelectInput data-testid="schedule" defaultValue="h1" onChange={onChoice(options, picked)}>
          <option value="">Any</option>
          <option value="h1">H1</option>
        </SelectInput>
      </>,
    );
    fireEvent.change(screen.getByTestId("mode"), { target: { value: "upi" } });
    fireEvent.change(screen.getByTestId("mode"), { target: { value: "card" } });
    fireEvent.change(screen.getByTestId("schedule"), { target: { value: "" } });
    expect(picked.mock.calls).toEqual([["upi"], [""]]);
  });
});

describe("number fields", () => {
  it("a filled-in number field selects what it holds on focus, so typing replaces it; a text field does not", () => {
    render(
      <>
        <TextInput data-testid="mrp" inputMode="decimal" defaultValue="35.00" />
        <TextInput data-testid="pack" type="number" defaultValue="10" />
        <TextInput data-testid="name" defaultValue="Dolo" />
      </>,
    );
    const select = vi.spyOn(HTMLInputElement.prototype, "select");
    const selected = (id: string) => {
      const field = screen.getByTestId(id);
      act(() => field.focus());
      return select.mock.contexts.includes(field as HTMLInputElement);
    };
    expect(selected("mrp")).toBe(true);
    expect(selected("pack")).toBe(true);
    expect(selected("name")).toBe(false);
    select.mockRestore();
  });
});

describe("tabs", () => {
  it("the tab an arrow chooses has the focus, also when the page draws itself anew for it", () => {
    const tabs = [
      { id: "rx", label: "Orders" },
      { id: "expiry", label: "Expiry" },
    ];
    // A tab of its own route: the whole page, tab bar and all, is drawn anew.
    function Page() {
      const [tab, setTab] = useState("rx");
      return <Tabs key={tab} tabs={tabs} value={tab} onChange={setTab} />;
    }
    render(<Page />);
    const tab = (id: string) => document.querySelector(`[data-tab="${id}"]`);
    act(() => (tab("rx") as HTMLElement).focus());
    fireEvent.keyDown(tab("rx")!, { key: "ArrowRight" });
    expect(tab("expiry")!.getAttribute("aria-selected")).toBe("true");
    expect(document.activeElement).toBe(tab("expiry"));
  });
});

describe("balance correction", () => {
  const words = { title: "Correct", idPrefix: "x-", intro: "", less: "Less", more: "More", reasons: "khataAdjust" as const };

  it("sends less as a negative amount with a chip's reason, and refuses an amount it cannot read", async () => {
    const save = vi.fn(async () => true);
    const onClose = vi.fn();
    render(<CorrectionDialog words={words} save={save} onClose={onClose} />);
    const amount = document.getElementById("x-correction-amount") as HTMLInputElement;
    fireEvent.click(screen.getByText("Rounded off"));
    fireEvent.change(amount, { target: { value: "4..5" } });
    fireEvent.submit(document.getElementById("x-correction-form")!);
    expect(await screen.findByText("Enter the amount, like 50 or 49.50")).toBeTruthy();
    expect(save).not.toHaveBeenCalled();
    fireEvent.change(amount, { target: { value: "49.50" } });
    await act(async () => void fireEvent.submit(document.getElementById("x-correction-form")!));
    expect(save).toHaveBeenCalledWith(-4950, "Rounded off");
    expect(onClose).toHaveBeenCalled();
  });
});
