import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Check, HeartPulse, LifeBuoy, ListChecks, ShieldCheck, Wrench } from "lucide-react";
import { normalizeError, saveFileDialog } from "../../lib/api";
import { Button, cx, Loading, SectionCard, SupportLink, useToast } from "../../lib/kit";
import { BACKUP_KEY, backupStatus, fileNameOf } from "../backup";
import { useSession } from "../session";
import { SUPPORT_CHECK_KEY, supportBundle, supportCheck } from "./calls";
import { computerText, healthRows, overallHealth, type Health } from "./settingsRules";

const DOT: Record<Health, { colour: string; text: string; label: string }> = {
  ok: { colour: "bg-green-600", text: "text-slate-600", label: "OK" },
  warn: { colour: "bg-amber-500", text: "text-amber-700", label: "Needs attention" },
  bad: { colour: "bg-red-600", text: "text-red-700", label: "Problem" },
};
const OVERALL: Record<Health, { tone: string; text: string }> = {
  ok: { tone: "border-green-200 bg-green-50 text-green-800", text: "Everything looks good." },
  warn: { tone: "border-amber-200 bg-amber-50 text-amber-900", text: "Working fine — one or more things need attention soon." },
  bad: { tone: "border-red-200 bg-red-50 text-red-800", text: "Something needs attention now — see below." },
};

const QUICK_FIXES: [string, string][] = [
  ["A staff member forgot their password", "An admin opens Staff, edits the person and sets a new password. They're asked to change it at their next sign-in."],
  [
    "The admin forgot the password",
    "On the sign-in screen choose “Forgot the admin password?”. WhatsApp support the challenge code; they'll send a one-time reset code for this computer.",
  ],
  [
    "The bill doesn't print, or prints the wrong size",
    "Check the printer is on and set as the default. Then open Shop settings → Bill printer and match the paper size. Use the preview there to test.",
  ],
  [
    "The pendrive doesn't show up in Backup",
    "Unplug it, wait 5 seconds and plug it in again — the list refreshes on its own. If it still doesn't appear, use “Another folder…” and pick the pendrive.",
  ],
  ["The screen locks too quickly", "Change Auto-lock in Settings → General (2 to 30 minutes)."],
  [
    "Moving Orvanta Crest to a new computer",
    "Take a backup to a pendrive on this computer first. Then install Orvanta Crest on the new computer and choose to restore that backup on its first screen.",
  ],
];

const today = () => new Date().toISOString().slice(0, 10);

function Step({ n, done, title, children }: { n: number; done?: boolean; title: string; children: React.ReactNode }) {
  return (
    <li className="flex gap-3 py-3">
      <span className={cx("grid size-7 shrink-0 place-items-center rounded-full text-sm font-semibold", done ? "bg-green-600 text-white" : "bg-brand-50 text-brand-700")}>
        {done ? <Check className="size-4" aria-label="Done" /> : n}
      </span>
      <div className="min-w-0 flex-1">
        <div className="text-sm font-medium text-slate-900">{title}</div>
        <div className="mt-1 text-sm text-slate-600">{children}</div>
      </div>
    </li>
  );
}

