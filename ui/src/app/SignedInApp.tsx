import { useEffect, useRef, useState } from "react";
import { MutationCache, QueryCache, QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { isAppError } from "../lib/api";
import { LockOverlay, useSession } from "../features/session";
import { AppShell } from "./AppShell";

export function SignedInApp() {
  const { locked, setLocked, logout } = useSession();
  const handlers = useRef({ setLocked, logout });
  handlers.current = { setLocked, logout };

  const [client] = useState(() => {
    const onError = (error: unknown) => {
      if (!isAppError(error)) return;
      if (error.code === "locked") handlers.current.setLocked(true);
      else if (error.code === "unauthenticated") void handlers.current.logout();
    };
    return new QueryClient({
      queryCache: new QueryCache({ onError }),
      mutationCache: new MutationCache({ onError }),
      defaultOptions: {
        queries: { retry: false, refetchOnWindowFocus: false, staleTime: 5000 },
        mutations: { retry: false },
      },
    });
  });

  // What the lock refused (a price check on the counter) is asked again once unlocked.
  useEffect(() => {
    if (locked) return;
    void client.refetchQueries({ predicate: (q) => isAppError(q.state.error) && q.state.error.code === "locked" });
  }, [locked, client]);

  return (
    <QueryClientProvider client={client}>
      {/* The shell stays mounted under the overlay, so typed work survives a lock. */}
      <AppShell />
      {locked && <LockOverlay />}
    </QueryClientProvider>
  );
}
