import { lazy, Suspense, useEffect, type ComponentType, type LazyExoticComponent } from "react";
import { Loading } from "../lib/kit";
import { NotAvailablePage } from "./NotAvailablePage";
import type { PageEntry, PageProps } from "./pages";

// One lazy component per page, so a screen's module loads once and keeps its place in React.
const screens = new WeakMap<PageEntry, LazyExoticComponent<ComponentType<PageProps>>>();

function screenOf(entry: PageEntry): LazyExoticComponent<ComponentType<PageProps>> | null {
  if (!entry.screen) return null;
  let screen = screens.get(entry);
  if (!screen) {
    screen = lazy(entry.screen);
    screens.set(entry, screen);
  }
  return screen;
}

const ARRIVAL_FOCUS = "main [data-search], main [data-row], main [data-card]";
const ARRIVAL_WAIT_MS = 50;
// A page still loading its data after this long is not waited for.
const ARRIVAL_GIVE_UP_MS = 10_000;

/**
 * Typing or arrows work at once on every page: shortly after the page comes, while nothing has the
 * focus, its search box (or first row or card) takes it, as soon as the page has drawn one. A
 * page's first visit loads its screen and its data first, so the wait is for the element itself.
 */
function useFocusOnArrival(): void {
  useEffect(() => {
    let observer: MutationObserver | null = null;
    const stop = () => {
      observer?.disconnect();
      observer = null;
      window.clearTimeout(start);
      window.clearTimeout(giveUp);
    };
    const settle = (): boolean => {
      const active = document.activeElement;
      if (active && active !== document.body) return true;
      const target = document.querySelector<HTMLElement>(ARRIVAL_FOCUS);
      if (!target) return false;
      target.focus();
      return true;
    };
    const start = window.setTimeout(() => {
      if (settle()) return;
      observer = new MutationObserver(() => settle() && stop());
      observer.observe(document.querySelector("main") ?? document.body, { childList: true, subtree: true });
    }, ARRIVAL_WAIT_MS);
    const giveUp = window.setTimeout(stop, ARRIVAL_GIVE_UP_MS);
    return stop;
  }, []);
}

/** The page's screen given its route's values, or the stand-in while it is not built. */
export function PageView({ entry, props }: { entry: PageEntry; props: PageProps }) {
  useFocusOnArrival();
  const Screen = screenOf(entry);
  if (!Screen) return <NotAvailablePage title={entry.title} />;
  return (
    <Suspense fallback={<Loading />}>
      <Screen {...props} />
    </Suspense>
  );
}
