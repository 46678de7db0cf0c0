// Each audit action as one plain sentence, with its area and tone. The detail is the entry's
// JSON object; anything unreadable counts as an empty object.
import { formatDateTime } from "../../lib/formats";

export type AuditArea = "sales" | "stock" | "purchases" | "security" | "setup";
export type AuditTone = "normal" | "warn" | "danger";
export type Detail = Record<string, unknown>;

export const AREAS: readonly { id: AuditArea; label: string }[] = [
  { id: "sales", label: "Bills & customers" },
  { id: "stock", label: "Medicines & stock" },
  { id: "purchases", label: "Purchases & suppliers" },
  { id: "security", label: "Sign-ins & staff" },
  { id: "setup", label: "Setup & system" },
];

/** Prints and looks that change nothing: left out unless asked for. */
export const VIEW_ACTIONS = ["sales.print", "sales.return_print", "sales.rx_view", "customers.statement"];

export function readDetail(text: string | null | undefined): Detail {
  try {
    const v: unknown = JSON.parse(text ?? "");
    return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Detail) : {};
  } catch {
    return {};
  }
}

type Ctx = { d: Detail; label: string };
type Rule = { area: AuditArea; sentence: (c: Ctx) => string; tone?: AuditTone | ((d: Detail) => AuditTone) };

const s = (d: Detail, k: string): string => {
  const v = d[k];
  return v === undefined || v === null ? "" : typeof v === "object" ? JSON.stringify(v) : String(v);
};
const n = (d: Detail, k: string): number => {
  const v = Number(d[k]);
  return Number.isFinite(v) ? v : 0;
};
const rupees = (paise: number) => `₹${(paise / 100).toFixed(2)}`;
const r = (d: Detail, k: string) => rupees(n(d, k));
const plural = (count: number, word: string) => `${word}${count === 1 ? "" : "s"}`;
const spaced = (t: string) => t.replace(/_/g, " ");
const when = (c: boolean, text: string) => (c ? text : "");

const FIELD_NAMES: Record<string, string> = {
  name: "name", manufacturer: "maker", salt: "composition", category: "category", product_type: "type", storage: "storage",
  schedule: "schedule", pack_unit: "pack", pack_label: "pack", pack_size: "pack size", loose_unit: "loose unit",
  sell_loose: "loose sale", hsn: "HSN", gst_rate_bp: "GST rate", barcode: "barcode", sku: "SKU", rack: "rack",
  reorder_units: "reorder level", batch_no: "batch number", expiry: "expiry", mrp: "MRP", sale: "selling price",
};
/** " — " and the changed fields' names without repeats; nothing for no fields. */
function fieldList(fields: unknown): string {
  if (!Array.isArray(fields) || fields.length === 0) return "";
  const names = [...new Set(fields.map((f) => FIELD_NAMES[String(f)] ?? String(f)))];
  return ` — ${names.join(", ")}`;
}
const changedKeys = (v: unknown) => (typeof v === "object" && v !== null && !Array.isArray(v) ? Object.keys(v) : []);
const firstSpaced = (t: string) => t.replace("_", " ");

