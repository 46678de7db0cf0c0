import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { testSession } from "../../test/session";
import { sampleSettings } from "../../test/settings";
import { ToastProvider } from "../../lib/kit/toast";
import { type Permission, PERMISSIONS, SessionProvider } from "../session";
import { BILLING_MISSING_KEY, SETTINGS_KEY, type ShopSettings } from "./calls";
import ShopSettingsPage from "./ShopSettingsPage";

const core = fakeCore.commands;
const called = fakeCore.called;

let client: QueryClient;
function mount(permissions: readonly Permission[] = PERMISSIONS) {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, permissions)} onSignOut={() => {}}>
        <QueryClientProvider client={client}>
          <ShopSettingsPage />
        </QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });
const bar = () => byId("settings-unsaved");
const saveKey = () => fireEvent.keyDown(window, { key: "s", ctrlKey: true });
// The cache tells its observers after a tick of its own.
const reread = () =>
  act(async () => {
    await client.refetchQueries({ queryKey: SETTINGS_KEY });
    await new Promise((r) => setTimeout(r, 0));
  });
const toasts = () => Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent);

let stored: ShopSettings;
beforeEach(() => {
  stored = sampleSettings();
  core.get_settings = () => stored;
  core.save_settings = ({ settings }) => {
    stored = { ...stored, ...settings, gstin: (settings.gstin ?? stored.gstin).trim().toUpperCase() };
    return stored;
  };
});
afterEach(cleanup);

describe("shop settings", () => {
  it("saves the whole working copy with Ctrl+S, takes the answer and refreshes the missing details", async () => {
    mount();
    await screen.findByDisplayValue("Sree Medicals");
    saveKey();
    expect(called("save_settings")).toHaveLength(0);

    type("settings-invoice-prefix", "ph");
    expect(byId("settings-invoice-prefix").value).toBe("PH");
    type("settings-gstin", "32abcde1234f1z5 ");
    expect(bar().textContent).toMatch(/^You have unsaved changes/);
    const missing = client.getQueryCache().build(client, { queryKey: BILLING_MISSING_KEY, queryFn: () => [] });
    saveKey();
    await waitFor(() => expect(toasts().join()).toContain("Shop settings saved"));
    expect(called("save_settings")[0]!.settings).toEqual({ ...sampleSettings(), invoice_prefix: "PH", gstin: "32ABCDE1234F1Z5 " });
    expect(byId("settings-gstin").value).toBe("32ABCDE1234F1Z5");
    expect(bar()).toBeNull();
    expect(client.getQueryData(SETTINGS_KEY)).toEqual(stored);
    expect(missing.state.isInvalidated).toBe(true);
  });

  it("shows a refusal at the field it is about and keeps what was typed", async () => {
    core.save_settings = () => {
      throw new Refusal("validation", "UPI ID looks wrong — it should look like shopname@okaxis");
    };
    mount();
    await screen.findByDisplayValue("Sree Medicals");
    type("settings-upi-vpa", "sree medicals");
    fireEvent.click(byId("settings-save"));
    const error = await screen.findByText(/UPI ID looks wrong/);
    expect(error.closest("[data-setting-row]")!.contains(byId("settings-upi-vpa"))).toBe(true);
    expect(byId("settings-error")).toBeNull();
    expect(byId("settings-upi-vpa").value).toBe("sree medicals");
    type("settings-upi-vpa", "sree@okaxis");
    expect(screen.queryByText(/UPI ID looks wrong/)).toBeNull();

    core.save_settings = () => {
      throw new Refusal("validation", "Auto-lock must be between 1 and 60 minutes");
    };
    fireEvent.click(byId("settings-save"));
    expect((await screen.findByRole("alert")).id).toBe("settings-error");
  });

  it("keeps a hidden GSTIN, counts a change undone as no change, and stores 0 for letters in a size", async () => {
    mount();
    await screen.findByDisplayValue("32ABCDE1234F1Z5");
    fireEvent.click(screen.getByText("Not registered"));
    expect(byId("settings-gstin")).toBeNull();
    fireEvent.click(screen.getByText("Regular GST"));
    expect(byId("settings-gstin").value).toBe("32ABCDE1234F1Z5");
    expect(bar()).toBeNull();

    type("settings-label-width-mm", "abc");
    expect(byId("settings-label-width-mm").value).toBe("0");
    type("settings-label-width-mm", "50");
    expect(bar()).toBeNull();

    expect(screen.getByLabelText("Labels across").id).toBe("settings-label-columns");
    fireEvent.click(screen.getByText("A4 sheet"));
    expect(screen.getByLabelText("Labels across").id).toBe("settings-label-sheet-columns");
    expect((screen.getByLabelText("Labels across") as HTMLInputElement).value).toBe("4");
  });

  it("keeps unsaved edits when the record is read again, and takes a new record otherwise", async () => {
    mount();
    await screen.findByDisplayValue("Sree Medicals");
    stored = sampleSettings({ phone: "0484 111111" });
    await reread();
    expect(byId("settings-phone").value).toBe("0484 111111");

    type("settings-email", "sree@example.in");
    stored = sampleSettings({ phone: "0484 222222" });
    await reread();
    expect(byId("settings-email").value).toBe("sree@example.in");
    expect(byId("settings-phone").value).toBe("0484 111111");
    fireEvent.click(byId("settings-discard"));
    expect(byId("settings-phone").value).toBe("0484 222222");
    expect(byId("settings-email").value).toBe("");
  });

  it("shows every value read-only to a user who may not change them", async () => {
    mount(PERMISSIONS.filter((p) => p !== "settings_manage"));
    await screen.findByText("Only an admin can change these.");
    expect(byId("settings-shop-name").disabled).toBe(true);
    fireEvent.click(screen.getByText("Composition"));
    fireEvent.click(byId("settings-round-off"));
    expect(byId("settings-round-off").getAttribute("aria-checked")).toBe("true");
    expect(bar()).toBeNull();
    expect(byId("settings-test-label").disabled).toBe(false);
  });
});
