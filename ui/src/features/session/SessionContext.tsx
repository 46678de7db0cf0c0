import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { sessionApi, type Caller } from "../../lib/api";
import { useAppearance, type LookControl } from "../../lib/appearance";
import { logout as logoutCall } from "./calls";
import type { Permission, SessionInfo } from "./types";

export interface SessionContextValue {
  session: SessionInfo;
  api: Caller;
  can: (p: Permission) => boolean;
  locked: boolean;
  setLocked: (locked: boolean) => void;
  refresh: (next: SessionInfo) => void;
  logout: () => Promise<void>;
  look: LookControl;
}

const SessionContext = createContext<SessionContextValue | null>(null);

export function useSession(): SessionContextValue {
  const ctx = useContext(SessionContext);
  if (!ctx) throw new Error("useSession outside SessionProvider");
  return ctx;
}

export function SessionProvider({ initial, onSignOut, children }: {
  initial: SessionInfo;
  onSignOut: () => void;
  children: ReactNode;
}) {
  const [session, setSession] = useState(initial);
  const [locked, setLockedState] = useState(false);
  const look = useAppearance(session.user.id);
  const token = session.token;

  const api = useMemo(() => sessionApi(token), [token]);
  const can = useCallback((p: Permission) => session.permissions.includes(p), [session.permissions]);
  // Whichever of the idle timer, the keys or a "locked" answer comes first raises it.
  const setLocked = useCallback((v: boolean) => setLockedState(v), []);
  const logout = useCallback(async () => {
    try {
      await logoutCall(token);
    } catch {
      /* signing out always completes on the screen */
    }
    onSignOut();
  }, [token, onSignOut]);

  const value = useMemo<SessionContextValue>(
    () => ({ session, api, can, locked, setLocked, refresh: setSession, logout, look }),
    [session, api, can, locked, setLocked, logout, look],
  );
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>;
}
