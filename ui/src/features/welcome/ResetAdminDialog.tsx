import { useState, type FormEvent } from "react";
import { Button, Dialog, ErrorBox, Field, SupportLink, TextInput, useAttempt, useToast } from "../../lib/kit";
import { resetAdmin, resetChallenge } from "./calls";

/** "Reset admin password": the values stay while the sign-in screen is open; the challenge
 *  serves one attempt, so any answer of reset_admin clears it. */
export function ResetAdminDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const toast = useToast();
  const [challenge, setChallenge] = useState<string | null>(null);
  const [username, setUsername] = useState("admin");
  const [code, setCode] = useState("");
  const [password, setPassword] = useState("");
  const { busy, error, attempt } = useAttempt();

  const ready = challenge !== null && code.trim() !== "" && [...password].length >= 8;

  const showChallenge = async () => {
    const shown = await attempt(resetChallenge);
    if (shown !== undefined) setChallenge(shown);
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    const done = await attempt(() => resetAdmin(username, code, password));
    // The core takes each challenge once, right or wrong.
    setChallenge(null);
    if (done === undefined) return;
    toast("Admin password changed", "success");
    onClose();
  };

  return (
    <Dialog
      open={open}
      title="Reset admin password"
      onClose={onClose}
      id="reset-admin-dialog"
      footer={
        <Button id="reset-admin-submit" type="submit" form="reset-admin-form" busy={busy} disabled={!ready}>
          Reset password
        </Button>
      }
    >
      <form id="reset-admin-form" onSubmit={submit} className="space-y-4">
        <div className="space-y-2">
          <p className="text-sm text-slate-600">
            WhatsApp Vestrel support the challenge code below. They will send a reset code for this computer only.
          </p>
          <SupportLink />
        </div>
        <div className="grid min-h-14 place-items-center rounded-lg bg-slate-50 px-3 py-3">
          {challenge === null ? (
            <Button id="reset-admin-challenge" type="button" variant="secondary" onClick={showChallenge} disabled={busy}>
              Show challenge code
            </Button>
          ) : (
            <output id="reset-admin-challenge-code" className="font-mono text-2xl font-semibold tracking-[0.3em] text-slate-900 select-all">
              {challenge}
            </output>
          )}
        </div>
        <Field label="Admin username">
          <TextInput
            id="reset-admin-username"
            autoCapitalize="none"
            autoCorrect="off"
            spellCheck={false}
            value={username}
            onChange={(e) => setUsername(e.target.value)}
          />
        </Field>
        <Field label="Reset code from support">
          <TextInput
            id="reset-admin-code"
            autoComplete="off"
            autoCapitalize="characters"
            spellCheck={false}
            className="font-mono uppercase"
            value={code}
            onChange={(e) => setCode(e.target.value)}
          />
        </Field>
        <Field label="New password" hint="At least 8 characters">
          <TextInput
            id="reset-admin-password"
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </Field>
        <ErrorBox error={error} id="reset-admin-error" />
      </form>
    </Dialog>
  );
}
