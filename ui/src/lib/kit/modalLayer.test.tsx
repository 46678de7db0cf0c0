import { cleanup, fireEvent, render } from "@testing-library/react";
import { useRef, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { usePageKeys } from "../keys";
import { Dialog } from "./Dialog";
import { useModalLayer } from "./modalLayer";

afterEach(cleanup);

// What the web view hands the page for a real Shift+Tab (GTK's ISO_Left_Tab).
const realShiftTab = { key: "Unidentified", code: "Tab", shiftKey: true };
const press = (init: KeyboardEventInit) => fireEvent.keyDown(document.activeElement ?? document.body, init);
const name = (el: Element | null) => el?.getAttribute("aria-label") ?? el?.textContent ?? "";

function Page({ onKey, children }: { onKey: (e: KeyboardEvent) => void; children?: ReactNode }) {
  usePageKeys(onKey);
  return (
    <main>
      <input aria-label="page field" />
      {children}
    </main>
  );
}

// A layer drawn in the page itself (the drawer, the lock screen), not at the end of the body.
function Layer({ lock, onKey, children }: { lock?: boolean; onKey?: (e: KeyboardEvent) => void; children: ReactNode }) {
  const panel = useRef<HTMLDivElement>(null);
  useModalLayer(panel, true, { onKey });
  return (
    <div ref={panel} role="dialog" aria-modal="true" tabIndex={-1} data-screen={lock ? "locked" : undefined}>
      {children}
    </div>
  );
}

describe("a modal layer owns the keyboard", () => {
  const below = vi.fn();
  const layers: [string, ReactNode, string, string][] = [
    [
      "a dialog",
      <Dialog open title="Add a medicine" onClose={() => {}}>
        <input aria-label="Name" />
        <button>Save</button>
      </Dialog>,
      "Close",
      "Save",
    ],
    [
      "a dialog opened from a dialog",
      <>
        <Dialog open title="Held bills" onClose={() => {}} onKey={below}>
          <button>Recall</button>
        </Dialog>
        <Dialog open title="New medicine" onClose={() => {}}>
          <input aria-label="Name" />
          <button>Save medicine</button>
        </Dialog>
      </>,
      "Close",
      "Save medicine",
    ],
    [
      "a drawer",
      <Layer>
        <button aria-label="Close">x</button>
        <button>Add stock</button>
        <button>Stock history</button>
      </Layer>,
      "Close",
      "Stock history",
    ],
    [
      "the lock screen over an open dialog",
      <>
        <Layer lock>
          <input aria-label="Password" />
          <button>Unlock</button>
          <button>Sign in as someone else</button>
        </Layer>
        <Dialog open title="Payment" onClose={() => {}} onKey={below}>
          <button>Pay</button>
        </Dialog>
      </>,
      "Password",
      "Sign in as someone else",
    ],
  ];

  it.each(layers)("%s: a real Shift+Tab from the first stop reaches the last, Tab comes round, and no page key acts", (_case, layer, first, last) => {
    below.mockClear();
    const page = vi.fn();
    render(<Page onKey={page}>{layer}</Page>);
    const front = [...document.querySelectorAll<HTMLElement>("button, input")].filter((el) => name(el) === first).at(-1)!;
    front.focus();
    press(realShiftTab);
    expect(name(document.activeElement)).toBe(last);
    press({ key: "Tab", code: "Tab" });
    expect(name(document.activeElement)).toBe(first);
    for (const key of [{ key: "F9" }, { key: "s", ctrlKey: true }, { key: "Enter" }, { key: "3", ctrlKey: true }]) press(key);
    expect(page).not.toHaveBeenCalled();
    expect(below).not.toHaveBeenCalled();
  });

  // Every dialog of the program is the kit's Dialog; what else covers the whole window (the
  // medicine drawer, the lock screen) must be a modal layer too, or the rows above prove nothing.
  it("is what every dialog, drawer and overlay of the program is made of", () => {
    const sources = import.meta.glob<string>(["../../**/*.tsx", "!../../**/*.test.tsx"], { query: "?raw", import: "default", eager: true });
    const covering = Object.entries(sources).filter(([, text]) => /role="dialog"|aria-modal|fixed inset-0/.test(text));
    expect(covering.length).toBeGreaterThanOrEqual(3);
    for (const [file, text] of covering) expect(`${file}: ${/useModalLayer\(/.test(text)}`).toBe(`${file}: true`);
  });

  it("gives the page its keys back once nothing covers it", () => {
    const page = vi.fn();
    render(<Page onKey={page} />);
    press({ key: "F9" });
    expect(page).toHaveBeenCalledTimes(1);
  });
});
