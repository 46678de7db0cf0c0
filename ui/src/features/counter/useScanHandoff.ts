import { useState } from "react";
import { usePageKeys } from "../../lib/keys";

// A scanner types a code's digits a few milliseconds apart; a hand needs far longer between keys.
export const SCAN_GAP_MS = 30;
// A busy machine can hold one of a scanner's keys back this long without breaking its burst: the
// burst is judged by its keys' mean gap, not by its slowest.
export const SCAN_STALL_MS = 100;
// A code is six digits or more (as a barcode-like search text is); a quantity, a discount or an
// amount typed by hand is shorter, however its keys bunch on the way to the page.
export const SCAN_DIGITS = 6;

/** The digits of a burst so far, where it began, and what that field held before it. */
interface Burst {
  digits: string;
  first: number;
  last: number;
  field: HTMLInputElement | null;
  before: string;
}

/**
 * Follows the digit keys typed outside the medicine search: the digits so far once they prove to
 * be a scanner's burst, else null. The burst's first keys went into the focused field; `before` is
 * what it held then.
 */
export function scanTracker(gapMs = SCAN_GAP_MS, digits = SCAN_DIGITS, stallMs = SCAN_STALL_MS) {
  let burst: Burst | null = null;
  return {
    key(key: string, at: number, target: EventTarget | null): Burst | null {
      if (!/^[0-9]$/.test(key)) {
        burst = null;
        return null;
      }
      if (!burst || at - burst.last > stallMs) {
        const field = target instanceof HTMLInputElement ? target : null;
        burst = { digits: "", first: at, last: at, field, before: field?.value ?? "" };
      }
      burst.digits += key;
      burst.last = at;
      if (burst.digits.length < digits || (burst.last - burst.first) / (burst.digits.length - 1) > gapMs) return null;
      const done = burst;
      burst = null;
      return done;
    },
    reset() {
      burst = null;
    },
  };
}

/** Puts a text back into a field the way typing would, so its own change handler sees it. */
function restoreField(field: HTMLInputElement, text: string): void {
  if (field.value === text) return;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(field, text);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

/**
 * A barcode scanned while the focus is on the bill (a line's quantity after the last scan, the
 * payment) reaches the medicine search: once the keys prove to be a burst, the field they began
 * in gets its text back and the search takes the digits; the rest of the code and its Enter then
 * go to the search itself.
 */
export function useScanHandoff(search: React.RefObject<HTMLInputElement | null>, receive: (digits: string) => void): void {
  const [tracker] = useState(scanTracker);
  // A page's keys: behind a dialog a burst is the dialog's to take.
  usePageKeys((e) => {
    const target = e.target as Node | null;
    const onBill = target === document.body || !!(target instanceof Element && target.closest('[data-screen="counter"]'));
    if (e.ctrlKey || e.metaKey || e.altKey || target === search.current || !onBill) return tracker.reset();
    const burst = tracker.key(e.key, e.timeStamp, e.target);
    if (!burst) return;
    // Its last digit is kept out of the field, which gets its text back; the search takes them all.
    e.preventDefault();
    if (burst.field) restoreField(burst.field, burst.before);
    receive(burst.digits);
  });
}
