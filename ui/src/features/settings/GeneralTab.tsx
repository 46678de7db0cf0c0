import { useRef, useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Building2, Clock, DatabaseBackup, FileBadge, Printer, ShieldCheck } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { usePageKeys } from "../../lib/keys";
import { ErrorBox, Loading, SectionCard, Segmented, SelectInput, SettingRow, UnsavedBar, useToast } from "../../lib/kit";
import { hourText } from "../backup";
import { SETTINGS_KEY, useSession } from "../session";
import { getSettings, saveSettings, type ShopSettings } from "../shop-settings";
import { PrintersCard } from "./PrintersCard";
import { idleChoices } from "./settingsRules";

const HOURS = Array.from({ length: 24 }, (_, h) => h);
const afterHours = (h: number) => h >= 18 || h <= 5;

function Tile({ title, text, icon: Icon }: { title: string; text: string; icon: typeof Building2 }) {
  return (
    <a href="#/shop-settings" className="flex items-start gap-3 rounded-xl border border-slate-200 p-3 hover:border-brand-500 focus-visible:outline-2 focus-visible:outline-brand-500">
      <Icon className="mt-0.5 size-5 text-brand-700" aria-hidden />
      <span>
        <span className="block text-sm font-medium text-slate-900">{title}</span>
        <span className="block text-xs text-slate-500">{text}</span>
      </span>
    </a>
  );
}

function Editor({ loaded }: { loaded: ShopSettings }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [working, setWorking] = useState(loaded);
  const dirty = working.idle_minutes !== loaded.idle_minutes || working.backup_hour !== loaded.backup_hour;
  const save = useMutation({
    mutationFn: () => saveSettings(api, working),
    onSuccess: (saved) => {
      setWorking(saved as typeof working);
      void client.invalidateQueries({ queryKey: SETTINGS_KEY });
      toast("Settings saved");
    },
    onError: (e) => toast(normalizeError(e).message, "error"),
  });
  const submitRef = useRef(() => {});
  submitRef.current = () => {
    if (dirty && !save.isPending) save.mutate();
  };
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  usePageKeys((e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "s" || !dirtyRef.current) return;
    e.preventDefault();
    submitRef.current();
  });

  return (
    <div className="space-y-5 pb-4">
      <SectionCard title="Security" icon={ShieldCheck} description="Protect customer data when the counter is left unattended.">
        <SettingRow label="Auto-lock after" hint="The screen locks after this many minutes without use. Unlock with your password." controlId="settings-idle-minutes">
          <Segmented
            id="settings-idle-minutes"
            label="Auto-lock after"
            value={String(working.idle_minutes)}
            options={idleChoices(working.idle_minutes).map((m) => ({ value: String(m), label: `${m} min` }))}
            onChange={(v) => setWorking((w) => ({ ...w, idle_minutes: Number(v) }))}
          />
        </SettingRow>
      </SectionCard>
      <SectionCard
        title="Daily backup"
        icon={DatabaseBackup}
        description="An encrypted copy is saved every day, every 2 hours while you work, and whenever Orvanta Crest closes."
      >
        <SettingRow label="Back up after" hint="The first time Orvanta Crest is open after this hour each day." controlId="settings-backup-hour">
          <SelectInput
            id="settings-backup-hour"
            className="w-56"
            value={working.backup_hour}
            onChange={(e) => setWorking((w) => ({ ...w, backup_hour: Number(e.target.value) }))}
          >
            {HOURS.map((h) => (
              <option key={h} value={h}>
                {hourText(h)}
                {afterHours(h) ? " · after hours" : ""}
              </option>
            ))}
          </SelectInput>
        </SettingRow>
      </SectionCard>
      <SectionCard title="Shop setup" icon={Building2} description="Everything printed on bills lives in Shop settings.">
        <div className="grid gap-3 py-4 sm:grid-cols-3">
          <Tile icon={Building2} title="Shop details" text="Name, address, GSTIN, drug licences" />
          <Tile icon={FileBadge} title="Pharmacist & billing" text="Pharmacist on the bill, schedule drugs, UPI" />
          <Tile icon={Printer} title="Bill printer" text="Thermal, A5, A4, dot-matrix" />
        </div>
      </SectionCard>
      <PrintersCard />
      {dirty && (
        <UnsavedBar idPrefix="general" saving={save.isPending} onDiscard={() => setWorking(loaded)} onSave={() => submitRef.current()}
          icon={<Clock className="size-4" aria-hidden />} />
      )}
    </div>
  );
}

/** General: the auto-lock time and the daily backup hour of this shop. */
export function GeneralTab() {
  const { api } = useSession();
  const query = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api) });
  if (query.error) return <ErrorBox error={normalizeError(query.error)} />;
  if (!query.data) return <Loading />;
  // A reload after a save brings the saved record; the editor starts again from it.
  const loaded = query.data;
  return <Editor key={JSON.stringify([loaded.idle_minutes, loaded.backup_hour])} loaded={loaded} />;
}
