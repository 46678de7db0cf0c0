// The shop the back-office suites start from: an owner, a supplier with a purchase bill and an
// order, and medicines, one with a long name; with `staff`, a member of every other role too.
import { randomUUID } from "node:crypto";
import { waitForPage } from "./driver.mjs";
import { SLOW_MS } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

export const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
export const staff = {
  pharmacist: { username: "anitha", password: "pharma-own-pass-3" },
  store: { username: "anil", password: "store-own-pass-5" },
  cashier: { username: "ravi", password: "cashier-own-pass-4" },
};
const today = () => new Date(Date.now() + 19_800_000).toISOString().slice(0, 10);

// Sets the shop up in the program `app` (program.mjs) and loads the page afresh.
export async function backOfficeShop(app, { withStaff = false } = {}) {
  const { driver, ok } = app;
  await app.setUpShop(owner, { gst_mode: "regular", gstin: "32ABCDE1234F1Z5" });
  const ids = {};
  ids.dolo = await ok("save_medicine", { id: null, input: medicineInput("Dolo 650 Tab") });
  ids.long = await ok("save_medicine", {
    id: null,
    input: medicineInput("Amoxycillin and Potassium Clavulanate Oral Suspension IP 228.5 mg Dry Syrup", { manufacturer: "Alkem Laboratories Limited", rack: "B12-TOP" }),
  });
  const supplier = await ok("save_supplier", {
    id: null, active: true, opening_due: null,
    input: { name: "Kerala Pharma Distributors Private Limited", contact_person: "", phone: "9847011122", email: "", address: "Kaloor, Kochi", gstin: "", state_code: "32", dl_no: "KL-EKM-77/20B", credit_days: 15, notes: "" },
  });
  ids.supplier = supplier.id;
  const bill = await ok("post_purchase", {
    input: {
      request_id: randomUUID(), supplier_id: ids.supplier, invoice_no: "KP-900", invoice_date: today(), invoice_total: null, note: "", paid: null, po_id: null,
      lines: [
        { medicine_id: ids.dolo, batch_no: "DL1", expiry: "08/28", mrp: 3400, qty: 2, free: 0, rate: 2200, discount_bp: 0, gst_bp: 1200 },
        { medicine_id: ids.long, batch_no: "AMX-2207-LONGBATCH", expiry: "08/28", mrp: 123456, qty: 12, free: 1, rate: 98765, discount_bp: 250, gst_bp: 1200 },
      ],
    },
  });
  ids.purchase = bill.purchase.id;
  const order = await ok("save_po", {
    id: null,
    input: { request_id: randomUUID(), supplier_id: ids.supplier, note: "", lines: [{ medicine_id: ids.dolo, qty: 10, rate: 2200 }] },
  });
  ids.po = order.po.id;
  for (const [role, who] of withStaff ? Object.entries(staff) : []) {
    const temporary = `temporary-${role}-1`;
    await ok("save_user", {
      id: null,
      input: { username: who.username, display_name: `${role} one`, roles: [role], active: true, qualification: "", registration_no: "", password: temporary },
    });
    const own = await app.logIn({ username: who.username, password: temporary });
    await ok("change_password", { old: temporary, new: who.password }, own);
  }
  await driver.navigate().refresh();
  await waitForPage(driver);
  return ids;
}

export const pageShown = (driver) => driver.executeScript(`return document.querySelector("main[data-page]")?.dataset.page ?? ""`);

// The page, once its screen has drawn and nothing is loading any more.
export async function settledPage(driver) {
  await driver.wait(async () => driver.executeScript(`
    const main = document.querySelector("main[data-page]");
    return !!main && main.querySelector("[data-screen], [data-not-available], h1") !== null && main.querySelector('[role="status"]') === null;`),
  SLOW_MS, "the page did not settle");
  return pageShown(driver);
}
