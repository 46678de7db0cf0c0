import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type FocusEvent as ReactFocusEvent,
  type KeyboardEvent as ReactKeyboardEvent,
  type RefObject,
} from "react";

type AnyKeyEvent = KeyboardEvent | ReactKeyboardEvent;

function isEditable(el: EventTarget | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  const tag = el.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || el.isContentEditable;
}

export function isTypingTarget(e: AnyKeyEvent): boolean {
  return isEditable(e.target);
}

/**
 * Whether the key is Tab. GTK hands a real Shift+Tab over as ISO_Left_Tab, which the web view
 * gives the page as key "Unidentified" with code "Tab": a test of the key alone misses it.
 */
export function isTab(e: { key: string; code?: string }): boolean {
  return e.key === "Tab" || e.code === "Tab";
}

export const MODAL_LAYER = '[role="dialog"][aria-modal="true"]';
const LOCK_LAYER = '[role="dialog"][aria-modal="true"][data-screen="locked"]';

/**
 * The modal layer in front: the lock screen above everything, else the dialog or drawer drawn
 * last (dialogs are drawn at the end of the page, one opened from another after it).
 */
export function topLayer(): HTMLElement | null {
  const lock = document.querySelector<HTMLElement>(LOCK_LAYER);
  if (lock) return lock;
  const layers = document.querySelectorAll<HTMLElement>(MODAL_LAYER);
  return layers[layers.length - 1] ?? null;
}

/** Whether a dialog, drawer or the lock screen is up: the page behind it takes no keys. */
export function modalOpen(): boolean {
  return topLayer() !== null;
}

/**
 * A page's own keys on the window (F-keys, Ctrl+S, Enter on the selected row): they stand down
 * while a dialog, a drawer or the lock screen covers the page, which own every key then.
 */
export function usePageKeys(handler: (e: KeyboardEvent) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!modalOpen()) latest.current(e);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

/** A layer's own keys on the window: they act only while that layer is in front. */
export function useLayerKeys(layer: RefObject<HTMLElement | null>, handler: (e: KeyboardEvent) => void, capture = false): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const own = layer.current?.closest<HTMLElement>(MODAL_LAYER);
      if (own && own === topLayer()) latest.current(e);
    };
    window.addEventListener("keydown", onKey, capture);
    return () => window.removeEventListener("keydown", onKey, capture);
  }, [layer, capture]);
}

/**
 * Whether Enter on the element is its own: a button, a link or another control that Enter
 * activates, or a field. A page's Enter (open the selected row) leaves such keys to it.
 */
export function ownsEnter(el: EventTarget | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  return isEditable(el) || el.matches('a[href], button, summary, [role="button"], [role="link"], [role="tab"], [role="radio"], [role="checkbox"], [role="switch"], [role="option"], [role="menuitem"]');
}

/** A key from a dialog drawn over the page reaches its opener's handlers through React; they leave it. */
function fromElsewhere(e: ReactKeyboardEvent<HTMLElement>): boolean {
  return !e.currentTarget.contains(e.target as Node);
}

/** Focuses the page's search box, if it has one. */
export function focusPageSearch(): boolean {
  if (modalOpen()) return false;
  const el = document.querySelector<HTMLElement>("main [data-search]");
  if (!el) return false;
  el.focus();
  if (el instanceof HTMLInputElement) el.select();
  return true;
}

/**
 * Focuses the element once the page has drawn the current change: a button that was busy
 * (and so disabled) can take the focus again only then.
 */
export function focusWhenReady(element: Element | null | undefined): void {
  if (!(element instanceof HTMLElement)) return;
  // Asked from a dialog that is closing: while it is up it would take the focus back, and on
  // going it hands the focus to what opened it, so the page behind waits until it has gone.
  afterLayerGoes(
    () => topLayer()?.contains(element) ?? true,
    () => element.isConnected && element.focus(),
  );
}

/**
 * After a layer closes: the focus goes to `pick()` only if closing it left the focus nowhere (the
 * opener went with the change the dialog made). Decided once the layer has really gone, which on a
 * busy machine can be after the next frame.
 */
export function focusIfLost(pick: () => Element | null | undefined): void {
  afterLayerGoes(
    () => topLayer() === null,
    () => {
      const active = document.activeElement;
      if (active && active !== document.body) return;
      const element = pick();
      if (element instanceof HTMLElement) element.focus();
    },
  );
}

