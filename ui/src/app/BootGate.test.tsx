import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeCore, type Handlers, Refusal } from "../test/fakeCore";
import { ToastProvider } from "../lib/kit/toast";
import type { SessionInfo } from "../features/session";
import { testManifest } from "../test/backup";
import { testSession } from "../test/session";
import { sampleSettings } from "../test/settings";
import { BootGate } from "./BootGate";

const core = fakeCore.commands;
const calls = fakeCore.calls;
const called = fakeCore.called;

const session = testSession;

beforeEach(() => {
  localStorage.clear();
  window.location.hash = "";
  Object.assign(core, {
    boot_error: () => null,
    boot_status: () => ({ needs_setup: false, shop_name: "Sree Medicals", app_version: "0.1.3" }),
    get_settings: () => sampleSettings({ idle_minutes: 5 }),
    logout: () => null,
    lock: () => null,
  } satisfies Handlers);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const mount = () =>
  render(
    <ToastProvider>
      <BootGate />
    </ToastProvider>,
  );
const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });

describe("boot gate", () => {
  it("shows the start-up error, and Try again restarts the program", async () => {
    core.boot_error = () => ({ code: "internal", message: "database: file is not a database" });
    core.restart_app = () => null;
    mount();
    expect(await screen.findByText("Orvanta Crest could not open its data")).toBeTruthy();
    expect(byId("boot-error-message").textContent).toBe("database: file is not a database");
    expect(called("boot_status")).toHaveLength(0);
    fireEvent.click(byId("boot-error-retry"));
    await waitFor(() => expect(called("restart_app")).toHaveLength(1));
  });

  it("shows a failing boot_status as the start-up error", async () => {
    core.boot_status = () => {
      throw new Refusal("internal", "integrity check failed: x");
    };
    mount();
    expect(await screen.findByText("integrity check failed: x")).toBeTruthy();
  });
});

