import { useEffect, useState } from "react";
import { useMutation } from "@tanstack/react-query";
import { Crown, Eye, EyeOff, KeyRound, RefreshCw, ShieldCheck, ShoppingCart, Stethoscope, Warehouse, type LucideIcon } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { enterMovesNext } from "../../lib/keys";
import { Button, cx, Dialog, ErrorBox, Field, Switch, TextInput, useToast } from "../../lib/kit";
import { type User, useSession } from "../session";
import { adminResetPassword, removeUser, saveUser, transferOwnership, type UserInput } from "./calls";
import { SignaturePanel } from "./SignaturePanel";
import { accessTo, cleanUsername, generatePassword, ROLE_INFO, ROLES, rolesOf, toggleRole, type RoleKey } from "./staffRules";

export const ROLE_ICONS: Record<RoleKey, LucideIcon> = { admin: ShieldCheck, pharmacist: Stethoscope, store: Warehouse, cashier: ShoppingCart };

const MIN_PASSWORD = 8;
// The account's fields are one form with the footer's save as its submit button: Enter moves on
// field by field and, on the last one, saves.
const FORM_ID = "staff-form";

/** What the dialog holds: the account's input, with the password always a text. */
type Form = Omit<UserInput, "password"> & { password: string };

const formOf = (u: User | null): Form =>
  u
    ? { username: u.username, display_name: u.display_name, roles: rolesOf(u), active: u.active, qualification: u.qualification, registration_no: u.registration_no, password: "" }
    : { username: "", display_name: "", roles: ["cashier"], active: true, qualification: "", registration_no: "", password: "" };

function ResetPasswordBox({ account, onDone }: { account: User; onDone: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const [temp, setTemp] = useState("");
  const [generated, setGenerated] = useState(false);
  const reset = useMutation({
    mutationFn: () => adminResetPassword(api, account.id, temp),
    onSuccess: () => {
      toast(`Temporary password set — give it to ${account.display_name}`);
      setTemp("");
      setGenerated(false);
      onDone();
    },
  });
  const ready = temp.length >= MIN_PASSWORD;
  // Its own form, apart from the account's: Enter in its field sets the password, never saves the account.
  return (
    <form
      className="rounded-xl border border-slate-200 p-3"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready && !reset.isPending) reset.mutate();
      }}
    >
      <div className="mb-2 flex items-center gap-2 text-sm font-medium text-slate-800">
        <KeyRound className="size-4" aria-hidden /> Forgot their password?
      </div>
      <div className="flex gap-2">
        <TextInput
          id="staff-reset-password"
          className="flex-1 font-mono"
          type={generated ? "text" : "password"}
          placeholder="New temporary password"
          aria-label="New temporary password"
          value={temp}
          autoComplete="new-password"
          onChange={(e) => setTemp(e.target.value)}
        />
        <Button
          variant="secondary"
          aria-label="Generate"
          title="Generate"
          id="staff-reset-generate"
          onClick={() => {
            setTemp(generatePassword());
            setGenerated(true);
          }}
        >
          <RefreshCw className="size-4" aria-hidden />
        </Button>
        <Button variant="secondary" id="staff-reset-set" type="submit" disabled={!ready} busy={reset.isPending}>
          Set
        </Button>
      </div>
      <p className="mt-1.5 text-xs text-slate-500">They'll be asked to choose their own at next sign-in.</p>
      {reset.error && <div className="mt-2"><ErrorBox error={normalizeError(reset.error)} /></div>}
    </form>
  );
}

