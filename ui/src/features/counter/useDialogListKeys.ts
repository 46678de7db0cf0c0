import { useEffect, useRef, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useLayerKeys, useListNav } from "../../lib/keys";

/**
 * A dialog's list takes the keyboard wherever the focus is in the dialog, but for the buttons
 * that act on their own (marked data-own-keys), and only while its dialog is in front (a lock
 * screen over it keeps its Enter).
 */
export function useDialogListKeys(nav: ReturnType<typeof useListNav>) {
  const latest = useRef(nav.onKeyDown);
  latest.current = nav.onKeyDown;
  const { listRef } = nav;
  useEffect(() => {
    listRef.current?.focus();
  }, [listRef]);
  useLayerKeys(
    listRef,
    (e) => {
      if ((e.target as HTMLElement | null)?.closest?.("[data-own-keys]")) return;
      if (!["ArrowDown", "ArrowUp", "PageDown", "PageUp", "Enter"].includes(e.key)) return;
      latest.current(e as unknown as ReactKeyboardEvent);
    },
    true,
  );
}
