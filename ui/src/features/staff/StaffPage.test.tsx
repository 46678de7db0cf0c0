import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { testSession, testUser } from "../../test/session";
import { ToastProvider } from "../../lib/kit/toast";
import { SessionProvider, type User } from "../session";
import StaffPage from "./StaffPage";

const core = fakeCore.commands;
const called = fakeCore.called;

const account = (id: string, display_name: string, role: User["role"], over: Partial<User> = {}): User =>
  testUser({ id, username: display_name.split(" ")[0]!.toLowerCase(), display_name, role, version: 3, is_owner: false, ...over });

const OWNER = account("u1", "Asha Menon", "admin", { is_owner: true });
const ADMIN = account("u2", "Ravi Nair", "admin");
const PHARMACIST = account("u3", "Anitha Raj", "pharmacist", { qualification: "D.Pharm", has_signature: true });
const STORE = account("u4", "Biju Thomas", "store", { extra_roles: ["cashier"] });
const GONE = account("u5", "Zoya Khan", "cashier", { active: false, must_change_pw: true });

let staff: User[];
beforeEach(() => {
  staff = [GONE, STORE, PHARMACIST, ADMIN, OWNER];
  core.list_users = () => staff;
  core.signature_png = ({ user_id }) => (user_id === "u3" ? "iVBORw0KGgo=" : null);
  core.save_user = () => "u9";
});
afterEach(cleanup);

/** Signed in as the owner, or as the admin Ravi who is not the owner. */
function mount(as: User = OWNER) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <ToastProvider>
      <SessionProvider initial={testSession(as)} onSignOut={() => {}}>
        <QueryClientProvider client={client}>
          <StaffPage />
        </QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
  return screen.findByRole("table");
}

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const names = () => Array.from(document.querySelectorAll("#staff-table tbody tr")).map((r) => r.getAttribute("data-user"));
const roleBox = (role: string) => document.querySelector(`[data-role="${role}"]`) as HTMLInputElement;
const ticked = () => Array.from(document.querySelectorAll<HTMLInputElement>("[data-role]")).filter((b) => b.checked).map((b) => b.dataset.role);
const toasts = () => Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent ?? "");
/** Enter in a field as the browser takes it: the field's own handlers first, then its form's default button. */
const pressEnter = (field: HTMLElement) => {
  if (!fireEvent.keyDown(field, { key: "Enter" })) return;
  const form = (field as HTMLInputElement).form;
  const submit = Array.from(form?.elements ?? []).find((el): el is HTMLButtonElement => (el as HTMLButtonElement).type === "submit");
  if (form && submit && !submit.disabled) form.requestSubmit();
};
const openRow = async (username: string) => {
  fireEvent.click(document.querySelector(`[data-user="${username}"]`)!);
  return screen.findByRole("dialog");
};

describe("the staff list", () => {
  it("puts the owner first and disabled accounts last, counts active holders per role and filters by card and search", async () => {
    await mount();
    expect(names()).toEqual(["asha", "anitha", "biju", "ravi", "zoya"]);
    const card = (role: string) => document.querySelector(`[data-role-card="${role}"]`)!;
    expect(card("store").textContent).toContain("1Store & purchase");
    expect(card("cashier").textContent).toContain("1Cashier");
    expect(card("admin").textContent).toContain("2Admins");
    expect(document.querySelector('[data-user="zoya"]')!.className).toContain("opacity-60");
    expect(screen.getByText("Owner:").textContent).toContain("Asha Menon");

    fireEvent.click(card("cashier"));
    expect(names()).toEqual(["biju", "zoya"]);
    fireEvent.change(byId("staff-search"), { target: { value: " ZOY" } });
    expect(names()).toEqual(["zoya"]);
    fireEvent.click(card("cashier"));
    fireEvent.change(byId("staff-search"), { target: { value: "nobody" } });
    expect(byId("staff-none").textContent).toBe("No staff match");
  });

  it("opens a row from the keyboard", async () => {
    await mount();
    const first = document.querySelector<HTMLElement>('[data-user="asha"]')!;
    first.focus();
    fireEvent.keyDown(first, { key: "ArrowDown" });
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect(within(await screen.findByRole("dialog")).getByText("Anitha Raj")).toBeTruthy();
  });
});

