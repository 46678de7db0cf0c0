import { useEffect, useSyncExternalStore } from "react";

/** The hash without "#" and a leading "/", split at "/", empty pieces dropped. */
export function parseRoute(hash: string): string[] {
  return hash.replace(/^#/, "").replace(/^\//, "").split("/").filter((p) => p !== "");
}

export function navigate(path: string): void {
  window.location.hash = `#/${path.replace(/^\//, "")}`;
}

let cachedHash = "";
let cachedPieces: string[] = [];
function snapshot(): string[] {
  const h = window.location.hash;
  if (h !== cachedHash) {
    cachedHash = h;
    cachedPieces = parseRoute(h);
  }
  return cachedPieces;
}
function subscribe(onChange: () => void): () => void {
  window.addEventListener("hashchange", onChange);
  return () => window.removeEventListener("hashchange", onChange);
}

export function useRoute(): string[] {
  return useSyncExternalStore(subscribe, snapshot);
}

// One guard slot for the whole front end: the newest dirty screen asks.
type Guard = () => boolean;
let guardSlot: Guard | null = null;
let lastAcceptedHash = "";
let installed = false;

/**
 * Must run before anything else listens to hashchange, so a refused change is stopped
 * before any screen re-renders.
 */
export function installRouteGuard(): void {
  if (installed) return;
  installed = true;
  lastAcceptedHash = window.location.hash;
  window.addEventListener("hashchange", (e) => {
    if (guardSlot && !guardSlot()) {
      e.stopImmediatePropagation();
      window.history.replaceState(window.history.state, "", lastAcceptedHash || "#/");
      return;
    }
    lastAcceptedHash = window.location.hash;
  });
}

export function clearUnsavedGuard(): void {
  guardSlot = null;
}


/**
 * While dirty, asks before the route changes and blocks leaving the page. The shell closes
 * the window through the page's unload check, so a dirty screen also asks before the window
 * closes.
 */
export function useUnsavedGuard(dirty: boolean, message: string): void {
  useEffect(() => {
    if (!dirty) return;
    // Both questions go to the shell's yes/no box: a confirm, and the unload check, whose
    // returnValue the shell shows as the question when the window is closed.
    const guard: Guard = () => window.confirm(message);
    const blockUnload = (e: BeforeUnloadEvent) => {
      e.preventDefault();
      e.returnValue = message;
    };
    guardSlot = guard;
    window.addEventListener("beforeunload", blockUnload);
    return () => {
      if (guardSlot === guard) guardSlot = null;
      window.removeEventListener("beforeunload", blockUnload);
    };
  }, [dirty, message]);
}
