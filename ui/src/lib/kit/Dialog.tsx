import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import { cx } from "./cx";

const FOCUSABLE =
  "a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex='0']";
const MODAL = '[role="dialog"][aria-modal="true"]';

function displayed(el: HTMLElement): boolean {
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
  if (e.key !== "Tab" || e.altKey || e.ctrlKey || e.metaKey) return;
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

/** The dialog on top: the last modal panel in the page. */
function onTop(panel: HTMLElement): boolean {
  const dialogs = document.querySelectorAll(MODAL);
  return dialogs[dialogs.length - 1] === panel;
}

/** Whether the element belongs to another modal layer: a dialog above, the lock screen. */
function elsewhere(el: EventTarget | null, panel: HTMLElement): boolean {
  if (!(el instanceof Element) || panel.contains(el)) return false;
  const modal = el.closest(MODAL);
  return modal !== null && modal !== panel;
}

/**
 * Where the focus goes when the dialog opens: a field the dialog focused itself (or marked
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

export interface DialogProps {
  open: boolean;
  title: ReactNode;
  onClose: () => void;
  children?: ReactNode;
  footer?: ReactNode;
  wide?: boolean;
  id?: string;
}

export function Dialog({ open, title, onClose, children, footer, wide, id }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    const box = panel.current;
    if (!open || !box) return;
    const opener = document.activeElement as HTMLElement | null;
    focusFirst(box);
    let lastInside: HTMLElement | null = box.contains(document.activeElement) ? (document.activeElement as HTMLElement) : null;
    const onKey = (e: KeyboardEvent) => {
      // A dialog opened from a dialog, or the lock screen, takes the keys while it is up.
      if (!onTop(box) || elsewhere(e.target, box)) return;
      if (e.key === "Escape") {
        e.preventDefault();
        onCloseRef.current();
      } else trapTab(e, box);
    };
    // Whatever moves the focus out (a key the page handles, a stop the trap did not count) brings it back.
    const onFocusIn = (e: FocusEvent) => {
      const target = e.target;
      if (target instanceof HTMLElement && box.contains(target)) {
        lastInside = target;
        return;
      }
      if (!onTop(box) || elsewhere(target, box)) return;
      const back = lastInside?.isConnected && displayed(lastInside) ? lastInside : tabStops(box)[0];
      back?.focus();
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("focusin", onFocusIn);
      opener?.focus?.();
    };
  }, [open]);

  if (!open) return null;
  return createPortal(
    <div
      className="fixed inset-0 z-50 overflow-y-auto bg-black/55 px-4 pt-[8vh] pb-8"
      onMouseDown={(e) => {
        // only a press that starts on the backdrop itself closes
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        id={id}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={cx("mx-auto rounded-2xl bg-white shadow-2xl", wide ? "w-full max-w-3xl" : "w-full max-w-lg")}
      >
        <div className="flex items-center justify-between gap-3 border-b border-slate-100 px-5 py-3.5">
          <h2 id={titleId} className="text-base font-semibold text-slate-900">
            {title}
          </h2>
          <button
            type="button"
            aria-label="Close"
            onClick={onClose}
            className="grid size-8 place-items-center rounded-lg text-slate-500 hover:bg-slate-100 focus-visible:outline-2 focus-visible:outline-brand-500"
          >
            <X className="size-4" aria-hidden />
          </button>
        </div>
        <div className="space-y-4 px-5 py-4">{children}</div>
        {footer && <div className="flex items-center justify-end gap-2 border-t border-slate-100 px-5 py-3">{footer}</div>}
      </div>
    </div>,
    document.body,
  );
}