/** Support: the installation's health, the support file, and help. */
export function SupportTab({ toBackup }: { toBackup: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const check = useQuery({ queryKey: SUPPORT_CHECK_KEY, queryFn: () => supportCheck(api) });
  const backup = useQuery({ queryKey: BACKUP_KEY, queryFn: () => backupStatus(api) });
  const [saved, setSaved] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const rows = healthRows(check.data, backup.data, Date.now());
  const overall = OVERALL[overallHealth(rows)];
  const loading = check.isFetching || backup.isFetching;

  const saveBundle = async () => {
    try {
      const dest = await saveFileDialog({ defaultPath: `orvanta-support-${today()}.rvsup.json` });
      if (!dest) return;
      setSaving(true);
      const facts = await supportBundle(api, dest);
      setSaved(fileNameOf(dest));
      const sound = facts.integrity_ok && facts.audit_chain_ok && facts.ledger_problems.length === 0;
      toast("Support file saved — copy it to a pendrive", sound ? "success" : "warning");
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="space-y-5">
      <SectionCard
        title="System health"
        icon={HeartPulse}
        description="Checked live on this computer. Green means nothing to do."
        actions={
          <Button
            variant="secondary"
            size="sm"
            id="support-check-again"
            busy={loading}
            onClick={() => {
              void check.refetch();
              void backup.refetch();
            }}
          >
            Check again
          </Button>
        }
      >
        {check.isPending || backup.isPending ? (
          <Loading />
        ) : (
          <div className="space-y-3 py-4" id="support-health">
            {check.error && <p className="text-sm text-red-700">{normalizeError(check.error).message}</p>}
            <p className={cx("rounded-lg border px-3 py-2 text-sm font-medium", overall.tone)} id="support-overall">
              {overall.text}
            </p>
            <ul className="divide-y divide-slate-100">
              {rows.map((r) => (
                <li key={r.label} className="flex items-start gap-3 py-2.5" data-health={r.state}>
                  <span className={cx("mt-1.5 size-2.5 shrink-0 rounded-full", DOT[r.state].colour)} role="img" aria-label={DOT[r.state].label} />
                  <div>
                    <div className="text-sm font-medium text-slate-900">{r.label}</div>
                    <div className={cx("text-sm", DOT[r.state].text)}>{r.status}</div>
                    {r.fix && (
                      <div className="mt-0.5 text-xs text-slate-600">
                        What to do: {r.fix}
                        {r.backupLink && (
                          <>
                            <button type="button" className="font-medium text-brand-700 underline" onClick={toBackup}>
                              Backup & restore
                            </button>
                            .
                          </>
                        )}
                      </div>
                    )}
                  </div>
                </li>
              ))}
            </ul>
            {check.data && (
              <dl className="grid gap-3 rounded-lg bg-slate-50 p-3 text-sm sm:grid-cols-3" id="support-facts">
                <div>
                  <dt className="text-xs font-semibold tracking-wide text-slate-500 uppercase">Version</dt>
                  <dd className="text-slate-900">Orvanta Crest v{check.data.app_version}</dd>
                </div>
                <div>
                  <dt className="text-xs font-semibold tracking-wide text-slate-500 uppercase">Computer</dt>
                  <dd className="text-slate-900">{computerText(check.data.os, check.data.arch)}</dd>
                </div>
                <div>
                  <dt className="text-xs font-semibold tracking-wide text-slate-500 uppercase">Data format</dt>
                  <dd className="text-slate-900">v{check.data.schema_version}</dd>
                </div>
              </dl>
            )}
          </div>
        )}
      </SectionCard>

      <SectionCard title="Getting help" icon={LifeBuoy} description="Three steps. Support can usually fix things on WhatsApp with this file.">
        <ol className="divide-y divide-slate-100">
          <Step n={1} done={saved !== null} title="Save the support file">
            <div className="flex flex-wrap items-center gap-2">
              <Button variant="secondary" size="sm" id="support-save" busy={saving} onClick={() => void saveBundle()}>
                Save support file…
              </Button>
              {saved && <span id="support-saved"> Saved as {saved}</span>}
            </div>
          </Step>
          <Step n={2} title="Copy it to a pendrive">
            Or send it on WhatsApp/e-mail from this computer. The file is small and has <strong>no customer data</strong> (see below).
          </Step>
          <Step n={3} title="Contact support">
            <SupportLink />
            <p className="mt-1">Tell them what you were doing and any message you saw on the screen.</p>
          </Step>
        </ol>
      </SectionCard>

      <SectionCard title="Quick fixes" icon={Wrench} description="Common problems you can solve yourself.">
        <div className="divide-y divide-slate-100">
          {QUICK_FIXES.map(([q, a]) => (
            <details key={q} className="py-3">
              <summary className="cursor-pointer text-sm font-medium text-slate-900">{q}</summary>
              <p className="mt-1.5 text-sm text-slate-600">{a}</p>
            </details>
          ))}
        </div>
      </SectionCard>

      <SectionCard title="What the support file contains" icon={ListChecks}>
        <div className="grid gap-3 py-4 sm:grid-cols-2">
          <div className="rounded-lg border border-green-200 bg-green-50 p-3 text-sm text-green-800">
            <div className="mb-1 flex items-center gap-1.5 font-medium">
              <ShieldCheck className="size-4" aria-hidden /> Included
            </div>
            <ul className="list-disc space-y-0.5 pl-5">
              <li>The version of Orvanta Crest and the kind of computer</li>
              <li>Database and audit-log checks</li>
              <li>How many records of each kind (numbers only)</li>
              <li>When the last backup ran</li>
            </ul>
          </div>
          <div className="rounded-lg border border-slate-200 bg-slate-50 p-3 text-sm text-slate-700">
            <div className="mb-1 font-medium">Never included</div>
            <ul className="list-disc space-y-0.5 pl-5">
              <li>Customer names, phones, addresses</li>
              <li>Bills, prescriptions or stock</li>
              <li>Passwords, backup password or keys</li>
            </ul>
          </div>
        </div>
      </SectionCard>
    </div>
  );
}