/** From the next frame, waits (two seconds at most) until `clear()` holds, then runs `then`. */
function afterLayerGoes(clear: () => boolean, then: () => void): void {
  let waits = 0;
  const attempt = () => {
    if (!clear() && waits++ < 40) return void window.setTimeout(attempt, 50);
    then();
  };
  requestAnimationFrame(attempt);
}

export function isMac(): boolean {
  const platform = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData?.platform ?? navigator.platform ?? "";
  return /mac/i.test(platform);
}

export function modKeyLabel(): string {
  return isMac() ? "⌘" : "Ctrl";
}

export type GlobalKeyAction =
  | { kind: "lock" }
  | { kind: "nav"; index: number }
  | { kind: "search" }
  | { kind: "help" }
  | { kind: "leave-search" };

export interface KeyInfo {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey?: boolean;
  /** the event comes from an input, textarea, select or editable element */
  typing: boolean;
  /** that element carries data-search */
  inSearch: boolean;
  /** a dialog, drawer or the lock screen covers the page */
  covered?: boolean;
}

/**
 * The shell's own keys, tried in order; the first that applies wins. While a layer covers the
 * page only the lock acts: it goes over everything and leaves what is open as it was.
 */
export function globalKeyAction(k: KeyInfo, visibleEntries: number): GlobalKeyAction | null {
  const mod = k.ctrlKey || k.metaKey;
  const key = k.key.length === 1 ? k.key.toLowerCase() : k.key;
  if (mod && key === "l") return { kind: "lock" };
  if (k.covered) return null;
  if (mod && /^[1-9]$/.test(key)) {
    const n = Number(key);
    return n <= visibleEntries ? { kind: "nav", index: n - 1 } : null;
  }
  if ((mod && key === "k") || (!mod && key === "/" && !k.typing)) return { kind: "search" };
  if (!mod && key === "?" && !k.typing) return { kind: "help" };
  if (key === "Escape" && k.typing && k.inSearch) return { kind: "leave-search" };
  return null;
}

export function keyInfo(e: KeyboardEvent): KeyInfo {
  const target = e.target instanceof HTMLElement ? e.target : null;
  return {
    key: e.key,
    ctrlKey: e.ctrlKey,
    metaKey: e.metaKey,
    altKey: e.altKey,
    typing: isTypingTarget(e),
    inSearch: !!target?.hasAttribute("data-search"),
    covered: modalOpen(),
  };
}

// ---- table rows -------------------------------------------------------------------------

export function rowProps(onOpen: () => void) {
  return {
    "data-row": "",
    tabIndex: 0,
    onClick: onOpen,
    className: "cursor-pointer outline-none focus-visible:ring-2 focus-visible:ring-brand-500 focus:ring-2 focus:ring-brand-500",
  } as const;
}

/** Key handler for a container of data-row rows. */
export function rowKeys(e: ReactKeyboardEvent<HTMLElement>): void {
  if (isTypingTarget(e) || fromElsewhere(e)) return;
  const rows = Array.from(e.currentTarget.querySelectorAll<HTMLElement>("[data-row]"));
  if (rows.length === 0) return;
  const current = rows.findIndex((r) => r === document.activeElement);
  let next: number;
  switch (e.key) {
    case "ArrowDown":
    case "j":
      next = current < 0 ? 0 : Math.min(current + 1, rows.length - 1);
      break;
    case "ArrowUp":
    case "k":
      next = current < 0 ? 0 : Math.max(current - 1, 0);
      break;
    case "Home":
      next = 0;
      break;
    case "End":
      next = rows.length - 1;
      break;
    case "Enter":
    case " ":
      if (current < 0) return;
      e.preventDefault();
      rows[current]!.click();
      return;
    default:
      return;
  }
  e.preventDefault();
  const row = rows[next]!;
  row.focus();
  row.scrollIntoView?.({ block: "nearest" });
}

/**
 * A list page's search box reaches its rows: ArrowDown and Enter move the focus to the first row,
 * where the row keys take over (Enter there opens it).
 */
export function searchToRows(e: ReactKeyboardEvent<HTMLInputElement>): void {
  if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || (e.key !== "ArrowDown" && e.key !== "Enter")) return;
  const first = document.querySelector<HTMLElement>("main [data-row]");
  if (!first) return;
  e.preventDefault();
  first.focus();
  first.scrollIntoView?.({ block: "nearest" });
}

