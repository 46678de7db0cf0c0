// Which page a route shows, and what the sidebar shows, from the page list in pages.ts.
import type { LucideIcon } from "lucide-react";
import type { Can } from "../features/session";
import { PAGES, type PageEntry, type PageKey, type PageProps } from "./pages";

/** The route with no pieces, and where unknown routes and failed guards lead. */
const HOME = "home";

type Piece = { fixed: string } | { name: string; optional: boolean };

interface Pattern {
  entry: PageEntry<PageKey>;
  pieces: Piece[];
}

const PATTERNS: readonly Pattern[] = PAGES.map((entry) => ({
  entry,
  pieces: entry.path.split("/").map((p): Piece => {
    if (!p.startsWith(":")) return { fixed: p };
    const optional = p.endsWith("?");
    return { name: p.slice(1, optional ? -1 : undefined), optional };
  }),
}));

const BY_KEY = new Map(PATTERNS.map((p) => [p.entry.key, p]));
const HOME_PATTERN = PATTERNS.find((p) => p.entry.path === HOME)!;

export function pageEntry(key: PageKey): PageEntry<PageKey> {
  return BY_KEY.get(key)!.entry;
}

export interface RoutedPage extends PageProps {
  page: PageKey;
}

// Fixed pieces win over values, from the left: "po/new" before "po/:id".
function rank(pattern: Pattern, at: number): number {
  const piece = pattern.pieces[at];
  return piece === undefined ? 0 : "fixed" in piece ? 2 : 1;
}

function bestMatch(pieces: readonly string[]): Pattern | undefined {
  let best: Pattern | undefined;
  for (const pattern of PATTERNS) {
    if (!pattern.pieces.every((p, i) => !("fixed" in p) || pieces[i] === p.fixed)) continue;
    if (!best) {
      best = pattern;
      continue;
    }
    const length = Math.max(best.pieces.length, pattern.pieces.length);
    for (let i = 0; i < length; i++) {
      const d = rank(pattern, i) - rank(best, i);
      if (d > 0) best = pattern;
      if (d !== 0) break;
    }
  }
  return best;
}

/** The page a route shows for a session's permissions; a failed condition gives the fallback. */
export function resolveRoute(pieces: readonly string[], can: Can): RoutedPage {
  let pattern = bestMatch(pieces.length ? pieces : [HOME]) ?? HOME_PATTERN;
  const values = new Map<string, string>();
  pattern.pieces.forEach((p, i) => {
    if ("name" in p && pieces[i] !== undefined) values.set(p.name, pieces[i]);
  });
  let checked = true;
  // Each step leaves a page whose guard failed; fallbacks end at the unguarded home page.
  for (let step = 0; step < PATTERNS.length; step++) {
    const { entry } = pattern;
    const missing = pattern.pieces.some((p) => "name" in p && !p.optional && !values.has(p.name));
    if (!missing && (!checked || !entry.guard || entry.guard(can))) break;
    pattern = BY_KEY.get(entry.otherwise ?? HOME_PATTERN.entry.key)!;
    checked = !entry.fallbackUnchecked;
  }
  const routed: RoutedPage = { page: pattern.entry.key };
  const params: string[] = [];
  for (const p of pattern.pieces) {
    if (!("name" in p)) continue;
    const value = values.get(p.name);
    if (value === undefined) continue;
    if (p.name === "id") routed.id = value;
    else params.push(value);
  }
  if (params.length) routed.params = params;
  return routed;
}

// A sidebar entry links to its page's first piece ("settings" for "settings/:id?").
const sidebarRoute = (entry: PageEntry<PageKey>) => entry.path.split("/")[0]!;

export interface SidebarEntry {
  route: string;
  label: string;
  icon: LucideIcon;
}

/** The sidebar's entries that a session sees, in the page list's order. */
export function visibleEntries(can: Can): SidebarEntry[] {
  return PAGES.flatMap((entry) => {
    const { guard, sidebar } = entry;
    if (!sidebar) return [];
    const shown = sidebar.shown ?? guard;
    return !shown || shown(can) ? [{ route: sidebarRoute(entry), label: sidebar.label, icon: sidebar.icon }] : [];
  });
}

/** The sidebar entry lit for a route: its own, the one its detail belongs to, else Today. */
export function litEntry(pieces: readonly string[], visible: readonly SidebarEntry[]): string {
  const first = pieces[0] ?? HOME;
  const shown = (route: string) => visible.some((e) => e.route === route);
  if (shown(first)) return first;
  for (const { entry, pieces: own } of PATTERNS) {
    const head = own[0];
    if (!entry.lights || !head || !("fixed" in head) || head.fixed !== first) continue;
    const route = sidebarRoute(pageEntry(entry.lights));
    if (shown(route)) return route;
  }
  return HOME;
}
