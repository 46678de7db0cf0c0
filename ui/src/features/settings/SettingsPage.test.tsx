import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { testBackupStatus } from "../../test/backup";
import { testSession } from "../../test/session";
import { sampleSettings } from "../../test/settings";
import { ToastProvider } from "../../lib/kit/toast";
import { type Permission, PERMISSIONS, SessionProvider } from "../session";
import type { SupportCheck } from "./calls";
import SettingsPage from "./SettingsPage";

const core = fakeCore.commands;
const called = fakeCore.called;

function mount(id?: string, permissions: readonly Permission[] = PERMISSIONS) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, permissions)} onSignOut={() => {}}>
        <QueryClientProvider client={client}>
          <SettingsPage id={id} />
        </QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const tabs = () => Array.from(document.querySelectorAll("[role=tab]")).map((t) => t.textContent);
const toasts = () => Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent ?? "");
const facts = (over: Partial<SupportCheck> = {}): SupportCheck => ({
  app_version: "0.1.3", os: "linux", arch: "x86_64", schema_version: 13, integrity_ok: true, integrity_error: null,
  audit_chain_ok: true, ledger_problems: [], counts: [["users", 2]], last_backup_at: null, generated_at: 1, ...over,
});

beforeEach(() => {
  core.get_settings = () => ({ ...sampleSettings(), idle_minutes: 7, backup_hour: 20 });
  core.backup_status = () => testBackupStatus({ last_backup_at: Date.now() - 3_600_000, last_pendrive_at: Date.now() - 3_600_000 });
  core.support_check = () => facts();
});
afterEach(cleanup);

describe("the settings tabs", () => {
  it("shows a cashier only Appearance and My account, opening on Appearance", async () => {
    mount(undefined, ["customers_read", "sales_write"]);
    expect(tabs()).toEqual(["Appearance", "My account"]);
    expect(screen.getByText("Theme")).toBeTruthy();
  });

  it("saves the auto-lock time from General, offering an unusual one among the usual", async () => {
    core.save_settings = ({ settings }) => sampleSettings(settings);
    mount("general");
    await screen.findByText("7 min");
    fireEvent.click(screen.getByText("5 min"));
    fireEvent.keyDown(window, { key: "s", ctrlKey: true });
    await waitFor(() => expect(toasts().join()).toContain("Settings saved"));
    expect(called("save_settings")[0]!.settings).toMatchObject({ idle_minutes: 5, backup_hour: 20, shop_name: "Sree Medicals" });
  });
});

describe("software update", () => {
  it("opens a signed file, shows the version and installs from the staged path; a refusal is a toast", async () => {
    core.prepare_update = ({ path }) => {
      if (path === "/media/pen/bad.rvupd") throw new Refusal("validation", "update file is damaged (checksum mismatch)");
      return [{ version: "2.4.0", release_date: "2026-12-01", platform: "linux", installer_name: "app.pkg", sha256: "ab", notes: "Faster\ncounter" }, "/data/updates/app.pkg"];
    };
    core.run_installer = () => null;
    mount("update");
    fakeCore.dialog = () => "/media/pen/bad.rvupd";
    fireEvent.click(byId("update-open"));
    await waitFor(() => expect(toasts().join()).toContain("update file is damaged (checksum mismatch)"));
    expect(fakeCore.dialogs[0]).toEqual(["open", { filters: [{ name: "Orvanta Crest update", extensions: ["rvupd"] }] }]);

    fakeCore.dialog = () => "/media/pen/good.rvupd";
    fireEvent.click(byId("update-open"));
    expect(await screen.findByText("Install version 2.4.0")).toBeTruthy();
    expect(byId("update-notes").textContent).toBe("Faster\ncounter");
    fireEvent.click(byId("update-install"));
    await waitFor(() => expect(called("run_installer")).toEqual([{ token: "a".repeat(64), installer_path: "/data/updates/app.pkg" }]));
  });
});

describe("support", () => {
  it("reports a failed check in red and saves the support file with a warning", async () => {
    core.support_check = () => facts({ integrity_ok: false, integrity_error: "integrity check failed: page 4" });
    core.support_bundle = () => facts({ integrity_ok: false });
    mount("support");
    expect((await screen.findByText(/Something needs attention now/)).id).toBe("support-overall");
    expect(byId("support-facts").textContent).toContain("Linux · x86_64");
    fakeCore.dialog = () => "/home/asha/orvanta-support.rvsup.json";
    fireEvent.click(byId("support-save"));
    await waitFor(() => expect(byId("support-saved").textContent).toBe(" Saved as orvanta-support.rvsup.json"));
    expect(called("support_bundle")[0]).toMatchObject({ dest: "/home/asha/orvanta-support.rvsup.json" });
    expect(document.querySelector("[data-toast]")!.textContent).toContain("Support file saved — copy it to a pendrive");
  });
});

describe("my account", () => {
  it("changes the password only once the new one is long enough and confirmed, and shows a refusal in the form", async () => {
    let refuse = true;
    core.change_password = () => {
      if (refuse) throw new Refusal("validation", "Current password is wrong");
      return null;
    };
    core.signature_png = () => null;
    mount("account");
    fireEvent.change(byId("account-current"), { target: { value: "old-pass-1" } });
    fireEvent.change(byId("account-new"), { target: { value: "Ab1!" } });
    expect(byId("account-strength").textContent).toContain("Okay");
    fireEvent.change(byId("account-confirm"), { target: { value: "Ab1!" } });
    expect(byId("account-change").disabled).toBe(true);
    fireEvent.change(byId("account-new"), { target: { value: "Correct horse 42!" } });
    fireEvent.change(byId("account-confirm"), { target: { value: "Correct horse 4" } });
    expect(screen.getByText("Doesn't match")).toBeTruthy();
    fireEvent.change(byId("account-confirm"), { target: { value: "Correct horse 42!" } });
    fireEvent.click(byId("account-change"));
    expect(await screen.findByText("Current password is wrong")).toBeTruthy();
    expect(byId("account-new").value).toBe("Correct horse 42!");
    refuse = false;
    fireEvent.click(byId("account-change"));
    await waitFor(() => expect(byId("account-new").value).toBe(""));
    expect(called("change_password")[1]).toMatchObject({ old: "old-pass-1", new: "Correct horse 42!" });
  });
});
