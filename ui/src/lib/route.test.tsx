import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installRouteGuard, parseRoute, useUnsavedGuard } from "./route";

installRouteGuard();
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("parseRoute", () => {
  it.each([
    ["", []],
    ["#/", []],
    ["#/bill/abc/return", ["bill", "abc", "return"]],
    ["#bills", ["bills"]],
    ["#/supplier//", ["supplier"]],
  ])("%s", (hash, pieces) => expect(parseRoute(hash)).toEqual(pieces));
});

describe("unsaved-changes guard", () => {
  function Form({ dirty }: { dirty: boolean }) {
    useUnsavedGuard(dirty, "Leave without saving?");
    return null;
  }
  const change = (hash: string) => {
    const before = window.location.hash;
    window.history.pushState(null, "", hash);
    window.dispatchEvent(new HashChangeEvent("hashchange", { oldURL: before, newURL: window.location.href }));
  };

  it("keeps the address when the answer is no, and lets it change on yes", () => {
    change("#/counter");
    const { rerender } = render(<Form dirty />);
    const seen = vi.fn();
    window.addEventListener("hashchange", seen);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    change("#/bills");
    expect(confirm).toHaveBeenCalledWith("Leave without saving?");
    expect(window.location.hash).toBe("#/counter");
    expect(seen).not.toHaveBeenCalled();
    confirm.mockReturnValue(true);
    change("#/bills");
    expect(window.location.hash).toBe("#/bills");
    expect(seen).toHaveBeenCalledTimes(1);
    rerender(<Form dirty={false} />);
    confirm.mockClear();
    change("#/home");
    expect(confirm).not.toHaveBeenCalled();
    window.removeEventListener("hashchange", seen);
  });

  it("blocks unloading the page only while dirty", () => {
    const { rerender } = render(<Form dirty />);
    const ev = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(ev);
    expect(ev.defaultPrevented).toBe(true);
    rerender(<Form dirty={false} />);
    const ev2 = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(ev2);
    expect(ev2.defaultPrevented).toBe(false);
  });
});