// Its first screen renders the whole setup form, which takes seconds on a busy machine.
describe("first-run setup", { timeout: 15_000 }, () => {
  async function fillSetup() {
    await screen.findByText("Set up your shop");
    type("setup-shop-name", "Sree Medicals");
    type("setup-address", "Aluva");
    type("setup-dl21b", "KL-EKM-123/21B");
    type("setup-pharmacist-name", "Ravi");
    type("setup-pharmacist-reg", "KSPC 1");
    type("setup-display-name", "Asha Menon");
    type("setup-password", "password1");
    type("setup-password2", "password1");
    type("setup-backup-password", "backup-secret");
    type("setup-backup-password2", "backup-secret");
  }

  it("sends all 13 keys, shows the recovery key once, then leads to sign-in", async () => {
    let users = 0;
    core.boot_status = () => ({ needs_setup: users === 0, shop_name: "Sree Medicals", app_version: "0.1.3" });
    core.setup = () => {
      users = 1;
      return { recovery_key: "ABCD-EFGH-IJKL-MNOP-QRST-UVWX" };
    };
    mount();
    await fillSetup();
    // A GSTIN typed under "Regular GST" is dropped when going back to "Not registered".
    fireEvent.click(document.querySelector('[data-value="regular"]')!);
    type("setup-gstin", "32abcde1234f1z5");
    fireEvent.click(document.querySelector('[data-value="unregistered"]')!);
    expect(byId("setup-gstin")).toBeNull();

    type("setup-password2", "password2");
    expect(screen.getAllByText("Passwords don't match")).toHaveLength(1);
    expect(byId("setup-submit").disabled).toBe(true);
    type("setup-password2", "password1");
    expect(byId("setup-submit").disabled).toBe(false);

    fireEvent.submit(byId("setup-submit").form!);
    await screen.findByText("Save your backup recovery key");
    expect(called("setup")).toEqual([
      {
        input: {
          shop_name: "Sree Medicals",
          display_name: "Asha Menon",
          username: "admin",
          password: "password1",
          backup_password: "backup-secret",
          address: "Aluva",
          phone: "",
          drug_licence_20b: "",
          drug_licence_21b: "KL-EKM-123/21B",
          pharmacist_name: "Ravi",
          pharmacist_reg_no: "KSPC 1",
          gst_mode: "unregistered",
          gstin: "",
        },
      },
    ]);
    expect(byId("recovery-key").textContent).toBe("ABCD-EFGH-IJKL-MNOP-QRST-UVWX");
    expect(byId("recovery-continue").disabled).toBe(true);
    fireEvent.click(byId("recovery-ack"));
    fireEvent.click(byId("recovery-continue"));
    await screen.findByText("Sign in with your own account — your work is recorded under your name.");
  });

  it("shows the core's refusal and keeps the form", async () => {
    core.boot_status = () => ({ needs_setup: true, shop_name: "", app_version: "0.1.3" });
    core.setup = () => {
      throw new Refusal("validation", "Use a different password for backups than for login");
    };
    mount();
    await fillSetup();
    fireEvent.submit(byId("setup-submit").form!);
    expect(await screen.findByText("Use a different password for backups than for login")).toBeTruthy();
    expect(byId("setup-shop-name").value).toBe("Sree Medicals");
    // The focus goes to the field the refusal is about.
    await waitFor(() => expect(document.activeElement).toBe(byId("setup-backup-password")));
  });

  it("restores a backup instead, once a file and a secret are given, then restarts", async () => {
    core.boot_status = () => ({ needs_setup: true, shop_name: "", app_version: "0.1.3" });
    core.restore_fresh = ({ secret }) => {
      if (secret !== "backup-pass-1") throw new Refusal("validation", "wrong backup password or recovery key");
      return testManifest();
    };
    core.restart_app = () => null;
    fakeCore.dialog = () => "/media/asha/STICK/Rivano-Backups/Rivano-20261202-200000.rvbak";
    mount();
    await screen.findByText("Set up your shop");
    type("setup-shop-name", "typed before");
    fireEvent.click(screen.getByText("Moving from another computer? Restore a backup instead"));
    await screen.findByText("Restore from backup");
    type("fresh-restore-secret", "backup-pass-1");
    expect(byId("fresh-restore-submit").disabled).toBe(true);
    fireEvent.click(byId("fresh-restore-choose"));
    await waitFor(() => expect(byId("fresh-restore-choose").textContent).toBe("Rivano-20261202-200000.rvbak"));
    expect(fakeCore.dialogs).toEqual([["open", { filters: [{ name: "Orvanta Crest backup", extensions: ["rvbak"] }] }]]);

    type("fresh-restore-secret", "wrong");
    fireEvent.click(byId("fresh-restore-submit"));
    expect((await screen.findByRole("alert")).textContent).toBe("wrong backup password or recovery key");
    type("fresh-restore-secret", "backup-pass-1");
    fireEvent.click(byId("fresh-restore-submit"));
    await screen.findByText("Backup is ready");
    fireEvent.click(byId("fresh-restore-restart"));
    await waitFor(() => expect(called("restart_app")).toHaveLength(1));
    expect(called("restore_fresh")[1]).toEqual({ path: "/media/asha/STICK/Rivano-Backups/Rivano-20261202-200000.rvbak", secret: "backup-pass-1" });
  });

  it("goes back from the restore to a new setup form", async () => {
    core.boot_status = () => ({ needs_setup: true, shop_name: "", app_version: "0.1.3" });
    mount();
    await screen.findByText("Set up your shop");
    type("setup-shop-name", "typed before");
    fireEvent.click(screen.getByText("Moving from another computer? Restore a backup instead"));
    fireEvent.click(await screen.findByText("Back to new setup"));
    expect((await screen.findByText("Set up your shop")) && byId("setup-shop-name").value).toBe("");
  });

  it("offers the restore after a start that could not open the data", async () => {
    core.boot_error = () => ({ code: "internal", message: "key store: the key is missing" });
    mount();
    fireEvent.click(await screen.findByText("Restore a backup instead"));
    expect(await screen.findByText("Restore from backup")).toBeTruthy();
    fireEvent.click(screen.getByText("Back to new setup"));
    expect(await screen.findByText("key store: the key is missing")).toBeTruthy();
  });
});

