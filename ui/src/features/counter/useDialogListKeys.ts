import { useEffect, useRef, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useListNav } from "../../lib/keys";

/**
 * A dialog's list takes the keyboard wherever the focus is in the dialog, but for the buttons
 * that act on their own (marked data-own-keys).
 */
export function useDialogListKeys(nav: ReturnType<typeof useListNav>) {
  const latest = useRef(nav.onKeyDown);
  latest.current = nav.onKeyDown;
  useEffect(() => {
    (nav.listRef.current as HTMLElement | null)?.focus();
    const onKey = (e: KeyboardEvent) => {
      if ((e.target as HTMLElement | null)?.closest?.("[data-own-keys]")) return;
      if (!["ArrowDown", "ArrowUp", "PageDown", "PageUp", "Enter"].includes(e.key)) return;
      latest.current(e as unknown as ReactKeyboardEvent);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
}