function RemoveBox({ account, onRemoved }: { account: User; onRemoved: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const [asking, setAsking] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const remove = useMutation({
    mutationFn: () => removeUser(api, account.id),
    onSuccess: () => {
      toast(`${account.display_name} removed from staff`, "warning");
      onRemoved();
    },
    onError: (e) => {
      setError(normalizeError(e));
      setAsking(false);
    },
  });
  return (
    <div className="rounded-xl border border-red-200 bg-red-50 p-3 text-sm text-red-800" id="staff-remove-box">
      {asking ? (
        <div className="flex flex-wrap items-center gap-2">
          <span className="mr-auto">Remove {account.display_name}? This can't be undone (you can add them again later).</span>
          <Button variant="secondary" size="sm" onClick={() => setAsking(false)}>
            Keep
          </Button>
          <Button variant="danger" size="sm" id="staff-remove-confirm" busy={remove.isPending} onClick={() => remove.mutate()}>
            Yes, remove
          </Button>
        </div>
      ) : (
        <div className="flex flex-wrap items-center gap-2">
          <span className="mr-auto">
            <strong>Remove from staff.</strong> They can't sign in and leave this list; their name stays on past reports and the audit log.
          </span>
          <Button
            variant="danger"
            size="sm"
            id="staff-remove"
            onClick={() => {
              setError(null);
              setAsking(true);
            }}
          >
            Remove…
          </Button>
        </div>
      )}
      {error && <div className="mt-2"><ErrorBox error={error} /></div>}
    </div>
  );
}

/** Hands the shop to another admin after the owner types their own password. */
export function HandOverDialog({ account, onClose, onDone }: { account: User; onClose: () => void; onDone: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const [password, setPassword] = useState("");
  const transfer = useMutation({
    mutationFn: () => transferOwnership(api, account.id, password),
    onSuccess: () => {
      toast(`${account.display_name} now owns the shop`, "warning");
      onDone();
    },
  });
  const ready = password.length >= MIN_PASSWORD;
  // After the dialog has put the focus on its first control.
  useEffect(() => document.getElementById("staff-handover-password")?.focus(), []);
  return (
    <Dialog
      open
      id="staff-handover"
      title="Hand over ownership"
      onClose={onClose}
      footer={
        <Button id="staff-handover-confirm" disabled={!ready} busy={transfer.isPending} onClick={() => transfer.mutate()}>
          Make {account.display_name} the owner
        </Button>
      }
    >
      <p className="text-sm text-slate-700">
        {account.display_name} will manage admins and can't be removed. You stay an admin, but only they can change your account afterwards.
      </p>
      <Field label="Your password, to confirm">
        <TextInput
          id="staff-handover-password"
          type="password"
          autoComplete="current-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && ready && !transfer.isPending) transfer.mutate();
          }}
        />
      </Field>
      <ErrorBox error={transfer.error ? normalizeError(transfer.error) : null} />
    </Dialog>
  );
}