describe("adding staff", () => {
  it("starts as a cashier, needs a role, cleans the username and sends the new account", async () => {
    await mount();
    fireEvent.click(byId("staff-add"));
    await screen.findByRole("dialog");
    expect(document.activeElement!.id).toBe("staff-display-name");
    expect(ticked()).toEqual(["cashier"]);
    fireEvent.click(roleBox("cashier"));
    expect(ticked()).toEqual([]);
    expect(byId("staff-save").disabled).toBe(true);
    expect(byId("staff-no-role").textContent).toBe("Choose at least one role.");

    fireEvent.click(roleBox("pharmacist"));
    fireEvent.click(roleBox("cashier"));
    fireEvent.click(roleBox("admin"));
    expect(ticked()).toEqual(["admin"]);
    fireEvent.click(roleBox("cashier"));
    expect(ticked()).toEqual(["cashier"]);

    fireEvent.change(byId("staff-display-name"), { target: { value: "Deepa K" } });
    fireEvent.change(byId("staff-username"), { target: { value: "Deepa K-2.x_" } });
    expect(byId("staff-username").value).toBe("deepak2.x_");
    fireEvent.click(byId("staff-generate"));
    expect(byId("staff-password").type).toBe("text");
    const temp = byId("staff-password").value;
    expect(temp).toMatch(/^[a-z2-9]{4}-[a-z2-9]{4}$/);

    fireEvent.click(byId("staff-save"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(called("save_user")).toEqual([
      {
        token: "a".repeat(64),
        id: null,
        input: { username: "deepak2.x_", display_name: "Deepa K", roles: ["cashier"], active: true, qualification: "", registration_no: "", password: temp },
      },
    ]);
    expect(toasts().join()).toContain("Deepa K added — they set their own password at first sign-in");
    await waitFor(() => expect(called("list_users")).toHaveLength(2));
  });

  it("shows a refusal in the dialog and keeps it open", async () => {
    core.save_user = () => {
      throw new Refusal("conflict", "That username is taken");
    };
    await mount();
    fireEvent.click(byId("staff-add"));
    await screen.findByRole("dialog");
    fireEvent.click(byId("staff-save"));
    expect((await screen.findByText("That username is taken")).closest("#staff-error")).toBeTruthy();
    expect(screen.getByRole("dialog")).toBeTruthy();
    vi.restoreAllMocks();
  });
});

describe("Enter in the account dialog", () => {
  it("moves on field by field and saves from the last one, never with no role", async () => {
    await mount();
    fireEvent.click(byId("staff-add"));
    await screen.findByRole("dialog");
    fireEvent.change(byId("staff-display-name"), { target: { value: "Deepa K" } });
    pressEnter(byId("staff-display-name"));
    expect(document.activeElement!.id).toBe("staff-username");
    fireEvent.change(byId("staff-username"), { target: { value: "deepa" } });
    pressEnter(byId("staff-username"));
    pressEnter(byId("staff-qualification"));
    pressEnter(byId("staff-registration-no"));
    expect(document.activeElement!.id).toBe("staff-password");
    fireEvent.change(byId("staff-password"), { target: { value: "temp-pass" } });
    fireEvent.click(roleBox("cashier"));
    pressEnter(byId("staff-password"));
    await new Promise((r) => setTimeout(r, 20));
    expect(called("save_user")).toEqual([]);
    fireEvent.click(roleBox("cashier"));
    pressEnter(byId("staff-password"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(called("save_user")[0]).toMatchObject({ id: null, input: { username: "deepa", display_name: "Deepa K", roles: ["cashier"], password: "temp-pass" } });
  });

  it("saves an account from its last field, and sets a reset password without saving the account", async () => {
    core.admin_reset_password = () => null;
    await mount();
    await openRow("anitha");
    fireEvent.change(byId("staff-reset-password"), { target: { value: "temp-pass" } });
    pressEnter(byId("staff-reset-password"));
    await waitFor(() => expect(called("admin_reset_password")).toHaveLength(1));
    expect(called("save_user")).toEqual([]);
    expect(screen.getByRole("dialog")).toBeTruthy();

    fireEvent.change(byId("staff-registration-no"), { target: { value: "KL-4521" } });
    pressEnter(byId("staff-registration-no"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(called("save_user")[0]).toMatchObject({ id: ["u3", 3], input: { registration_no: "KL-4521", password: null } });
  });
});

describe("what each admin may do", () => {
  it("lets the owner change another admin: saved with its version, reset, removed", async () => {
    core.admin_reset_password = () => null;
    core.remove_user = () => null;
    await mount();
    await openRow("ravi");
    expect(byId("staff-username").disabled).toBe(true);
    expect(byId("staff-active")).toBeTruthy();
    fireEvent.click(byId("staff-active"));
    fireEvent.click(byId("staff-save"));
    await waitFor(() => expect(called("save_user")).toHaveLength(1));
    expect(called("save_user")[0]).toMatchObject({ id: ["u2", 3], input: { active: false, roles: ["admin"], password: null } });
    expect(toasts()).toContainEqual(expect.stringContaining("Saved"));

    await openRow("ravi");
    expect(byId("staff-reset-set").disabled).toBe(true);
    fireEvent.change(byId("staff-reset-password"), { target: { value: "temp-pass" } });
    fireEvent.click(byId("staff-reset-set"));
    await waitFor(() => expect(toasts().join()).toContain("Temporary password set — give it to Ravi Nair"));
    expect(called("admin_reset_password")[0]).toMatchObject({ user_id: "u2", temp: "temp-pass" });
    expect(byId("staff-reset-password").value).toBe("");

    fireEvent.click(byId("staff-remove"));
    fireEvent.click(byId("staff-remove-confirm"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(called("remove_user")[0]).toMatchObject({ user_id: "u2" });
    expect(toasts().join()).toContain("Ravi Nair removed from staff");
  });

  it("keeps an admin who is not the owner away from admins and from the owner's account", async () => {
    staff = [...staff, account("u6", "Kiran P", "admin")];
    await mount(ADMIN);
    expect(screen.getByText(/Only the owner can add, change or remove admins/)).toBeTruthy();
    fireEvent.click(byId("staff-add"));
    await screen.findByRole("dialog");
    expect(roleBox("admin").disabled).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });

    await openRow("kiran");
    expect(screen.getByText("Only the owner can change an admin")).toBeTruthy();
    expect(roleBox("pharmacist").disabled).toBe(true);
    expect(byId("staff-reset-password")).toBeNull();
    expect(byId("staff-remove")).toBeNull();
    fireEvent.click(byId("staff-active"));
    expect(byId("staff-active").getAttribute("aria-checked")).toBe("true");
    fireEvent.keyDown(window, { key: "Escape" });

    await openRow("asha");
    expect(byId("staff-owner-note").textContent).toBe("This is the shop owner. Only they can change this account.");
    for (const id of ["staff-display-name", "staff-username", "staff-qualification", "staff-registration-no"]) expect(byId(id).disabled).toBe(true);
    expect(byId("staff-save").disabled).toBe(false);
  });

  it("shows the owner's own account without the switch, the reset or the removal", async () => {
    await mount();
    await openRow("asha");
    expect(byId("staff-owner-note").textContent).toMatch(/^You own this shop/);
    expect(byId("staff-display-name").disabled).toBe(false);
    expect([byId("staff-active"), byId("staff-reset-password"), byId("staff-remove"), byId("staff-handover-open")]).toEqual([null, null, null, null]);
  });

  it("hands ownership over after the owner's own password", async () => {
    core.transfer_ownership = ({ password }) => {
      if (password !== "owner-pass-1") throw new Refusal("forbidden", "That password is not right");
      return null;
    };
    await mount();
    await openRow("ravi");
    fireEvent.click(byId("staff-handover-open"));
    await screen.findByText(/Ravi Nair will manage admins/);
    expect(byId("staff-handover-confirm").disabled).toBe(true);
    fireEvent.change(byId("staff-handover-password"), { target: { value: "owner-pass" } });
    fireEvent.keyDown(byId("staff-handover-password"), { key: "Enter" });
    expect(await screen.findByText("That password is not right")).toBeTruthy();
    fireEvent.change(byId("staff-handover-password"), { target: { value: "owner-pass-1" } });
    fireEvent.click(byId("staff-handover-confirm"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(called("transfer_ownership")[1]).toMatchObject({ to_user_id: "u2", password: "owner-pass-1" });
    expect(toasts().join()).toContain("Ravi Nair now owns the shop");
  });
});

describe("the signature panel", () => {
  it("shows the saved image, replaces it from a PNG file and removes it after a confirmation", async () => {
    core.set_signature_file = ({ path }) => {
      if (path === "/home/asha/big.png") throw new Refusal("validation", "The signature must be a PNG image under 300 KB");
      return null;
    };
    core.set_signature_b64 = () => null;
    await mount();
    await openRow("anitha");
    expect(((await screen.findByAltText("Saved signature")) as HTMLImageElement).src).toBe("data:image/png;base64,iVBORw0KGgo=");

    fakeCore.dialog = () => "/home/asha/big.png";
    fireEvent.click(screen.getByText("Replace with image"));
    await waitFor(() => expect(toasts().join()).toContain("The signature must be a PNG image under 300 KB"));
    expect(fakeCore.dialogs[0]).toEqual(["open", { filters: [{ name: "PNG image", extensions: ["png"] }] }]);
    expect(screen.getByAltText("Saved signature")).toBeTruthy();

    fakeCore.dialog = () => "/home/asha/sign.png";
    fireEvent.click(screen.getByText("Replace with image"));
    await waitFor(() => expect(toasts().join()).toContain("Signature saved"));
    expect(called("set_signature_file").at(-1)).toMatchObject({ user_id: "u3", path: "/home/asha/sign.png" });

    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(byId("signature-remove"));
    expect(called("set_signature_b64")).toHaveLength(0);
    fireEvent.click(byId("signature-remove"));
    await waitFor(() => expect(toasts().join()).toContain("Signature removed"));
    expect(confirm).toHaveBeenCalledWith("Remove this signature from reports?");
    expect(called("set_signature_b64")[0]).toMatchObject({ user_id: "u3", png_b64: null });
    confirm.mockRestore();
  });

  it("closes only the drawing with Escape, and saves nothing from a blank drawing", async () => {
    // jsdom draws nothing; the drawing itself is checked in the real window.
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    await mount();
    await openRow("biju");
    fireEvent.click(byId("signature-draw-open"));
    await screen.findByText("Draw your signature");
    expect(byId("signature-save").disabled).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByText("Draw your signature")).toBeNull();
    expect(screen.getByRole("dialog")).toBeTruthy();
    vi.restoreAllMocks();
  });
});