describe("sign-in, first password and the shell", () => {
  it("signs in with a tidied name and the password as typed, then forces the first password change", async () => {
    let pwChanged = false;
    core.login = ({ username, password }) => {
      if (password !== " secret ") throw new Refusal("unauthenticated", "Wrong username or password");
      return session({ username: username as string, must_change_pw: true, role: "cashier", display_name: "Biju K" }, [
        "customers_read",
        "customers_write",
        "sales_write",
        "day_close",
      ]);
    };
    core.change_password = () => {
      pwChanged = true;
      return null;
    };
    core.me = () =>
      session({ must_change_pw: !pwChanged, role: "cashier", display_name: "Biju K" }, ["customers_read", "customers_write", "sales_write", "day_close"]);
    mount();
    await screen.findByText("Sree Medicals");
    expect(document.activeElement).toBe(byId("login-username"));

    type("login-username", "Admin ");
    expect(byId("login-username").value).toBe("admin ");
    type("login-password", "wrong");
    fireEvent.submit(byId("login-submit").form!);
    expect(await screen.findByText("Wrong username or password")).toBeTruthy();
    expect(byId("login-password").value).toBe("");
    expect(byId("login-username").value).toBe("admin ");

    type("login-password", " secret ");
    fireEvent.submit(byId("login-submit").form!);
    await screen.findByText("Welcome, Biju K");
    expect(called("login").at(-1)).toEqual({ username: "admin", password: " secret " });
    expect(localStorage.getItem("tq.lastUser")).toBe("admin");

    type("fpw-old", " secret ");
    type("fpw-new", "newpass99");
    type("fpw-new2", "newpass98");
    expect(screen.getByText("Passwords don't match")).toBeTruthy();
    fireEvent.submit(byId("fpw-submit").form!);
    expect(called("change_password")).toHaveLength(0);
    type("fpw-new2", "newpass99");
    fireEvent.submit(byId("fpw-submit").form!);

    await waitFor(() => expect(document.querySelector('[data-screen="shell"]')).not.toBeNull());
    expect(called("change_password")).toEqual([{ token: "a".repeat(64), old: " secret ", new: "newpass99" }]);
    // The core refuses everything else until the password is changed.
    const names = calls.map(([c]) => c);
    const signedIn = names.lastIndexOf("login");
    expect(names.slice(signedIn + 1, signedIn + 3)).toEqual(["change_password", "me"]);
    const nav = Array.from(document.querySelectorAll("nav[aria-label=Main] a")).map((a) => a.textContent?.replace(/\d+$/, ""));
    expect(nav).toEqual(["Today", "Counter", "Bills", "Customers", "Boards", "Day close", "Inventory", "Settings"]);
    expect(byId("shell-user-roles").textContent).toBe("Cashier");
  });

  it("after a failed me, retries only me: the temporary password no longer works", async () => {
    let pwChanged = false;
    let meFails = true;
    core.login = () => session({ must_change_pw: true });
    core.change_password = ({ old }) => {
      if (pwChanged || old !== "temp1234") throw new Refusal("validation", "Current password is wrong");
      pwChanged = true;
      return null;
    };
    core.me = () => {
      if (meFails) throw new Refusal("internal", "database lock poisoned");
      return session({ must_change_pw: !pwChanged });
    };
    mount();
    await screen.findByText("Sree Medicals");
    type("login-username", "admin");
    type("login-password", "temp1234");
    fireEvent.submit(byId("login-submit").form!);
    await screen.findByText("Welcome, Asha Menon");
    type("fpw-old", "temp1234");
    type("fpw-new", "newpass99");
    type("fpw-new2", "newpass99");
    fireEvent.submit(byId("fpw-submit").form!);
    expect(await screen.findByText("database lock poisoned")).toBeTruthy();
    meFails = false;
    fireEvent.submit(byId("fpw-submit").form!);
    await waitFor(() => expect(document.querySelector('[data-screen="shell"]')).not.toBeNull());
    expect(called("change_password")).toHaveLength(1);
    expect(called("me")).toHaveLength(2);
  });

  it("focuses the password when a name is remembered", async () => {
    localStorage.setItem("tq.lastUser", "biju");
    mount();
    await screen.findByText("Sree Medicals");
    expect(byId("login-username").value).toBe("biju");
    expect(document.activeElement).toBe(byId("login-password"));
  });

  it("resets the admin password with a support code; a refused code clears the challenge", async () => {
    let challenges = 0;
    core.reset_challenge = () => `ABCD${++challenges}XYZ`;
    core.reset_admin = ({ code }) => {
      if (code !== "good code") throw new Refusal("validation", "Reset code is wrong — generate a new challenge and try again");
      return null;
    };
    mount();
    await screen.findByText("Sree Medicals");
    fireEvent.click(byId("login-forgot"));
    fireEvent.click(byId("login-reset-admin"));
    await screen.findByText("WhatsApp Vestrel support the challenge code below. They will send a reset code for this computer only.");
    expect(byId("reset-admin-username").value).toBe("admin");
    type("reset-admin-code", "bad code");
    type("reset-admin-password", "newpass99");
    expect(byId("reset-admin-submit").disabled).toBe(true);

    fireEvent.click(byId("reset-admin-challenge"));
    expect((await screen.findByText("ABCD1XYZ")).id).toBe("reset-admin-challenge-code");
    expect(byId("reset-admin-submit").disabled).toBe(false);
    fireEvent.submit(byId("reset-admin-submit").form!);
    expect((await screen.findByRole("alert")).textContent).toBe("Reset code is wrong — generate a new challenge and try again");
    expect(document.getElementById("reset-admin-challenge-code")).toBeNull();
    expect(byId("reset-admin-submit").disabled).toBe(true);

    fireEvent.click(byId("reset-admin-challenge"));
    await screen.findByText("ABCD2XYZ");
    type("reset-admin-code", "good code");
    fireEvent.submit(byId("reset-admin-submit").form!);
    expect(await screen.findByText("Admin password changed")).toBeTruthy();
    expect(document.getElementById("reset-admin-dialog")).toBeNull();
    expect(called("reset_admin")[1]).toEqual({ username: "admin", code: "good code", password: "newpass99" });
  });

  async function signIn(over: Partial<SessionInfo["user"]> = {}) {
    core.login = () => session(over);
    mount();
    await screen.findByText("Sree Medicals");
    type("login-username", "admin");
    type("login-password", "password1");
    fireEvent.submit(byId("login-submit").form!);
    await waitFor(() => expect(document.querySelector('[data-screen="shell"]')).not.toBeNull());
    // The shell sets its key listener in the same pass of effects that asks for the settings.
    await waitFor(() => expect(called("get_settings")).not.toHaveLength(0));
  }

  it("raises the lock overlay when a query answers locked, and unlock continues the session", async () => {
    core.get_settings = () => {
      throw new Refusal("locked", "Screen locked — enter your password");
    };
    core.unlock = ({ password }) => {
      if (password !== "password1") throw new Refusal("unauthenticated", "Wrong password");
      return session();
    };
    await signIn();
    await screen.findByText("Locked — Asha Menon");
    expect(called("lock")).toHaveLength(0);
    type("lock-password", "nope");
    fireEvent.submit(byId("lock-unlock").form!);
    expect(await screen.findByText("Wrong password")).toBeTruthy();
    expect(document.querySelector('[data-screen="locked"]')).not.toBeNull();
    // As at sign-in, the wrong password goes and the field is ready for the next try.
    expect(byId("lock-password").value).toBe("");
    await waitFor(() => expect(document.activeElement).toBe(byId("lock-password")));
    type("lock-password", "password1");
    fireEvent.submit(byId("lock-unlock").form!);
    await waitFor(() => expect(document.querySelector('[data-screen="locked"]')).toBeNull());
    expect(document.querySelector('[data-screen="shell"]')).not.toBeNull();
  });

  it("goes straight to sign-in when wrong passwords at the lock end the session", async () => {
    let wrong = 0;
    const lives = () => wrong < 5;
    core.unlock = () => {
      if (!lives()) throw new Refusal("unauthenticated", "Please sign in");
      wrong++;
      throw new Refusal("unauthenticated", lives() ? "Wrong password" : "Please sign in");
    };
    core.me = () => {
      throw lives() ? new Refusal("locked", "Screen locked — enter your password") : new Refusal("unauthenticated", "Please sign in");
    };
    await signIn();
    fireEvent.click(byId("shell-lock"));
    await screen.findByText("Locked — Asha Menon");
    for (let i = 1; i <= 4; i++) {
      type("lock-password", `nope${i}`);
      fireEvent.submit(byId("lock-unlock").form!);
      await waitFor(() => expect(called("unlock")).toHaveLength(i));
      expect(await screen.findByText("Wrong password")).toBeTruthy();
      expect(document.querySelector('[data-screen="locked"]')).not.toBeNull();
    }
    type("lock-password", "nope5");
    fireEvent.submit(byId("lock-unlock").form!);
    await waitFor(() => expect(document.querySelector('[data-screen="sign-in"]')).not.toBeNull());
    expect(screen.queryByText("Please sign in")).toBeNull();
    expect(called("logout")).toHaveLength(1);
    expect(called("boot_status")).toHaveLength(1);
  });

  it("returns to sign-in when a query answers unauthenticated", async () => {
    core.get_settings = () => {
      throw new Refusal("unauthenticated", "Please sign in");
    };
    await signIn();
    await waitFor(() => expect(document.querySelector('[data-screen="sign-in"]')).not.toBeNull());
    expect(called("logout")).toHaveLength(1);
    expect(called("boot_status")).toHaveLength(1);
  });

  it("locks with Ctrl+L, goes to sidebar pages with Ctrl+digit, and signs out", async () => {
    await signIn();
    fireEvent.keyDown(window, { key: "3", ctrlKey: true });
    expect(window.location.hash).toBe("#/bills");
    await waitFor(() => expect(document.querySelector("main")!.getAttribute("data-page")).toBe("bills"));
    expect(document.getElementById("nav-bills")!.getAttribute("aria-current")).toBe("page");
    fireEvent.keyDown(window, { key: "?" });
    expect(await screen.findByText("Keyboard shortcuts", { selector: "h2" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.keyDown(window, { key: "l", ctrlKey: true });
    await screen.findByText("Locked — Asha Menon");
    expect(called("lock")).toEqual([{ token: "a".repeat(64) }]);
    fireEvent.click(byId("lock-switch-user"));
    await waitFor(() => expect(document.querySelector('[data-screen="sign-in"]')).not.toBeNull());
  });

  it("locks after the idle minutes without input, even when lock fails", async () => {
    core.get_settings = () => sampleSettings({ idle_minutes: 1 });
    core.lock = () => {
      throw new Refusal("internal", "session lock poisoned");
    };
    await signIn();
    await waitFor(() => expect(called("get_settings")).toHaveLength(1));
    vi.useFakeTimers();
    act(() => {
      vi.advanceTimersByTime(50_000);
    });
    fireEvent.mouseMove(window);
    act(() => {
      vi.advanceTimersByTime(50_000);
    });
    expect(called("lock")).toHaveLength(0);
    await act(async () => {
      vi.advanceTimersByTime(11_000);
    });
    vi.useRealTimers();
    await screen.findByText("Locked — Asha Menon");
    expect(called("lock")).toHaveLength(1);
  });
});
