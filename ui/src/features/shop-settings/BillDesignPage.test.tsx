import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { renderScreen } from "../../test/screen";
import { sampleSettings } from "../../test/settings";
import type { Permission } from "../session";
import { cappedNumber, logoProblem, paperWidthMm, previewZoom } from "./billDesign";
import BillDesignPage from "./BillDesignPage";
import type { ShopSettings } from "./calls";

const core = fakeCore.commands;
const byId = (id: string) => document.getElementById(id) as HTMLInputElement | null;
const shown = (...ids: string[]) => ids.filter((id) => byId(id) !== null);
const toasts = () => Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent);

let stored: ShopSettings;
beforeEach(() => {
  stored = sampleSettings({ bill_paper: "a4", bill_orientation: "portrait", logo_data_url: "data:image/png;base64,AA==", bill_hide_header: false, bill_hide_footer: false, dot_matrix_hide_header: false });
  core.get_settings = () => stored;
  core.save_settings = ({ settings }) => (stored = { ...stored, ...settings });
});
afterEach(cleanup);

const mount = async (permissions?: readonly Permission[]) => {
  renderScreen(<BillDesignPage />, permissions);
  await screen.findByText("A sample bill with your settings. Print one to check it on real paper.");
};

describe("bill design rules", () => {
  it.each([
    [{ bill_paper: "thermal_58" }, 58],
    [{ bill_paper: "a4", bill_orientation: "landscape" }, 297],
    [{ bill_paper: "a6" }, 105],
    [{ bill_paper: "custom", bill_custom_width_mm: 100 }, 100],
    [{ bill_paper: "dot_matrix_full" }, 210],
    [{ bill_paper: "a5", bill_orientation: "landscape" }, 210],
  ])("%j is %s mm wide", (s, mm) => expect(paperWidthMm(s)).toBe(mm));

  it("keeps digits only and caps them, fits the page to its box, and checks the logo", () => {
    expect([cappedNumber("1200", 500), cappedNumber("9a5", 80), cappedNumber("", 80)]).toEqual([500, 80, 0]);
    expect(previewZoom(400, 210)).toBeCloseTo(398 / (210 * 3.7795));
    expect(previewZoom(800, 80)).toBe(1);
    expect(logoProblem({ type: "image/gif", size: 10 })).toBe("The logo must be a PNG or JPEG picture");
    expect(logoProblem({ type: "image/png", size: 204801 })).toBe("The logo must be under 200 KB — save it smaller and try again");
    expect(logoProblem({ type: "image/jpeg", size: 204800 })).toBeNull();
  });
});

describe("bill design screen", () => {
  it("shows the controls of the chosen paper, and the preview follows", async () => {
    await mount();
    const sheetOnly = ["bill-bill-orientation", "bill-bill-accent", "bill-bill-hide-footer", "bill-bill-terms", "bill-bill-name-scale"];
    expect(shown(...sheetOnly, "bill-bill-show-hsn", "bill-bill-show-gst-rate")).toHaveLength(7);
    expect(document.querySelector('#bill-preview [data-layout="thermal"]')).toBeNull();
    fireEvent.change(byId("bill-bill-paper")!, { target: { value: "thermal_80" } });
    expect(shown(...sheetOnly, "bill-bill-show-hsn", "bill-bill-show-gst-rate")).toEqual([]);
    expect(shown("bill-thermal-header-lines", "bill-thermal-show-logo", "bill-thermal-footer-text")).toHaveLength(3);
    expect(document.querySelector('#bill-preview [data-layout="thermal"]')).not.toBeNull();
    fireEvent.change(byId("bill-bill-paper")!, { target: { value: "dot_matrix_half" } });
    expect(shown("bill-dot-matrix-copies", "bill-dot-matrix-hide-header", "bill-dot-matrix-header-lines", "bill-bill-show-discount")).toHaveLength(3);
    expect(byId("bill-logo-pick")).toBeNull();
  });

  it("caps the number boxes, and saves the whole record with Ctrl+S", async () => {
    await mount();
    fireEvent.change(byId("bill-bill-paper")!, { target: { value: "custom" } });
    fireEvent.change(byId("bill-bill-custom-width-mm")!, { target: { value: "1200" } });
    expect(byId("bill-bill-custom-width-mm")!.value).toBe("500");
    fireEvent.click(byId("bill-bill-hide-header")!);
    fireEvent.change(byId("bill-bill-content-offset-mm")!, { target: { value: "95" } });
    expect(byId("bill-bill-content-offset-mm")!.value).toBe("80");
    expect(byId("bill-unsaved")).not.toBeNull();
    fireEvent.keyDown(window, { key: "s", ctrlKey: true });
    await waitFor(() => expect(toasts().join()).toContain("Bill design saved"));
    expect(fakeCore.called("save_settings")[0]!.settings).toEqual({
      ...sampleSettings({ bill_paper: "a4", bill_orientation: "portrait", logo_data_url: "data:image/png;base64,AA==", bill_hide_footer: false, dot_matrix_hide_header: false }),
      bill_paper: "custom", bill_custom_width_mm: 500, bill_hide_header: true, bill_content_offset_mm: 80,
    });
    expect(byId("bill-unsaved")).toBeNull();
  });

  it("shows a refused save and keeps the edits", async () => {
    core.save_settings = () => {
      throw new Refusal("validation", "Footer can be at most 200 characters");
    };
    await mount();
    fireEvent.click(byId("bill-bill-show-words")!);
    fireEvent.click(byId("bill-save")!);
    await screen.findByText("Footer can be at most 200 characters");
    expect(byId("bill-unsaved")).not.toBeNull();
  });

  it("refuses a logo that isn't a PNG or JPEG", async () => {
    await mount();
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    fireEvent.change(input, { target: { files: [new File(["x"], "logo.gif", { type: "image/gif" })] } });
    await screen.findByText("The logo must be a PNG or JPEG picture");
  });

  it("lets a user without settings_manage look but change nothing", async () => {
    await mount(["sales_write"]);
    expect(screen.getByText("Only an admin can change these.")).toBeTruthy();
    expect((byId("bill-bill-paper") as unknown as HTMLSelectElement).disabled).toBe(true);
    fireEvent.click(document.querySelector('[data-value="landscape"]')!);
    fireEvent.click(byId("bill-bill-show-words")!);
    expect(byId("bill-unsaved")).toBeNull();
  });
});
