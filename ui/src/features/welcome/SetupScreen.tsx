import { useRef, useState, type FormEvent } from "react";
import { normalizeError, type AppError } from "../../lib/api";
import { enterMovesNext, focusWhenReady } from "../../lib/keys";
import { Button, ErrorBox, Field, Segmented, TextInput, WelcomeLayout } from "../../lib/kit";
import { setupShop, type GstMode } from "./calls";
import { FreshRestoreScreen } from "./FreshRestore";
import { RecoveryKeyScreen } from "./RecoveryKey";
import { EMPTY_SETUP, mismatch, refusedField, toSetupInput, type SetupForm } from "./setupForm";

const GST_OPTIONS: { value: GstMode; label: string; hint: string }[] = [
  { value: "unregistered", label: "Not registered", hint: "Bill of supply, no GST" },
  { value: "regular", label: "Regular GST", hint: "Tax invoice, GST inside MRP" },
  { value: "composition", label: "Composition", hint: "Bill of supply, no GST charged" },
];

const MISMATCH = "Passwords don't match";

export function SetupScreen({ onDone }: { onDone: () => void }) {
  const [form, setForm] = useState<SetupForm>(EMPTY_SETUP);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const [recovery, setRecovery] = useState<{ key: string; shop: string } | null>(null);
  const formRef = useRef<HTMLFormElement>(null);
  const [restoring, setRestoring] = useState(false);

  if (restoring) {
    return (
      <FreshRestoreScreen
        onBack={() => {
          setForm(EMPTY_SETUP);
          setError(null);
          setRestoring(false);
        }}
      />
    );
  }
  if (recovery) return <RecoveryKeyScreen recoveryKey={recovery.key} shopName={recovery.shop} onContinue={onDone} />;

  const set = <K extends keyof SetupForm>(key: K) => (value: SetupForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const text = (key: keyof SetupForm) => ({
    name: key,
    value: form[key] as string,
    onChange: (e: React.ChangeEvent<HTMLInputElement>) => set(key)(e.target.value as never),
    "data-nav": "",
  });
  const pwWrong = mismatch(form.password, form.password2);
  const backupWrong = mismatch(form.backup_password, form.backup_password2);
  const registered = form.gst_mode !== "unregistered";

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    // Both confirmations must be typed and match before anything is sent.
    if (form.password2 !== form.password || form.backup_password2 !== form.backup_password) return;
    // The busy button gives up the focus; a refusal brings it to the field it is about, or
    // back to where the user was.
    const from = document.activeElement;
    setBusy(true);
    setError(null);
    try {
      const answer = await setupShop(toSetupInput(form));
      setRecovery({ key: answer.recovery_key, shop: form.shop_name });
    } catch (err) {
      const refused = normalizeError(err);
      setError(refused);
      const field = refusedField(refused.message, form);
      const target = field ? formRef.current?.elements.namedItem(field) : null;
      focusWhenReady(target instanceof HTMLElement ? target : from);
    } finally {
      setBusy(false);
    }
  };

  return (
    <WelcomeLayout
      wide
      title="Set up your shop"
      subtitle="One-time setup. Your account will be the shop's owner — it can't be removed, and only it manages other admins."
    >
      <form ref={formRef} id="setup-form" onSubmit={submit} onKeyDown={enterMovesNext} className="grid gap-4 sm:grid-cols-2" data-screen="setup">
        <Field label="Shop name" className="sm:col-span-2">
          <TextInput id="setup-shop-name" required placeholder="e.g. Sree Medicals" autoFocus {...text("shop_name")} />
        </Field>
        <Field label="Shop address" hint="As it should print on bills" className="sm:col-span-2">
          <TextInput id="setup-address" required placeholder="e.g. Near KSRTC stand, Aluva, Ernakulam 683101" {...text("address")} />
        </Field>
        <Field label="Phone" hint="Optional">
          <TextInput id="setup-phone" type="tel" {...text("phone")} />
        </Field>
        <div className="hidden sm:block" />
        <p className="rounded-lg bg-slate-50 px-3 py-2 text-xs text-slate-600 sm:col-span-2">
          Every bill must show the drug licence and the registered pharmacist (Drugs and Cosmetics Rules). You can change these later in Shop
          settings.
        </p>
        <Field label="Drug licence 20B" hint="Fill 20B, 21B or both">
          <TextInput id="setup-dl20b" required={form.drug_licence_21b.trim() === ""} placeholder="e.g. KL-EKM-123/20B" {...text("drug_licence_20b")} />
        </Field>
        <Field label="Drug licence 21B">
          <TextInput id="setup-dl21b" required={form.drug_licence_20b.trim() === ""} placeholder="e.g. KL-EKM-123/21B" {...text("drug_licence_21b")} />
        </Field>
        <Field label="Registered pharmacist" hint="The pharmacist in charge">
          <TextInput id="setup-pharmacist-name" required {...text("pharmacist_name")} />
        </Field>
        <Field label="Pharmacist registration no." hint="State Pharmacy Council">
          <TextInput id="setup-pharmacist-reg" required placeholder="e.g. KSPC 12345" {...text("pharmacist_reg_no")} />
        </Field>
        <div className="flex flex-col gap-1.5 sm:col-span-2">
          <span className="text-xs font-semibold tracking-wide text-slate-600 uppercase">GST registration</span>
          <div>
            <Segmented id="setup-gst-mode" label="GST registration" value={form.gst_mode} onChange={set("gst_mode")} options={GST_OPTIONS} />
          </div>
        </div>
        {registered && (
          <Field label="GSTIN" hint="15 characters; the first two digits are your state" className="sm:col-span-2">
            <TextInput id="setup-gstin" required maxLength={15} placeholder="32ABCDE1234F1Z5" className="font-mono uppercase" {...text("gstin")} />
          </Field>
        )}
        <h2 className="mt-2 border-t border-slate-200 pt-4 text-sm font-semibold text-ink-900 sm:col-span-2">Your owner login</h2>
        <Field label="Your name">
          <TextInput id="setup-display-name" required {...text("display_name")} />
        </Field>
        <Field label="Username">
          <TextInput id="setup-username" required autoCapitalize="none" spellCheck={false} {...text("username")} />
        </Field>
        <Field label="Login password" hint="At least 8 characters">
          <TextInput id="setup-password" type="password" required minLength={8} autoComplete="new-password" {...text("password")} />
        </Field>
        <Field label="Confirm password" error={pwWrong ? MISMATCH : undefined}>
          <TextInput id="setup-password2" type="password" required autoComplete="new-password" {...text("password2")} />
        </Field>
        <p className="rounded-lg bg-slate-50 px-3 py-2 text-xs text-slate-600 sm:col-span-2">
          Backups are encrypted with a separate password, so a lost pendrive cannot be read. Use something different from your login.
        </p>
        <Field label="Backup password" hint="At least 10 characters">
          <TextInput id="setup-backup-password" type="password" required minLength={10} autoComplete="new-password" {...text("backup_password")} />
        </Field>
        <Field label="Confirm backup password" error={backupWrong ? MISMATCH : undefined}>
          <TextInput id="setup-backup-password2" type="password" required autoComplete="new-password" {...text("backup_password2")} />
        </Field>
        <div className="scroll-my-4 space-y-3 sm:col-span-2" data-field>
          <ErrorBox error={error} id="setup-error" />
          <Button id="setup-submit" type="submit" className="w-full" busy={busy} disabled={pwWrong || backupWrong}>
            Create shop
          </Button>
          <button
            id="setup-restore"
            type="button"
            onClick={() => setRestoring(true)}
            className="w-full text-center text-sm font-medium text-brand-700 hover:underline"
          >
            Moving from another computer? Restore a backup instead
          </button>
        </div>
      </form>
    </WelcomeLayout>
  );
}
