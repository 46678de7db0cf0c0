import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_APPEARANCE,
  LAST_APPEARANCE_KEY,
  applyAppearance,
  loadAppearance,
  saveAppearance,
  upgradeAppearance,
  useAppearance,
} from "./appearance";

beforeEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("upgrading a stored appearance", () => {
  it.each([
    ["lagoon at v2 gives way", { accent: "lagoon", v: 2 }, "pharma"],
    ["lagoon without v gives way", { accent: "lagoon" }, "pharma"],
    ["lagoon at v3 stays", { accent: "lagoon", v: 3 }, "lagoon"],
    ["gold without v gives way", { accent: "gold" }, "pharma"],
    ["gold at v3 stays", { accent: "gold", v: 3 }, "gold"],
    ["gold at v2 stays", { accent: "gold", v: 2 }, "gold"],
    ["other accents stay", { accent: "rose" }, "rose"],
  ])("%s", (_name, stored, accent) => {
    expect(upgradeAppearance(stored).accent).toBe(accent);
  });
  it("fills missing members from the default and drops the version", () => {
    expect(upgradeAppearance({ mode: "dark", v: 3 })).toEqual({ ...DEFAULT_APPEARANCE, mode: "dark" });
    expect(upgradeAppearance("nonsense")).toEqual(DEFAULT_APPEARANCE);
  });
});

describe("loading and saving", () => {
  it("falls back from the user's key to the last one, then the default", () => {
    expect(loadAppearance("u1")).toEqual(DEFAULT_APPEARANCE);
    saveAppearance("u2", { ...DEFAULT_APPEARANCE, size: "xl" });
    expect(loadAppearance("u1").size).toBe("xl");
    expect(loadAppearance(null).size).toBe("xl");
    saveAppearance("u1", { ...DEFAULT_APPEARANCE, size: "sm" });
    saveAppearance("u2", { ...DEFAULT_APPEARANCE, size: "lg" });
    expect(loadAppearance("u1").size).toBe("sm");
  });
  it("stores version 3 under both keys", () => {
    saveAppearance("u1", { ...DEFAULT_APPEARANCE });
    expect(JSON.parse(localStorage.getItem("tq.appearance.u1")!)).toEqual({ ...DEFAULT_APPEARANCE, v: 3 });
    expect(localStorage.getItem(LAST_APPEARANCE_KEY)).toBe(localStorage.getItem("tq.appearance.u1"));
  });
  it("treats unreadable JSON and failing storage as the default", () => {
    localStorage.setItem(LAST_APPEARANCE_KEY, "{not json");
    expect(loadAppearance(null)).toEqual(DEFAULT_APPEARANCE);
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(loadAppearance("u1")).toEqual(DEFAULT_APPEARANCE);
    expect(() => saveAppearance("u1", { ...DEFAULT_APPEARANCE })).not.toThrow();
  });
});

describe("applying", () => {
  it("sets the page attributes; gold removes the accent", () => {
    applyAppearance({ mode: "dark", accent: "rose", size: "xl", font: "readable", reduceMotion: true });
    expect({ ...document.body.dataset }).toEqual({ mode: "dark", accent: "rose", font: "readable", motion: "reduce" });
    expect(document.documentElement.dataset.size).toBe("xl");
    applyAppearance({ ...DEFAULT_APPEARANCE, accent: "gold" });
    expect(document.body.dataset.accent).toBeUndefined();
    expect(document.body.dataset.mode).toBe("light");
  });

  it("follows the computer in system mode, also when it changes", () => {
    let dark = false;
    const listeners: (() => void)[] = [];
    vi.spyOn(window, "matchMedia").mockImplementation(
      () =>
        ({
          get matches() {
            return dark;
          },
          addEventListener: (_: string, l: () => void) => listeners.push(l),
          removeEventListener: () => {},
        }) as unknown as MediaQueryList,
    );
    saveAppearance("u1", { ...DEFAULT_APPEARANCE, mode: "system" });
    renderHook(() => useAppearance("u1"));
    expect(document.body.dataset.mode).toBe("light");
    dark = true;
    act(() => listeners.forEach((l) => l()));
    expect(document.body.dataset.mode).toBe("dark");
  });

  it("update saves and applies at once; reset stores the default", () => {
    const { result } = renderHook(() => useAppearance("u7"));
    act(() => result.current.update({ accent: "berry" }));
    expect(document.body.dataset.accent).toBe("berry");
    expect(JSON.parse(localStorage.getItem("tq.appearance.u7")!).accent).toBe("berry");
    act(() => result.current.reset());
    expect(JSON.parse(localStorage.getItem(LAST_APPEARANCE_KEY)!)).toEqual({ ...DEFAULT_APPEARANCE, v: 3 });
  });
});
