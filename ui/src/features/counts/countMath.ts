// The arithmetic of the count screens: what a count field accepts, the counted units of a
// packs-and-loose entry, and a line's difference and its value at MRP.

/** Empty, or up to six digits with spaces around. */
export function fieldOk(text: string): boolean {
  return /^\s*\d{0,6}\s*$/.test(text);
}

/** The counted units of the two fields, or null when Save must stay off. */
export function enteredUnits(packs: string, loose: string, packSize: number): number | null {
  if (!fieldOk(packs) || !fieldOk(loose)) return null;
  if (packs.trim() === "" && loose.trim() === "") return null;
  const size = packSize > 1 ? packSize : 1;
  return Number(packs.trim() || "0") * size + Number(loose.trim() || "0");
}

/** The fields of a recount: whole packs and the loose rest. */
export function splitUnits(units: number, packSize: number): { packs: string; loose: string } {
  if (!(packSize > 1)) return { packs: String(units), loose: "" };
  return { packs: String(Math.floor(units / packSize)), loose: String(units % packSize) };
}

export function lineDifference(line: { posted_delta: number | null; counted_units: number; expected_units: number }): number {
  return line.posted_delta ?? line.counted_units - line.expected_units;
}

/** MRP × difference ÷ pack size, to the nearest paisa (halves away from zero): below zero when short. */
export function differenceValue(difference: number, mrp: number, packSize: number): number {
  const size = packSize > 1 ? packSize : 1;
  const n = Math.abs(difference) * mrp;
  const value = Math.floor((2 * n + size) / (2 * size));
  return difference < 0 ? -value : value;
}
