// What the details dialog lists of an entry's detail: the before/after pairs and the other keys.
import { formatDateTime, formatMoney } from "../../lib/formats";
import type { Detail } from "./sentences";

const KEY_LABELS: Record<string, string> = {
  from: "Before", to: "After", reason: "Reason", amount: "Amount", mode: "Paid by", total: "Bill total", discount: "Discount",
  due: "Unpaid", fields: "Fields changed", role: "Role", extra_roles: "Also works as", active: "Account active", count: "Count",
  lab: "Outside lab", hits: "Matches", code: "Code", parameters: "Parameters",
};
const ENTITY_WORDS: Record<string, string> = { orders: "Order", patients: "Patient", users: "Staff member", packages: "Package", payments: "Payment" };
const MONEY_KEYS = ["amount", "total", "discount", "due"];

export function keyLabel(key: string): string {
  const known = KEY_LABELS[key];
  if (known) return known;
  const t = key.replace(/_/g, " ");
  return t.charAt(0).toUpperCase() + t.slice(1);
}

export const entityWord = (entity: string) => ENTITY_WORDS[entity] ?? entity;

/** A detail value as the dialog writes it; `key` applies the money and time rules of "Details". */
export function valueText(value: unknown, key?: string): string {
  if (value === undefined || value === null || value === "") return "—";
  if (value === true) return "Yes";
  if (value === false) return "No";
  if (typeof value === "number" && key !== undefined) {
    if (MONEY_KEYS.includes(key)) return formatMoney(value);
    if (key.endsWith("_at")) return formatDateTime(value);
  }
  if (Array.isArray(value)) {
    if (value.length === 0) return "—";
    return value.map((v) => (typeof v === "object" && v !== null ? JSON.stringify(v) : String(v))).join(", ");
  }
  if (typeof value === "object") return JSON.stringify(value);
  if (typeof value === "string") return value.replace(/_/g, " ");
  return String(value);
}

export interface Change {
  field: string;
  before: string;
  after: string;
}

/** The pairs (from/to, before/after, old_x/new_x) as changes, and every other key as a detail. */
export function splitDetail(d: Detail): { changes: Change[]; details: [string, string][] } {
  const used = new Set<string>();
  const changes: Change[] = [];
  const pair = (field: string, a: string, b: string) => {
    if (!(a in d) || !(b in d)) return;
    changes.push({ field, before: valueText(d[a]), after: valueText(d[b]) });
    used.add(a).add(b);
  };
  pair("Status", "from", "to");
  pair("Value", "before", "after");
  for (const key of Object.keys(d)) {
    if (key.startsWith("old_") && `new_${key.slice(4)}` in d) pair(keyLabel(key.slice(4)), key, `new_${key.slice(4)}`);
  }
  const details = Object.keys(d)
    .filter((k) => !used.has(k))
    .map((k): [string, string] => [keyLabel(k), valueText(d[k], k)]);
  return { changes, details };
}