/** One account: added or changed, its password reset, removed, its signature kept or handed ownership. */
export function AccountDialog({ account, iAmOwner, onClose, onChanged, onHandOver }: {
  account: User | null;
  iAmOwner: boolean;
  onClose: () => void;
  /** the list should be read again */
  onChanged: () => void;
  onHandOver: (account: User) => void;
}) {
  const { api, session } = useSession();
  const toast = useToast();
  const [form, setForm] = useState<Form>(() => formOf(account));
  const [showPassword, setShowPassword] = useState(false);
  const set = <K extends keyof Form>(key: K, value: Form[K]) => setForm((f) => ({ ...f, [key]: value }));
  const access = accessTo(account, form.roles, session.user.id, iAmOwner);
  const lockedName = access.ownerAccount && !access.self;
  const other = account !== null && !access.ownerAccount && !access.self;
  // After the dialog has put the focus on its first control.
  useEffect(() => document.getElementById("staff-display-name")?.focus(), []);

  const canSave = form.roles.length > 0;
  const save = useMutation({
    mutationFn: () =>
      saveUser(api, account, { ...form, password: account ? null : form.password }),
    onSuccess: () => {
      toast(account ? "Saved" : `${form.display_name} added — they set their own password at first sign-in`);
      onChanged();
      onClose();
    },
  });

  return (
    <Dialog
      open
      wide
      id="staff-dialog"
      title={account ? account.display_name : "Add staff"}
      onClose={onClose}
      footer={
        <Button id="staff-save" type="submit" form={FORM_ID} disabled={!canSave} busy={save.isPending}>
          {account ? "Save changes" : "Add staff"}
        </Button>
      }
    >
      {access.ownerAccount && (
        <p className="rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800" id="staff-owner-note">
          {access.self
            ? "You own this shop. Your account can't be removed or disabled; hand over ownership to another admin first if needed."
            : "This is the shop owner. Only they can change this account."}
        </p>
      )}
      <form
        id={FORM_ID}
        className="space-y-4"
        onKeyDown={enterMovesNext}
        onSubmit={(e) => {
          e.preventDefault();
          if (canSave && !save.isPending) save.mutate();
        }}
      >
        <div className="grid gap-4 sm:grid-cols-2">
          <Field label="Full name">
            <TextInput id="staff-display-name" data-nav="" value={form.display_name} disabled={lockedName} onChange={(e) => set("display_name", e.target.value)} />
          </Field>
          <Field label="Username" hint={account ? "Can't be changed" : "3–32 letters, digits, . or _"}>
            <TextInput
              id="staff-username"
              data-nav=""
              className="font-mono"
              value={form.username}
              disabled={account !== null}
              autoComplete="off"
              onChange={(e) => set("username", cleanUsername(e.target.value))}
            />
          </Field>
          <Field label="Qualification" hint="Printed under their signature">
            <TextInput
              id="staff-qualification"
              data-nav=""
              placeholder="e.g. D.Pharm, B.Pharm"
              value={form.qualification}
              disabled={lockedName}
              onChange={(e) => set("qualification", e.target.value)}
            />
          </Field>
          <Field label="Registration no.">
            <TextInput id="staff-registration-no" data-nav="" value={form.registration_no} disabled={lockedName} onChange={(e) => set("registration_no", e.target.value)} />
          </Field>
        </div>

        <fieldset>
          <legend className="flex w-full flex-wrap items-baseline gap-2 text-xs font-semibold tracking-wide text-slate-600 uppercase">
            Roles
            <span className="text-xs font-normal tracking-normal text-slate-500 normal-case">
              {access.ownerAccount
                ? "The owner is always an admin"
                : access.rolesLocked
                  ? "Only the owner can change an admin"
                  : "Tick more than one when the same person does both jobs."}
            </span>
          </legend>
          <div className="mt-2 grid gap-2 sm:grid-cols-2">
            {ROLES.map((role) => {
              const Icon = ROLE_ICONS[role];
              const on = form.roles.includes(role);
              const disabled = !on && (access.rolesLocked || (role === "admin" && !iAmOwner));
              const hint = ROLE_INFO[role].hint + (role === "admin" ? (iAmOwner ? " · can't be combined" : " · owner only") : "");
              return (
                <label
                  key={role}
                  className={cx(
                    "flex items-start gap-3 rounded-xl border p-3 text-sm",
                    on ? "border-brand-500 bg-brand-50" : "border-slate-200",
                    disabled ? "opacity-60" : "cursor-pointer",
                  )}
                >
                  <input
                    type="checkbox"
                    className="mt-1 size-4 accent-[var(--color-brand-600)]"
                    data-role={role}
                    checked={on}
                    disabled={disabled}
                    onChange={() => set("roles", toggleRole(form.roles, role))}
                  />
                  <Icon className="mt-0.5 size-4 shrink-0 text-slate-600" aria-hidden />
                  <span>
                    <span className="block font-medium text-slate-900">{ROLE_INFO[role].label}</span>
                    <span className="block text-xs text-slate-500">{hint}</span>
                  </span>
                </label>
              );
            })}
          </div>
          {form.roles.length === 0 && (
            <p className="mt-2 text-xs text-red-600" id="staff-no-role">
              Choose at least one role.
            </p>
          )}
        </fieldset>

        {!account && (
          <Field label="Temporary password" hint="Tell them this once; they choose their own at first sign-in. At least 8 characters.">
            <div className="flex gap-2">
              <div className="relative flex-1">
                <TextInput
                  id="staff-password"
                  data-nav=""
                  className="w-full pr-10 font-mono"
                  type={showPassword ? "text" : "password"}
                  autoComplete="new-password"
                  value={form.password}
                  onChange={(e) => set("password", e.target.value)}
                />
                <button
                  type="button"
                  tabIndex={-1}
                  aria-label={showPassword ? "Hide password" : "Show password"}
                  className="absolute inset-y-0 right-0 grid w-10 place-items-center text-slate-500"
                  onClick={() => setShowPassword((v) => !v)}
                >
                  {showPassword ? <EyeOff className="size-4" aria-hidden /> : <Eye className="size-4" aria-hidden />}
                </button>
              </div>
              <Button
                variant="secondary"
                id="staff-generate"
                onClick={() => {
                  set("password", generatePassword());
                  setShowPassword(true);
                }}
              >
                Generate
              </Button>
            </div>
          </Field>
        )}

        {other && (
          <div className="rounded-xl border border-slate-200 p-3">
            <Switch
              id="staff-active"
              label="Account active"
              hint={access.adminGuarded ? "Only the owner can disable an admin" : "Disabled accounts can't sign in. Turn it back on any time."}
              checked={form.active}
              onChange={(v) => {
                if (!access.adminGuarded) set("active", v);
              }}
            />
          </div>
        )}
      </form>

      {other && !access.adminGuarded && account && <ResetPasswordBox account={account} onDone={onChanged} />}

      {account && (
        <div>
          <div className="mb-2 text-xs font-semibold tracking-wide text-slate-600 uppercase">Signature on bills</div>
          <SignaturePanel userId={account.id} onChanged={onChanged} />
        </div>
      )}

      {iAmOwner && account && !access.self && account.active && account.role === "admin" && (
        <div className="flex flex-wrap items-center gap-2 rounded-xl border border-amber-200 bg-amber-50 p-3 text-sm text-amber-900">
          <Crown className="size-4 shrink-0" aria-hidden />
          <span className="mr-auto">
            <strong>Hand over ownership</strong> to {account.display_name}. You'll stay an admin.
          </span>
          <Button variant="secondary" size="sm" id="staff-handover-open" onClick={() => onHandOver(account)}>
            Make owner…
          </Button>
        </div>
      )}

      {other && !access.adminGuarded && account && (
        <RemoveBox
          account={account}
          onRemoved={() => {
            onChanged();
            onClose();
          }}
        />
      )}

      <ErrorBox id="staff-error" error={save.error ? normalizeError(save.error) : null} />
    </Dialog>
  );
}
