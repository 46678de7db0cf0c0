import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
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

/** The page's screen given its route's values, or the stand-in while it is not built. */
export function PageView({ entry, props }: { entry: PageEntry; props: PageProps }) {
  const Screen = screenOf(entry);
  if (!Screen) return <NotAvailablePage title={entry.title} />;
  return (
    <Suspense fallback={<Loading />}>
      <Screen {...props} />
    </Suspense>
  );
}