const RULES: Record<string, Rule> = {
  "auth.login": { area: "security", sentence: () => "Signed in" },
  "auth.logout": { area: "security", sentence: () => "Signed out" },
  "auth.login_failed": { area: "security", tone: "warn", sentence: () => "Failed sign-in attempt (wrong password)" },
  "auth.unlock_failed": { area: "security", tone: "warn", sentence: () => "Wrong password at the lock screen" },
  "auth.password_changed": { area: "security", sentence: () => "Changed their own password" },
  "auth.admin_reset": { area: "security", tone: "warn", sentence: () => "Reset the admin password with a support code" },
  "auth.reset_failed": { area: "security", tone: "danger", sentence: () => "Admin password reset failed (wrong code)" },
  "users.create": {
    area: "security",
    sentence: ({ d, label }) => `Added staff member ${label} as ${roles(d)}`,
  },
  "users.update": {
    area: "security",
    tone: (d) => (d.active === false ? "warn" : "normal"),
    sentence: ({ d, label }) =>
      `Updated staff member ${label}${when(d.role !== undefined && d.role !== null, ` (${roles(d)})`)}${when(d.active === false, " and deactivated the account")}`,
  },
  "users.password_reset": { area: "security", sentence: ({ label }) => `Reset ${label ? `${label}'s` : "a staff member's"} password` },
  "users.remove": {
    area: "security",
    tone: "warn",
    sentence: ({ d, label }) => `Removed ${label || "a staff member"} (${spaced(s(d, "role"))}) from staff — their past work keeps their name`,
  },
  "users.owner_transfer": { area: "security", tone: "warn", sentence: ({ label }) => `Handed shop ownership to ${label || "another admin"}` },
  "users.signature": { area: "security", sentence: ({ label }) => `Updated the bill signature${when(label !== "", ` of ${label}`)}` },

  "setup.complete": { area: "setup", sentence: () => "Set up Orvanta Crest on this computer" },
  "settings.update": { area: "setup", sentence: () => "Changed shop settings" },
  "backup.create": {
    area: "setup",
    sentence: ({ d }) =>
      `${s(d, "kind") === "snapshot" ? "2-hourly backup" : "Backed up"} to ${d.pendrive === true ? "this computer and a pendrive" : "this computer"} (${(n(d, "size") / 1024 / 1024).toFixed(1)} MB)`,
  },
  "backup.restore_tested": {
    area: "setup",
    sentence: ({ d }) => (d.ok === true ? "Tested a backup — it opened fine" : "Tested a backup — it did not open"),
  },
  "backup.failed": {
    area: "setup",
    sentence: ({ d }) => `${s(d, "where") === "pendrive_error" ? "Copy to pendrive failed" : "Backup failed"}: ${s(d, "error")}`,
  },
  "backup.password_changed": { area: "setup", tone: "warn", sentence: () => "Changed the backup password" },
  "backup.recovery_key_replaced": { area: "setup", tone: "warn", sentence: () => "Made a new backup recovery key" },
  "backup.restore_staged": {
    area: "setup",
    tone: "danger",
    sentence: ({ d }) => `Prepared a restore from a backup${when(!!d.backup_at, ` taken ${formatDateTime(n(d, "backup_at"))}`)}`,
  },
  "update.prepare": { area: "setup", sentence: ({ d }) => `Prepared the update to version ${s(d, "version")}` },
  "support.bundle": { area: "setup", sentence: () => "Saved a support file" },
  "reports.export": {
    area: "setup",
    sentence: ({ d }) => `Saved report "${s(d, "title")}" (${n(d, "rows")} rows) as ${d.excel === true ? "Excel" : "CSV"}`,
  },
  "reports.gst_json": { area: "setup", sentence: ({ d }) => `Made ${s(d, "form")} JSON for the GST portal (period ${s(d, "period")})` },
  "export.all": { area: "setup", sentence: () => "Downloaded all the shop's data (export file)" },

  "medicines.create": { area: "stock", sentence: ({ d }) => `Added the medicine ${s(d, "name")}` },
  "medicines.update": { area: "stock", sentence: ({ d }) => `Edited ${s(d, "name")}${fieldList(d.changed)}` },
  "medicines.deactivate": {
    area: "stock",
    tone: "warn",
    sentence: ({ d }) => `Switched off ${s(d, "name")}${when(n(d, "stock_units") > 0, ` with ${n(d, "stock_units")} units still in stock`)}`,
  },
  "medicines.reactivate": { area: "stock", sentence: ({ d }) => `Switched ${s(d, "name")} back on` },
  "medicines.starter": { area: "stock", sentence: ({ d }) => `Added ${n(d, "added")} medicines from the starter list (no prices or stock)` },
  "medicines.barcode_auto": {
    area: "stock",
    sentence: ({ d }) => `Gave ${n(d, "items")} ${plural(n(d, "items"), "item")} a shop barcode for labels`,
  },
  "stock.opening": { area: "stock", sentence: ({ d }) => `Added opening stock: ${n(d, "units")} units of batch ${s(d, "batch_no")}` },
  "stock.adjust": {
    area: "stock",
    tone: "warn",
    sentence: ({ d }) =>
      `Corrected batch ${s(d, "batch_no")} by ${when(n(d, "units") > 0, "+")}${n(d, "units")} units (${s(d, "reason")}); ${n(d, "balance")} left`,
  },
  "stock.write_off": {
    area: "stock",
    tone: "warn",
    sentence: ({ d }) => `Wrote off ${Math.abs(n(d, "units"))} units of batch ${s(d, "batch_no")} (${s(d, "reason")}); ${n(d, "balance")} left`,
  },
  "stock.count_start": { area: "stock", sentence: ({ d }) => `Started stock count ${s(d, "count_no")} (${s(d, "title")})` },
  "stock.count_post": {
    area: "stock",
    tone: "warn",
    sentence: ({ d }) =>
      `Posted stock count ${s(d, "count_no")}: ${n(d, "lines")} batches, ${n(d, "more")} more and ${n(d, "less")} less than the system${when(n(d, "zeroed") !== 0, ` (${n(d, "zeroed")} not found, set to zero)`)}`,
  },
  "stock.count_cancel": { area: "stock", sentence: ({ d }) => `Cancelled stock count ${s(d, "count_no")}` },
  "batches.update": {
    area: "stock",
    tone: "warn",
    sentence: ({ d }) => {
      const keys = changedKeys(d.changed);
      const cost = d.cost_changed === true ? (keys.length > 0 ? " and its cost" : " — cost") : "";
      return `Corrected batch ${s(d, "batch_no")}${fieldList(keys)}${cost}`;
    },
  },
  "stock.import": {
    area: "stock",
    sentence: ({ d }) =>
      `Imported ${s(d, "file_name")}${when(s(d, "source") !== "", ` (${s(d, "source")})`)}: ${n(d, "new_medicines")} new medicines, ${n(d, "batches")} batches${when(n(d, "left_out") !== 0, `; ${n(d, "left_out")} lines left out`)}`,
  },
  "stock.import_undone": {
    area: "stock",
    tone: "warn",
    sentence: ({ d }) => `Undid the import of ${s(d, "file_name")}: ${n(d, "batches")} batches and ${n(d, "medicines_removed")} medicines taken out`,
  },

  "sales.create": {
    area: "sales",
    tone: (d) => (d.schedule_override === true ? "warn" : "normal"),
    sentence: ({ d }) =>
      `Made bill ${s(d, "bill_no")} for ${r(d, "total")} (${n(d, "lines")} ${plural(n(d, "lines"), "line")})${when(n(d, "credit") !== 0, `, ${r(d, "credit")} on khata`)}${when(d.schedule_override === true, " — scheduled drug sold without full prescription details")}`,
  },
  "sales.print": { area: "sales", sentence: ({ d }) => `Printed bill ${s(d, "bill_no")}` },
  "sales.return": {
    area: "sales",
    tone: (d) => (d.credit_note === true ? "warn" : "normal"),
    sentence: ({ d }) =>
      `Took back items on bill ${s(d, "bill_no")} (${s(d, "return_no")}${when(d.credit_note === true, ", credit note")}) worth ${r(d, "total")}${when(n(d, "refunded") !== 0, `, handed back ${r(d, "refunded")}`)}${when(n(d, "to_khata") !== 0, `, ${r(d, "to_khata")} off khata`)} — ${s(d, "reason")}`,
  },
  "sales.return_print": { area: "sales", sentence: ({ d }) => `Printed return ${s(d, "return_no")}` },
  "sales.cancel": { area: "sales", tone: "danger", sentence: ({ d }) => `Cancelled bill ${s(d, "bill_no")} for ${r(d, "total")} — ${s(d, "reason")}` },
  "sales.rx_add": { area: "sales", sentence: ({ label }) => `Added a prescription photo to ${label}` },
  "sales.rx_view": { area: "sales", sentence: ({ label }) => `Looked at a prescription photo on ${label}` },
  "khata.collect": {
    area: "sales",
    sentence: ({ d, label }) => `Received ${r(d, "amount")} from ${label} on khata (${s(d, "mode").toUpperCase()}, receipt ${s(d, "receipt_no")})`,
  },
  "khata.adjust": { area: "sales", tone: "warn", sentence: ({ d, label }) => `Corrected ${label}'s khata by ${r(d, "amount")} — ${s(d, "reason")}` },
  "khata.promise": {
    area: "sales",
    sentence: ({ d, label }) => `Noted ${label}'s promise to pay${when(n(d, "amount") > 0, ` ${r(d, "amount")}`)} by ${s(d, "promised_on")}`,
  },
  "khata.promise_clear": { area: "sales", sentence: ({ label }) => `Took off ${label}'s promise to pay` },
  "khata.remind": { area: "sales", sentence: ({ d, label }) => `Opened a WhatsApp reminder to ${label} for ${r(d, "balance")}` },
  "customers.create": {
    area: "sales",
    sentence: ({ d, label }) => `Added customer ${label}${when(n(d, "opening_due") !== 0, ` owing ${r(d, "opening_due")} from before`)}`,
  },
  "customers.update": { area: "sales", sentence: ({ label }) => `Edited customer ${label}` },
  "customers.statement": { area: "sales", sentence: ({ label }) => `Printed the khata statement of ${label}` },
  "prescribers.create": { area: "sales", sentence: ({ d }) => `Added doctor ${s(d, "name")}` },
  "rx.create": {
    area: "sales",
    sentence: ({ d }) => `Took prescription order ${s(d, "order_no")} (${n(d, "lines")} items, ${s(d, "source").replace("whatsapp", "WhatsApp")})`,
  },
  "rx.edit": { area: "sales", sentence: ({ d }) => `Changed prescription order ${s(d, "order_no")} (${n(d, "lines")} items)` },
  "rx.move": {
    area: "sales",
    tone: (d) => (s(d, "to") === "cancelled" ? "warn" : "normal"),
    sentence: ({ d }) =>
      `Moved prescription order ${s(d, "order_no")} from ${firstSpaced(s(d, "from"))} to ${firstSpaced(s(d, "to"))}${when(s(d, "reason") !== "", ` — ${s(d, "reason")}`)}`,
  },
  "day.close": {
    area: "sales",
    tone: (d) => (n(d, "variance") !== 0 ? "warn" : "normal"),
    sentence: ({ d }) => {
      const v = n(d, "variance");
      const off = v > 0 ? ` (over ${rupees(v)})` : v < 0 ? ` (short ${rupees(-v)})` : "";
      return `Closed the day ${s(d, "date")}: counted ${r(d, "counted")}, expected ${r(d, "expected")}${off}, kept ${r(d, "kept")}`;
    },
  },
  "day.reclose": {
    area: "sales",
    tone: "warn",
    sentence: ({ d }) => `Closed the day ${s(d, "date")} again: counted ${r(d, "counted")} (was ${r(d, "was_counted")}), expected ${r(d, "expected")}`,
  },

  "suppliers.create": {
    area: "purchases",
    sentence: ({ d, label }) => `Added supplier ${label}${when(n(d, "opening_due") > 0, ` (owed ${r(d, "opening_due")})`)}`,
  },
  "suppliers.update": { area: "purchases", sentence: ({ d, label }) => `Edited supplier ${label}${when(d.active === false, " (switched off)")}` },
  "suppliers.pay": {
    area: "purchases",
    sentence: ({ d, label }) => `Paid ${r(d, "amount")} to ${label} (${s(d, "mode").toUpperCase()}, voucher ${s(d, "voucher_no")})`,
  },
  "suppliers.adjust": {
    area: "purchases",
    tone: "warn",
    sentence: ({ d, label }) => `Corrected what is owed to ${label} by ${r(d, "amount")} — ${s(d, "reason")}`,
  },
  "purchases.post": {
    area: "purchases",
    sentence: ({ d, label }) =>
      `Entered purchase ${s(d, "grn_no")} from ${label} — invoice ${s(d, "invoice_no")}, ${n(d, "lines")} items, ${r(d, "total")}${when(n(d, "paid") > 0, `, paid ${r(d, "paid")}`)}`,
  },
  "purchases.cancel": {
    area: "purchases",
    tone: "danger",
    sentence: ({ d, label }) => `Cancelled purchase ${s(d, "grn_no")} from ${label} (${r(d, "total")}) — ${s(d, "reason")}`,
  },
  "purchases.return": {
    area: "purchases",
    tone: "warn",
    sentence: ({ d, label }) =>
      `Sent goods back to ${label} — debit note ${s(d, "dn_no")}, ${n(d, "lines")} items, ${r(d, "total")} (${s(d, "reason")})`,
  },
  "purchases.return_credit": {
    area: "purchases",
    sentence: ({ d, label }) =>
      `Got ${label}'s credit for debit note ${s(d, "dn_no")}${when(s(d, "credit_ref") !== "", ` (credit note ${s(d, "credit_ref")})`)}`,
  },
  "purchases.return_credit_undo": {
    area: "purchases",
    tone: "warn",
    sentence: ({ d, label }) => `Marked debit note ${s(d, "dn_no")} to ${label} as still waiting for credit`,
  },
  "purchases.po_create": { area: "purchases", sentence: ({ d, label }) => `Made purchase order ${s(d, "po_no")} to ${label} (${n(d, "lines")} items)` },
  "purchases.po_update": {
    area: "purchases",
    sentence: ({ d, label }) => `Changed purchase order ${s(d, "po_no")} to ${label} (${n(d, "lines")} items)`,
  },
  "purchases.po_send": {
    area: "purchases",
    sentence: ({ d, label }) => `Sent purchase order ${s(d, "po_no")} to ${label}${when(d.whatsapp === true, " on WhatsApp")}`,
  },
  "purchases.po_close": { area: "purchases", sentence: ({ d, label }) => `Closed purchase order ${s(d, "po_no")} to ${label} — ${s(d, "reason")}` },
  "purchases.po_cancel": {
    area: "purchases",
    tone: "warn",
    sentence: ({ d, label }) => `Cancelled purchase order ${s(d, "po_no")} to ${label} — ${s(d, "reason")}`,
  },
};

function roles(d: Detail): string {
  const extra = Array.isArray(d.extra_roles) ? d.extra_roles.map(String) : [];
  return [s(d, "role"), ...extra].map(spaced).join(" + ");
}

/** The actions of an area, in table order. */
export const actionsOf = (area: AuditArea) => Object.keys(RULES).filter((a) => RULES[a]!.area === area);

export interface Told {
  sentence: string;
  area: AuditArea;
  tone: AuditTone;
  known: boolean;
}

/** The entry as a sentence with its area and tone; an unknown action reads "Area: verb words". */
export function tell(action: string, detail: Detail, label: string | null): Told {
  const rule = RULES[action];
  if (!rule) {
    const [area = "", verb = ""] = action.split(/\.(.*)/s);
    const head = area.charAt(0).toUpperCase() + area.slice(1);
    return { sentence: `${head}: ${spaced(verb)}`.replace(/\s+/g, " ").trim(), area: "setup", tone: "normal", known: false };
  }
  const tone = typeof rule.tone === "function" ? rule.tone(detail) : (rule.tone ?? "normal");
  const sentence = rule.sentence({ d: detail, label: label ?? "" }).replace(/\s+/g, " ").trim();
  return { sentence, area: rule.area, tone, known: true };
}
