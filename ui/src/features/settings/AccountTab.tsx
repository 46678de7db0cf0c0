import { useState, type FormEvent } from "react";
import { Eye, EyeOff, KeyRound, PenLine } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { Badge, Button, cx, ErrorBox, Field, SectionCard, TextInput, useToast } from "../../lib/kit";
import { changePassword, useSession } from "../session";
import { ROLE_INFO, rolesOf, SignaturePanel } from "../staff";
import { passwordScore, STRENGTH_WORDS } from "./settingsRules";

const BAR_TONE = ["bg-red-600", "bg-red-600", "bg-amber-500", "bg-green-600", "bg-green-800"];
const MIN_PASSWORD = 8;

function PasswordCard() {
  const { session } = useSession();
  const toast = useToast();
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [confirm, setConfirm] = useState("");
  const [shown, setShown] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const score = passwordScore(next);
  const ready = current !== "" && [...next].length >= MIN_PASSWORD && next === confirm;
  const type = shown ? "text" : "password";

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || busy) return;
    setBusy(true);
    setError(null);
    try {
      await changePassword(session.token, current, next);
      setCurrent("");
      setNext("");
      setConfirm("");
      toast("Password changed");
    } catch (err) {
      setError(normalizeError(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SectionCard title="Password" icon={KeyRound} description="Used to sign in and to unlock the screen.">
      <form onSubmit={(e) => void submit(e)} className="max-w-md space-y-4 py-4" id="account-password-form">
        <Field label="Current password">
          <TextInput id="account-current" type={type} autoComplete="current-password" value={current} onChange={(e) => setCurrent(e.target.value)} />
        </Field>
        <Field label="New password" hint="At least 8 characters. A short sentence is easy to remember and hard to guess.">
          <div className="relative">
            <TextInput id="account-new" className="w-full pr-10" type={type} autoComplete="new-password" value={next} onChange={(e) => setNext(e.target.value)} />
            <button
              type="button"
              tabIndex={-1}
              aria-label={shown ? "Hide passwords" : "Show passwords"}
              className="absolute inset-y-0 right-0 grid w-10 place-items-center text-slate-500"
              onClick={() => setShown((v) => !v)}
            >
              {shown ? <EyeOff className="size-4" aria-hidden /> : <Eye className="size-4" aria-hidden />}
            </button>
          </div>
        </Field>
        {next !== "" && (
          <div className="flex items-center gap-3" id="account-strength">
            <div className="flex flex-1 gap-1">
              {[0, 1, 2, 3].map((i) => (
                <span key={i} className={cx("h-1.5 flex-1 rounded-full", i < score ? BAR_TONE[score] : "bg-slate-200")} />
              ))}
            </div>
            <span className="w-20 text-xs font-medium text-slate-700">{STRENGTH_WORDS[score]}</span>
          </div>
        )}
        <Field label="Confirm new password" error={confirm !== "" && confirm !== next ? "Doesn't match" : undefined}>
          <TextInput id="account-confirm" type={type} autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        </Field>
        <ErrorBox error={error} id="account-password-error" />
        <Button type="submit" id="account-change" disabled={!ready} busy={busy}>
          Change password
        </Button>
      </form>
    </SectionCard>
  );
}

/** My account: who is signed in, their password and their signature. */
export function AccountTab() {
  const { session } = useSession();
  const user = session.user;
  const roles = rolesOf(user).map((r) => ROLE_INFO[r].label).join(" + ");
  return (
    <div className="space-y-5">
      <div className="flex items-center gap-4 rounded-2xl border border-slate-200 bg-white p-5 shadow-sm" id="account-profile">
        <span className="grad-accent grid size-14 place-items-center rounded-xl text-2xl font-semibold text-white" aria-hidden>
          {user.display_name.charAt(0).toUpperCase()}
        </span>
        <div className="min-w-0">
          <div className="text-lg font-semibold text-slate-900">{user.display_name}</div>
          <div className="text-sm text-slate-600">
            <span className="font-mono">@{user.username}</span>
            {user.qualification && ` · ${user.qualification}`}
            {user.registration_no && ` · Reg. ${user.registration_no}`}
          </div>
          <div className="mt-1">
            <Badge tone="brand">{roles}</Badge>
          </div>
        </div>
      </div>
      <PasswordCard />
      <SectionCard title="Report signature" icon={PenLine} description="Printed above your name on reports you test or verify.">
        <div className="py-4">
          <SignaturePanel userId={user.id} />
        </div>
      </SectionCard>
    </div>
  );
}
