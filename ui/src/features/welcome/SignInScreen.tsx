import { useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { Eye, EyeOff } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { focusWhenReady } from "../../lib/keys";
import { readStored, writeStored } from "../../lib/storage";
import { Button, ErrorBox, Field, TextInput, WelcomeLayout } from "../../lib/kit";
import { type BootStatus, login, type SessionInfo } from "../session";
import { ResetAdminDialog } from "./ResetAdminDialog";

export const LAST_USER_KEY = "tq.lastUser";

export function greeting(hour: number): string {
  if (hour < 12) return "Good morning";
  if (hour < 17) return "Good afternoon";
  return "Good evening";
}

export function SignInScreen({ status, onSignedIn }: { status: BootStatus; onSignedIn: (s: SessionInfo) => void }) {
  const [remembered] = useState(() => readStored(LAST_USER_KEY) ?? "");
  const [username, setUsername] = useState(remembered);
  const [password, setPassword] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [capsLock, setCapsLock] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [resetOpen, setResetOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  const readCaps = (e: KeyboardEvent) => setCapsLock(e.getModifierState?.("CapsLock") ?? false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      // The password goes exactly as typed; only the name is tidied.
      const session = await login(username.trim(), password);
      writeStored(LAST_USER_KEY, session.user.username);
      onSignedIn(session);
    } catch (err) {
      setError(normalizeError(err));
      setPassword("");
      focusWhenReady(passwordField.current);
    } finally {
      setBusy(false);
    }
  };

  return (
    <WelcomeLayout
      eyebrow={greeting(new Date().getHours())}
      title={status.shop_name || "Sign in"}
      subtitle="Sign in with your own account — your work is recorded under your name."
      footer={
        <p className="mt-6 text-center text-xs text-slate-500" id="login-version">
          v{status.app_version}
        </p>
      }
    >
      <form id="login-form" onSubmit={submit} className="space-y-4" data-screen="sign-in">
        <Field label="Username">
          <TextInput
            id="login-username"
            required
            autoComplete="username"
            autoCapitalize="none"
            autoCorrect="off"
            spellCheck={false}
            autoFocus={remembered === ""}
            value={username}
            onChange={(e) => setUsername(e.target.value.toLowerCase())}
          />
        </Field>
        <div className="flex flex-col gap-1.5">
          <label htmlFor="login-password" className="text-xs font-semibold tracking-wide text-slate-600 uppercase">
            Password
          </label>
          <div className="relative">
            <TextInput
              ref={passwordField}
              id="login-password"
              type={showPassword ? "text" : "password"}
              required
              autoComplete="current-password"
              autoFocus={remembered !== ""}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              onKeyDown={readCaps}
              onKeyUp={readCaps}
              className="w-full pr-10"
            />
            <button
              id="login-show-password"
              type="button"
              tabIndex={-1}
              // A press must not take the focus (and the caret) from the field.
              onMouseDown={(e) => e.preventDefault()}
              aria-label={showPassword ? "Hide password" : "Show password"}
              onClick={() => setShowPassword((v) => !v)}
              className="absolute inset-y-0 right-0 grid w-10 place-items-center text-slate-500 hover:text-slate-700"
            >
              {showPassword ? <EyeOff className="size-4" aria-hidden /> : <Eye className="size-4" aria-hidden />}
            </button>
          </div>
          {capsLock && (
            <p className="text-xs text-amber-700" id="login-capslock">
              Caps Lock is on
            </p>
          )}
        </div>
        <ErrorBox error={error} id="login-error" />
        <Button id="login-submit" type="submit" className="w-full" busy={busy}>
          Sign in
        </Button>
        <div className="text-center">
          <button
            id="login-forgot"
            type="button"
            aria-expanded={helpOpen}
            onClick={() => setHelpOpen((v) => !v)}
            className="text-sm font-medium text-brand-700 hover:underline"
          >
            Forgot your password?
          </button>
        </div>
        {helpOpen && (
          <div className="space-y-1.5 rounded-lg bg-slate-50 px-3 py-2.5 text-sm text-slate-600" id="login-help">
            <p>
              <strong className="text-slate-800">Staff:</strong> ask your admin — they can set a temporary password from Staff.
            </p>
            <p>
              <strong className="text-slate-800">Admin or owner:</strong> reset with a one-time code from support.
            </p>
            <div className="pt-1 text-center">
              <Button id="login-reset-admin" type="button" variant="secondary" size="sm" onClick={() => setResetOpen(true)}>
                Reset admin password
              </Button>
            </div>
          </div>
        )}
      </form>
      <ResetAdminDialog open={resetOpen} onClose={() => setResetOpen(false)} />
    </WelcomeLayout>
  );
}
