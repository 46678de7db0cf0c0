import { MONTHS, daysBetween, parseExpiry } from "../../lib/formats";

export interface PackShape {
  pack_size: number;
  pack_unit: string;
  loose_unit: string;
}

/** A count field: empty is 0, a whole number from 0 is itself, anything else none. */
function count(text: string): number | null {
  const t = text.trim();
  if (t === "") return 0;
  return /^\d+$/.test(t) ? Number(t) : null;
}

/** The loose count's message when it reaches a pack, else null. */
export function looseMessage(loose: string, pack: PackShape): string | null {
  const n = count(loose);
  if (pack.pack_size > 1 && n !== null && n >= pack.pack_size) {
    const unit = pack.loose_unit || "units";
    return `Loose ${unit} must be under ${pack.pack_size} (${pack.pack_size} make a ${pack.pack_unit})`;
  }
  return null;
}

/** Packs and loose units as units, or null when either can't be read or the loose reach a pack. */
export function unitsOf(packs: string, loose: string, pack: PackShape): number | null {
  const p = count(packs);
  const l = pack.pack_size > 1 ? count(loose) : 0;
  if (p === null || l === null) return null;
  if (pack.pack_size > 1 && l >= pack.pack_size) return null;
  return p * Math.max(pack.pack_size, 1) + l;
}

/** "31 Aug 2027". */
export function longDate(date: string): string {
  return `${Number(date.slice(8, 10))} ${MONTHS[Number(date.slice(5, 7)) - 1]} ${date.slice(0, 4)}`;
}

export type HintTone = "plain" | "error" | "expired" | "near";

/** The hint under an expiry field. */
export function expiryHint(text: string, today: string): { text: string; tone: HintTone } {
  if (text.trim() === "") return { text: "As on the pack: MM/YY", tone: "plain" };
  const date = parseExpiry(text);
  if (!date) return { text: "Use MM/YY, e.g. 08/27", tone: "error" };
  const days = daysBetween(today, date);
  if (days < 0) return { text: `Already expired (${longDate(date)}) — it can't be sold`, tone: "expired" };
  if (days <= 90) return { text: `Usable till ${longDate(date)} — only ${days} days left`, tone: "near" };
  return { text: `Usable till ${longDate(date)}`, tone: "plain" };
}

/** A stored expiry as typed: "08/27". */
export function expiryText(date: string): string {
  return `${date.slice(5, 7)}/${date.slice(2, 4)}`;
}

/** Paise as a rupee text with two decimals, empty for none. */
export function rupeeText(paise: number | null | undefined): string {
  return paise === null || paise === undefined ? "" : (paise / 100).toFixed(2);
}
