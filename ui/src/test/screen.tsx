import type { ReactNode } from "react";
import { render } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { ToastProvider } from "../lib/kit/toast";
import { type Permission, PERMISSIONS, SessionProvider } from "../features/session";
import { testSession } from "./session";

/** Renders a screen as the signed-in shell holds it: toasts, a session and a fresh query cache. */
export function renderScreen(screen: ReactNode, permissions: readonly Permission[] = PERMISSIONS) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, permissions)} onSignOut={() => {}}>
        <QueryClientProvider client={client}>{screen}</QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}
