import { useRef, useState, type FormEvent } from "react";
import { normalizeError, type AppError } from "../../lib/api";
import { enterMovesNext, focusWhenReady } from "../../lib/keys";
import { Button, ErrorBox, Field, TextInput, WelcomeLayout } from "../../lib/kit";
import { changePassword, me, type SessionInfo } from "../session";
import { mismatch } from "./setupForm";

export function FirstPasswordScreen({ session, onDone }: { session: SessionInfo; onDone: (s: SessionInfo) => void }) {
  const [oldPassword, setOldPassword] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  // Once the core has taken the new password the temporary one is gone: a retry after a
  // failed `me` must not send the change again, or it would only answer "Current password is wrong".
  const changed = useRef(false);
  const wrong = mismatch(newPassword, confirm);
  const oldField = useRef<HTMLInputElement>(null);
  const newField = useRef<HTMLInputElement>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (newPassword !== confirm) return;
    // The busy button gives up the focus; a refusal brings it to the password it is about, or
    // back to where the user was.
    const from = document.activeElement;
    setBusy(true);
    setError(null);
    try {
      if (!changed.current) {
        await changePassword(session.token, oldPassword, newPassword);
        changed.current = true;
      }
      onDone(await me(session.token));
    } catch (err) {
      const refused = normalizeError(err);
      setError(refused);
      const field = refused.message.startsWith("Current password") ? oldField : refused.message.startsWith("password must be") ? newField : null;
      focusWhenReady(field?.current ?? from);
    } finally {
      setBusy(false);
    }
  };

  return (
    <WelcomeLayout
      title={`Welcome, ${session.user.display_name}`}
      subtitle="Your admin gave you a temporary password. Choose your own to continue."
    >
      <form id="fpw-form" onSubmit={submit} onKeyDown={enterMovesNext} className="space-y-4" data-screen="first-password">
        <Field label="Temporary password">
          <TextInput
            ref={oldField}
            id="fpw-old"
            type="password"
            required
            autoFocus
            autoComplete="current-password"
            data-nav=""
            value={oldPassword}
            onChange={(e) => setOldPassword(e.target.value)}
          />
        </Field>
        <Field label="New password" hint="At least 8 characters">
          <TextInput
            ref={newField}
            id="fpw-new"
            type="password"
            required
            minLength={8}
            autoComplete="new-password"
            data-nav=""
            value={newPassword}
            onChange={(e) => setNewPassword(e.target.value)}
          />
        </Field>
        <Field label="Confirm new password" error={wrong ? "Passwords don't match" : undefined}>
          <TextInput
            id="fpw-new2"
            type="password"
            required
            autoComplete="new-password"
            data-nav=""
            value={confirm}
            onChange={(e) => setConfirm(e.target.value)}
          />
        </Field>
        <ErrorBox error={error} id="fpw-error" />
        <Button id="fpw-submit" type="submit" className="w-full" busy={busy}>
          Save and continue
        </Button>
      </form>
    </WelcomeLayout>
  );
}
