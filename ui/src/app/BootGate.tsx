import { useCallback, useEffect, useState } from "react";
import { normalizeError, type AppError } from "../lib/api";
import { Loading } from "../lib/kit";
import { BootErrorView, FirstPasswordScreen, SetupScreen, SignInScreen } from "../features/welcome";
import { bootError, bootStatus } from "../features/boot";
import { type BootStatus, type SessionInfo, SessionProvider } from "../features/session";
import { SignedInApp } from "./SignedInApp";

type Boot = { phase: "starting" } | { phase: "error"; error: AppError } | { phase: "ready"; status: BootStatus };

/** Decides what the window shows: start-up error, first-run setup, sign-in, first password, or the application. */
export function BootGate() {
  const [boot, setBoot] = useState<Boot>({ phase: "starting" });
  const [session, setSession] = useState<SessionInfo | null>(null);

  const start = useCallback(async () => {
    setBoot({ phase: "starting" });
    try {
      const failed = await bootError();
      if (failed) {
        setBoot({ phase: "error", error: failed });
        return;
      }
      setBoot({ phase: "ready", status: await bootStatus() });
    } catch (e) {
      setBoot({ phase: "error", error: normalizeError(e) });
    }
  }, []);

  useEffect(() => {
    void start();
  }, [start]);

  const signOut = useCallback(() => setSession(null), []);

  if (boot.phase === "starting") {
    return (
      <div className="grid min-h-screen place-items-center bg-canvas" data-screen="starting">
        <Loading label="Starting" />
      </div>
    );
  }
  if (boot.phase === "error") return <BootErrorView error={boot.error} />;
  if (boot.status.needs_setup) return <SetupScreen onDone={() => void start()} />;
  if (!session) return <SignInScreen status={boot.status} onSignedIn={setSession} />;
  if (session.user.must_change_pw) return <FirstPasswordScreen session={session} onDone={setSession} />;
  return (
    <SessionProvider key={session.token} initial={session} onSignOut={signOut}>
      <SignedInApp />
    </SessionProvider>
  );
}
