import { useRef, useState, type FormEvent } from "react";
import { Lock } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { focusWhenReady } from "../../lib/keys";
import { Button, ErrorBox, Field, TextInput, useModalLayer } from "../../lib/kit";
import { sessionLives, unlock } from "./calls";
import { useSession } from "./SessionContext";

export function LockOverlay() {
  const { session, refresh, setLocked, logout } = useSession();
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);
  // Read before the password field takes the focus: where work goes on after unlocking.
  const [before] = useState(() => document.activeElement);

  // The overlay owns the keyboard: nothing typed, no shortcut and no focus reaches the screen behind.
  useModalLayer(panel, true);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      const next = await unlock(session.token, password);
      setPassword("");
      refresh(next);
      setLocked(false);
      focusWhenReady(before instanceof HTMLElement && before !== document.body ? before : document.querySelector("main [data-search]"));
    } catch (err) {
      const failed = normalizeError(err);
      // A wrong password and a session ended by too many of them both answer "unauthenticated";
      // only the second has nothing left to unlock.
      if (failed.code === "unauthenticated" && !(await sessionLives(session.token))) {
        void logout();
        return;
      }
      setError(failed);
      // As on the sign-in screen: the wrong password goes, and the field is ready for another.
      setPassword("");
      focusWhenReady(passwordField.current);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div
      ref={panel}
      role="dialog"
      aria-modal="true"
      aria-label="Screen locked"
      data-screen="locked"
      className="palette-fixed fixed inset-0 z-[70] grid place-items-center bg-ink-950/95 p-6 backdrop-blur-md"
    >
      <form onSubmit={submit} className="w-full max-w-sm space-y-4 rounded-2xl bg-white p-7 shadow-2xl">
        <div className="flex items-center gap-3">
          <span className="grid size-10 place-items-center rounded-xl bg-brand-50 text-brand-700">
            <Lock className="size-5" aria-hidden />
          </span>
          <h2 className="text-lg font-semibold text-ink-900">Locked — {session.user.display_name}</h2>
        </div>
        <p className="text-sm text-slate-600">Customer data is hidden. Enter your password to continue.</p>
        <Field label="Password">
          <TextInput
            ref={passwordField}
            id="lock-password"
            type="password"
            autoFocus
            autoComplete="current-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </Field>
        <ErrorBox error={error} id="lock-error" />
        <Button id="lock-unlock" type="submit" busy={busy} className="w-full">
          Unlock
        </Button>
        <div className="text-center">
          <button id="lock-switch-user" type="button" onClick={() => void logout()} className="text-sm font-medium text-brand-700 hover:underline">
            Sign in as someone else
          </button>
        </div>
      </form>
    </div>
  );
}
