import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Keyboard, Lock, LogOut } from "lucide-react";
import { ROLE_LABELS } from "../lib/vocab";
import { focusPageSearch, globalKeyAction, isMac, keyInfo, modKeyLabel } from "../lib/keys";
import { useRoute } from "../lib/route";
import { BrandTile, BrandWordmark, cx } from "../lib/kit";
import { lock as lockCall, useIdleLock, useSession } from "../features/session";
import { BackupWarnings } from "../features/backup";
import { ShortcutsDialog } from "./ShortcutsDialog";
import { PageView } from "./PageView";
import { litEntry, pageEntry, resolveRoute, visibleEntries } from "./routing";

// One focus ring for everything in the sidebar, links and buttons alike.
const FOCUS_RING = "focus-visible:outline-2 focus-visible:outline-brand-300";

export function initials(displayName: string): string {
  return displayName
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => w.charAt(0).toUpperCase())
    .join("");
}

export function roleLine(role: string, extra: readonly string[]): string {
  return [role, ...extra].map((r) => ROLE_LABELS[r] ?? r).join(" + ");
}

export function AppShell() {
  const { session, can, locked, setLocked, logout } = useSession();
  const pieces = useRoute();
  const [helpOpen, setHelpOpen] = useState(false);
  useIdleLock();

  const entries = useMemo(() => visibleEntries(can), [can]);
  const lit = litEntry(pieces, entries);
  const { page, ...values } = resolveRoute(pieces, can);
  const mod = modKeyLabel();

  const lockNow = useCallback(() => {
    lockCall(session.token).then(
      () => setLocked(true),
      () => {
        /* a refused lock leaves the session as it was */
      },
    );
  }, [session.token, setLocked]);

  // The shell's own keys; screens handle Ctrl/Cmd+S and the counter keys.
  const state = useRef({ entries, lockNow, locked });
  state.current = { entries, lockNow, locked };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const s = state.current;
      if (s.locked) return;
      const action = globalKeyAction(keyInfo(e), s.entries.length);
      if (!action) return;
      switch (action.kind) {
        case "lock":
          e.preventDefault();
          s.lockNow();
          break;
        case "nav":
          e.preventDefault();
          window.location.hash = `#/${s.entries[action.index]!.route}`;
          break;
        case "search":
          if (focusPageSearch()) e.preventDefault();
          break;
        case "help":
          e.preventDefault();
          setHelpOpen(true);
          break;
        case "leave-search":
          (e.target as HTMLElement).blur();
          break;
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // The page view focuses the page's search, row or card once the page has drawn it.
  const pageKey = pieces.join("/");
  const user = session.user;
  return (
    // Under the lock screen the shell stays mounted (typed work survives) but out of reach.
    <div className="flex h-screen overflow-hidden bg-canvas" data-screen="shell" inert={locked}>
      {/* Short windows (the smallest is 680 px high) draw the sidebar tighter, so every entry of
          the owner's list shows without scrolling. */}
      <aside className="palette-fixed flex w-56 shrink-0 flex-col bg-ink-900 text-white">
        <div className="flex items-center gap-3 px-4 pt-5 pb-4 short:pt-3 short:pb-2">
          <BrandTile className="size-10" />
          <BrandWordmark onDark stacked />
        </div>
        {/* Dark in either theme, so its scroll bar is too (the fixed palette says light). */}
        <nav aria-label="Main" className="flex-1 overflow-y-auto px-2.5 py-2 [color-scheme:dark] short:py-1">
          <ul className="space-y-0.5">
            {entries.map((e, i) => {
              const on = e.route === lit;
              const Icon = e.icon;
              const num = i < 9 ? i + 1 : null;
              return (
                <li key={e.route}>
                  <a
                    id={`nav-${e.route}`}
                    href={`#/${e.route}`}
                    data-route={e.route}
                    aria-current={on ? "page" : undefined}
                    title={num ? (isMac() ? `⌘${num}` : `Ctrl+${num}`) : undefined}
                    className={cx(
                      "flex items-center gap-3 rounded-lg px-3 py-2 text-sm font-medium transition-colors short:py-1.5",
                      FOCUS_RING,
                      on ? "grad-accent text-white shadow-sm" : "text-white/75 hover:bg-white/10 hover:text-white",
                    )}
                  >
                    <Icon className="size-4.5 shrink-0" aria-hidden />
                    <span className="flex-1 truncate">{e.label}</span>
                    {num && (
                      <span className="hidden min-w-5 rounded border border-white/20 px-1 text-center text-[10px] text-white/60 min-[1200px]:inline-block">
                        {num}
                      </span>
                    )}
                  </a>
                </li>
              );
            })}
          </ul>
        </nav>
        <div className="space-y-3 border-t border-white/10 p-3 short:space-y-2 short:py-2.5">
          <div className="flex items-center gap-2.5">
            <span className="grad-accent grid size-9 shrink-0 place-items-center rounded-full text-xs font-semibold text-white" aria-hidden>
              {initials(user.display_name)}
            </span>
            <div className="min-w-0">
              <div className="truncate text-sm font-medium" id="shell-user-name" title={user.display_name}>
                {user.display_name}
              </div>
              <div className="truncate text-xs text-white/60" id="shell-user-roles" title={roleLine(user.role, user.extra_roles ?? [])}>
                {roleLine(user.role, user.extra_roles ?? [])}
              </div>
            </div>
          </div>
          <button
            id="shell-shortcuts"
            type="button"
            onClick={() => setHelpOpen(true)}
            className={cx("flex w-full items-center gap-2 rounded-lg px-2.5 py-1.5 text-xs text-white/75 hover:bg-white/10 hover:text-white", FOCUS_RING)}
          >
            <Keyboard className="size-4" aria-hidden />
            <span className="flex-1 text-left">Keyboard shortcuts</span>
            <span className="rounded border border-white/20 px-1.5 text-[10px]">?</span>
          </button>
          <div className="grid grid-cols-2 gap-2">
            <button
              id="shell-lock"
              type="button"
              onClick={lockNow}
              title={`Lock (${mod}+L)`}
              className={cx("flex items-center justify-center gap-1.5 rounded-lg bg-white/10 px-2 py-1.5 text-xs font-medium hover:bg-white/15", FOCUS_RING)}
            >
              <Lock className="size-3.5" aria-hidden /> Lock
            </button>
            <button
              id="shell-signout"
              type="button"
              onClick={() => void logout()}
              className={cx("flex items-center justify-center gap-1.5 rounded-lg bg-red-600 px-2 py-1.5 text-xs font-medium text-white hover:bg-red-700", FOCUS_RING)}
            >
              <LogOut className="size-3.5" aria-hidden /> Sign out
            </button>
          </div>
        </div>
      </aside>
      <div className="flex min-w-0 flex-1 flex-col overflow-y-auto">
        <BackupWarnings />
        <main className="flex-1 px-6 py-6" data-page={page}>
          {/* Keyed by the whole route, so no state leaks from one record to the next. */}
          <PageView key={pageKey} entry={pageEntry(page)} props={values} />
        </main>
      </div>
      <ShortcutsDialog open={helpOpen} onClose={() => setHelpOpen(false)} />
    </div>
  );
}

