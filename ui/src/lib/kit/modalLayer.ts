import { useEffect, useRef, type RefObject } from "react";
import { isTab, topLayer } from "../keys";

const FOCUSABLE =
  "a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex='0']";

export function displayed(el: HTMLElement): boolean {
  const check = (el as HTMLElement & { checkVisibility?: () => boolean }).checkVisibility;
  return typeof check === "function" ? check.call(el) : !el.hidden && !el.closest("[hidden]");
}

/** The panel's tab stops in document order: enabled, displayed, and not taken out of the order. */
export function tabStops(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.tabIndex >= 0 && !(el instanceof HTMLInputElement && el.type === "hidden") && displayed(el),
  );
}

// A date or time box takes Tab between its own parts; only at its edge does Tab leave it.
const hasParts = (el: Element) => el instanceof HTMLInputElement && /^(date|time|datetime-local|month|week)$/.test(el.type);

/**
 * Keeps Tab and Shift+Tab inside the panel: each moves to the next or previous of the panel's tab
 * stops, round from the last to the first and back, so the web view's own order (which may count
 * other elements, or leave the page) never takes the focus out. A focus outside the panel comes
 * back in at the first stop (Shift+Tab: the last).
 */
export function trapTab(e: KeyboardEvent, panel: HTMLElement): void {
  if (!isTab(e) || e.altKey || e.ctrlKey || e.metaKey) return;
  const items = tabStops(panel);
  const active = document.activeElement;
  const at = items.indexOf(active as HTMLElement);
  const step = e.shiftKey ? -1 : 1;
  const edge = e.shiftKey ? at === 0 : at === items.length - 1;
  if (at >= 0 && hasParts(active!) && !edge) return;
  e.preventDefault();
  if (items.length === 0) return;
  let next: HTMLElement;
  if (at >= 0) next = items[(at + step + items.length) % items.length]!;
  else if (active instanceof HTMLElement && panel.contains(active)) {
    // Inside but not a stop (a row clicked, the panel itself): the stop after it, or the one before.
    const following = items.findIndex((el) => (active.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0);
    const after = following < 0 ? 0 : following;
    next = e.shiftKey ? items[(after - 1 + items.length) % items.length]! : items[after]!;
  } else next = e.shiftKey ? items[items.length - 1]! : items[0]!;
  next.focus();
}

/**
 * Where the focus goes when the layer opens: a field the layer focused itself (or marked
 * data-autofocus) keeps it, else the first field in document order, the close button first.
 */
function focusFirst(panel: HTMLElement): void {
  if (panel.contains(document.activeElement)) return;
  const named = panel.querySelector<HTMLElement>("[data-autofocus]");
  const first = named ?? panel.querySelector<HTMLElement>("input, select, textarea, button");
  first?.focus();
  // A field that opens filled in (the amount owed) is replaced by what is typed.
  if (first instanceof HTMLInputElement) first.select();
}

export interface ModalLayerKeys {
  /** Escape while the layer is in front; without it Escape does nothing. */
  onEscape?: () => void;
  /** The layer's own shortcuts (Ctrl+S in a form), while it is in front. */
  onKey?: (e: KeyboardEvent) => void;
}

/**
 * What makes a panel (role dialog, aria-modal) a modal layer — a dialog, a drawer, the lock
 * screen: while it is in front it owns the keyboard. The focus moves in when it opens; Tab and
 * Shift+Tab stay inside; a focus that gets out by any other way is brought back; Escape and its
 * own shortcuts are its own; and when it goes, the focus returns to what had it before. The
 * page's own keys stand down meanwhile (usePageKeys), so no key reaches what it covers.
 */
export function useModalLayer(panel: RefObject<HTMLElement | null>, open: boolean, keys: ModalLayerKeys = {}): void {
  const latest = useRef(keys);
  latest.current = keys;
  useEffect(() => {
    const box = panel.current;
    if (!open || !box) return;
    const opener = document.activeElement as HTMLElement | null;
    focusFirst(box);
    let lastInside: HTMLElement | null = box.contains(document.activeElement) ? (document.activeElement as HTMLElement) : null;
    const inFront = () => topLayer() === box;
    const onKey = (e: KeyboardEvent) => {
      if (!inFront()) return;
      if (e.key === "Escape") {
        if (!latest.current.onEscape) return;
        e.preventDefault();
        latest.current.onEscape();
      } else if (isTab(e)) trapTab(e, box);
      else latest.current.onKey?.(e);
    };
    const onFocusIn = (e: FocusEvent) => {
      const target = e.target;
      if (target instanceof HTMLElement && box.contains(target)) {
        lastInside = target;
        return;
      }
      // A layer above this one (a dialog opened from it, the lock screen) has the focus by right.
      if (!inFront()) return;
      const back = lastInside?.isConnected && displayed(lastInside) ? lastInside : (tabStops(box)[0] ?? box);
      back.focus();
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("focusin", onFocusIn);
      opener?.focus?.();
    };
  }, [open, panel]);
}