// ---- form fields ------------------------------------------------------------------------

function isVisible(el: HTMLElement): boolean {
  if (el.hidden) return false;
  const check = (el as HTMLElement & { checkVisibility?: () => boolean }).checkVisibility;
  return typeof check === "function" ? check.call(el) : true;
}

function navCandidates(root: ParentNode): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>("[data-nav]")).filter(
    (el) => !(el as HTMLInputElement).disabled && isVisible(el),
  );
}

/** Enter and the arrows move between the data-nav fields of a form. */
export function enterMovesNext(e: ReactKeyboardEvent<HTMLElement>): void {
  if (e.defaultPrevented || e.metaKey || e.ctrlKey || e.altKey || fromElsewhere(e)) return;
  const target = e.target as HTMLElement;
  if (!target.hasAttribute?.("data-nav")) return;
  const isInput = target instanceof HTMLInputElement;
  const isDate = isInput && (target as HTMLInputElement).type === "date";
  let dir = 0;
  if (e.key === "ArrowDown" && !isDate) dir = 1;
  else if (e.key === "ArrowUp" && !isDate) dir = -1;
  else if (e.key === "Enter" && !e.shiftKey && (isInput || target.getAttribute("role") === "radio")) dir = 1;
  if (dir === 0) return;
  const fields = navCandidates(e.currentTarget);
  const i = fields.indexOf(target);
  const next = fields[i + dir];
  if (i < 0 || !next) return;
  e.preventDefault();
  next.focus();
  if (next instanceof HTMLInputElement && next.type !== "date") next.select?.();
}

/**
 * For the box of a table that keeps its first column in view (tq-kept-first): a field that
 * takes the focus is scrolled out from under that column, which the web view's own scrolling
 * does not know covers it.
 */
export function clearOfKeptColumn(e: ReactFocusEvent<HTMLElement>): void {
  const cell = (e.target as HTMLElement).closest("td, th");
  const kept = cell?.parentElement?.firstElementChild;
  if (!cell || !kept || kept === cell) return;
  const covered = kept.getBoundingClientRect().right - cell.getBoundingClientRect().left;
  if (covered > 0) e.currentTarget.scrollLeft -= covered;
}

// ---- result lists -----------------------------------------------------------------------

export interface ListNav {
  active: number;
  setActive: (i: number) => void;
  onKeyDown: (e: ReactKeyboardEvent) => void;
  listRef: React.RefObject<HTMLElement | null>;
  optionProps: (i: number) => {
    role: "option";
    "aria-selected": boolean;
    "data-active": boolean;
    onMouseMove: () => void;
  };
}

export function useListNav<T>(items: readonly T[], onPick: (item: T, index: number) => void, onClose?: () => void): ListNav {
  const [active, setActive] = useState(0);
  const listRef = useRef<HTMLElement | null>(null);
  const count = items.length;
  useEffect(() => setActive(0), [count]);

  useEffect(() => {
    const list = listRef.current;
    const el = list?.querySelectorAll<HTMLElement>('[role="option"]')[active];
    if (!list || !el) return;
    const top = el.offsetTop;
    const bottom = top + el.offsetHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight;
  }, [active, items]);

  const onKeyDown = useCallback(
    (e: ReactKeyboardEvent) => {
      const move = (to: number) => {
        e.preventDefault();
        if (count > 0) setActive(to);
      };
      switch (e.key) {
        case "ArrowDown":
          return move((active + 1) % Math.max(count, 1));
        case "ArrowUp":
          return move((active - 1 + count) % Math.max(count, 1));
        case "PageDown":
          return move(Math.min(active + 5, count - 1));
        case "PageUp":
          return move(Math.max(active - 5, 0));
        case "Home":
          if (e.altKey) move(0);
          return;
        case "End":
          if (e.altKey) move(count - 1);
          return;
        case "Enter":
          if (!e.shiftKey && active < count) {
            e.preventDefault();
            onPick(items[active]!, active);
          }
          return;
        case "Escape":
          if (onClose) {
            e.preventDefault();
            onClose();
          }
          return;
      }
    },
    [active, count, items, onPick, onClose],
  );

  const optionProps = useCallback(
    (i: number) => ({
      role: "option" as const,
      "aria-selected": i === active,
      "data-active": i === active,
      onMouseMove: () => setActive(i),
    }),
    [active],
  );

  return { active, setActive, onKeyDown, listRef, optionProps };
}
