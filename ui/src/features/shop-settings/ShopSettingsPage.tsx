import { useRef, useState, type ChangeEvent, type ReactNode } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Building2, FileBadge, Printer, ReceiptText, Tags } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { enterMovesNext, focusWhenReady, usePageKeys } from "../../lib/keys";
import { Button, ErrorBox, Loading, PageHeader, SectionCard, Segmented, SettingRow, Switch, TextArea, TextInput, UnsavedBar, useToast } from "../../lib/kit";
import { navigate, useUnsavedGuard } from "../../lib/route";
import { useSession } from "../session";
import { BILLING_MISSING_KEY, SETTINGS_KEY, getSettings, saveSettings, type GstMode, type SchedulePolicy, type ShopSettings } from "./calls";
import { acrossKey, capitals, isDirty, numberOf, paperName, refusedSettingsKey, reseeded } from "./settingsForm";
import { printTestLabel } from "./testLabel";

type Key = keyof ShopSettings & string;

const GST_OPTIONS = [
  { value: "unregistered", label: "Not registered", hint: "Bill of supply, no GST" },
  { value: "regular", label: "Regular GST", hint: "Tax invoice, GST inside MRP" },
  { value: "composition", label: "Composition", hint: "Bill of supply, no GST charged" },
] as const;
const POLICY_OPTIONS = [
  { value: "warn", label: "Warn", hint: "Pharmacist can continue with a reason" },
  { value: "block", label: "Block", hint: "No sale until details are filled" },
] as const;
const LABEL_PAPER_OPTIONS = [
  { value: "roll", label: "Label roll" },
  { value: "a4", label: "A4 sheet" },
] as const;

/** The control's id for a settings key: where a refusal about the key takes the focus. */
const idOf = (key: Key) => `settings-${key.replace(/_/g, "-")}`;

interface Refusal {
  error: AppError;
  key: Key | null;
}

function Editor({ loaded, canEdit }: { loaded: ShopSettings; canEdit: boolean }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [working, setWorking] = useState<ShopSettings>(loaded);
  const [seen, setSeen] = useState(loaded);
  const [refusal, setRefusal] = useState<Refusal | null>(null);

  // A refetched record replaces the working copy only while nothing is edited.
  if (loaded !== seen) {
    setSeen(loaded);
    setWorking(reseeded(working, seen, loaded));
  }
  const dirty = isDirty(working, loaded);
  useUnsavedGuard(dirty, "Leave without saving the shop settings?");

  const save = useMutation({
    mutationFn: (s: ShopSettings) => saveSettings(api, s),
    onSuccess: (saved) => {
      setWorking(saved);
      setSeen(saved);
      client.setQueryData(SETTINGS_KEY, saved);
      void client.invalidateQueries({ queryKey: BILLING_MISSING_KEY });
      toast("Shop settings saved");
    },
    onError: (e, sent) => {
      const error = normalizeError(e);
      const key = refusedSettingsKey(error.message, sent);
      setRefusal({ error, key });
      if (key) {
        const control = document.getElementById(idOf(key));
        control?.closest("[data-setting-row]")?.scrollIntoView?.({ block: "nearest" });
        focusWhenReady(control);
      }
    },
  });
  const submit = () => {
    if (!dirty || save.isPending) return;
    setRefusal(null);
    save.mutate(working);
  };

  // Ctrl/Cmd+S anywhere on the screen; with nothing to save the key passes on.
  const submitRef = useRef({ dirty, submit });
  submitRef.current = { dirty, submit };
  usePageKeys((e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "s") return;
    if (!submitRef.current.dirty) return;
    e.preventDefault();
    submitRef.current.submit();
  });

  const set = <K extends Key>(key: K, value: ShopSettings[K]) => {
    if (!canEdit) return;
    setWorking((w) => ({ ...w, [key]: value }));
    setRefusal((r) => (r?.key === key ? null : r));
  };
  const errorAt = (...keys: Key[]) => (refusal?.key && keys.includes(refusal.key) ? refusal.error.message : undefined);
  const text = (key: Key, caps = false) => ({
    id: idOf(key),
    value: working[key] as string,
    disabled: !canEdit,
    "data-nav": "",
    "aria-invalid": errorAt(key) ? true : undefined,
    onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => set(key, caps ? capitals(e.target.value) : e.target.value),
  });
  const number = (key: Key, label: string) => ({
    id: idOf(key),
    type: "number",
    inputMode: "numeric" as const,
    min: 0,
    "aria-label": label,
    value: String(working[key]),
    disabled: !canEdit,
    "data-nav": "",
    onChange: (e: ChangeEvent<HTMLInputElement>) => set(key, numberOf(e.target.value)),
  });
  const row = (label: ReactNode, key: Key, control: ReactNode, hint?: ReactNode, errorKeys: Key[] = [key]) => (
    <SettingRow label={label} hint={hint} controlId={idOf(key)} error={errorAt(...errorKeys)}>
      {control}
    </SettingRow>
  );
  const toggle = (key: Key, label: string, hint?: string) => (
    <Switch id={idOf(key)} checked={working[key] as boolean} onChange={(v) => set(key, v)} label={label} hint={hint} />
  );
  const discard = () => {
    setWorking(loaded);
    setRefusal(null);
  };
  const across = acrossKey(working);
  const printLabel = () => {
    printTestLabel(working).catch((e: unknown) => toast(normalizeError(e).message, "error"));
  };

  return (
    <div onKeyDown={enterMovesNext} className="space-y-5 pb-4">
      {!canEdit && (
        <p className="rounded-lg border border-amber-200 bg-amber-50 px-4 py-2 text-sm text-amber-800" id="settings-read-only">
          Only an admin can change these.
        </p>
      )}

      <SectionCard title="Shop details" icon={Building2}>
        {row("Shop name", "shop_name", <TextInput {...text("shop_name")} />)}
        {row("Address ★", "address", <TextArea rows={2} {...text("address")} />, "As on the drug licence.")}
        {row("Phone", "phone", <TextInput type="tel" {...text("phone")} />)}
        {row("E-mail", "email", <TextInput type="email" {...text("email")} />)}
      </SectionCard>

      <SectionCard title="GST" icon={ReceiptText} description="Decides whether bills are tax invoices or bills of supply.">
        {row(
          "Registration",
          "gst_mode",
          <Segmented id={idOf("gst_mode")} label="Registration" value={working.gst_mode} options={GST_OPTIONS} onChange={(v: GstMode) => set("gst_mode", v)} />,
        )}
        {working.gst_mode !== "unregistered" &&
          row(
            "GSTIN ★",
            "gstin",
            <TextInput className="w-56 font-mono" maxLength={15} placeholder="32ABCDE1234F1Z5" {...text("gstin", true)} />,
            "15 characters. The first two digits are the state.",
          )}
        {row(
          "State code",
          "state_code",
          <TextInput className="w-20 font-mono" maxLength={2} inputMode="numeric" {...text("state_code")} />,
          "32 for Kerala. Customers in this state pay CGST + SGST, others IGST.",
        )}
      </SectionCard>

      <SectionCard title="Drug licence & pharmacist" icon={FileBadge} description="Printed on every bill, as the Drugs and Cosmetics Rules require.">
        {row("Licence 20B ★", "drug_licence_20b", <TextInput {...text("drug_licence_20b", true)} />, "Fill 20B, 21B or both.")}
        {row("Licence 21B", "drug_licence_21b", <TextInput {...text("drug_licence_21b", true)} />)}
        {row("Other licences", "drug_licence_other", <TextInput {...text("drug_licence_other", true)} />, "20 / 21 (Schedule C & C1), if any.")}
        {row("Pharmacist ★", "pharmacist_name", <TextInput {...text("pharmacist_name")} />, "The registered pharmacist in charge.")}
        {row("Registration no. ★", "pharmacist_reg_no", <TextInput {...text("pharmacist_reg_no", true)} />, "State Pharmacy Council registration.")}
      </SectionCard>

      <SectionCard title="Billing" icon={ReceiptText}>
        {row(
          "Bill number prefix",
          "invoice_prefix",
          <TextInput className="w-28 font-mono" maxLength={4} {...text("invoice_prefix", true)} />,
          "1–4 letters or digits, e.g. PH → PH/2627/000001.",
        )}
        {row(
          "Schedule H / H1 / X",
          "schedule_policy",
          <Segmented
            id={idOf("schedule_policy")}
            label="Schedule H / H1 / X"
            value={working.schedule_policy}
            options={POLICY_OPTIONS}
            onChange={(v: SchedulePolicy) => set("schedule_policy", v)}
          />,
          "When the prescription details are missing.",
        )}
        {row("Round off", "round_off", toggle("round_off", "Round bills to the nearest rupee", "Shown as its own line on the bill."))}
        {row(
          "UPI ID",
          "upi_vpa",
          <TextInput placeholder="sreemedicals@okaxis" {...text("upi_vpa")} />,
          "For the payment QR on bills. The app itself never goes online.",
        )}
        {row("Name on UPI", "upi_payee_name", <TextInput {...text("upi_payee_name")} />)}
        {row("Payment QR", "show_upi_qr", toggle("show_upi_qr", "Print a UPI QR on bills with an amount due"))}
      </SectionCard>

      <SectionCard title="Printing & labels" icon={Tags} description="Bill paper for this shop, and the size of shelf and pack labels.">
        {row(
          "Bill design",
          "bill_paper",
          <div className="flex flex-wrap items-center gap-3">
            <span className="text-sm font-medium text-slate-800" id={idOf("bill_paper")}>
              {paperName(working.bill_paper)}
            </span>
            <Button variant="secondary" size="sm" id="settings-bill-design" onClick={() => navigate("shop-settings/bill")}>
              Design the bill
            </Button>
          </div>,
          "Paper, logo, header, what prints on each line, footer — with a preview.",
        )}
        {row(
          "Label paper",
          "label_paper",
          <Segmented id={idOf("label_paper")} label="Label paper" value={working.label_paper} options={LABEL_PAPER_OPTIONS} onChange={(v) => set("label_paper", v)} />,
          "A label roll printer (TSC, Zebra, TVS), or A4 label sheets on any printer.",
        )}
        {row(
          "Label size",
          "label_width_mm",
          <div className="flex flex-wrap items-center gap-2 text-sm text-slate-700">
            <TextInput className="w-20" {...number("label_width_mm", "Label width mm")} /> ×
            <TextInput className="w-20" {...number("label_height_mm", "Label height mm")} /> mm
            <span className="ml-3">gap</span>
            <TextInput className="w-20" {...number("label_gap_mm", "Gap between labels mm")} /> mm
          </div>,
          "Width × height in mm, as printed on the label box.",
          ["label_width_mm", "label_height_mm", "label_gap_mm"],
        )}
        {row(
          "Labels across",
          across,
          <TextInput className="w-20" {...number(across, "Labels across")} />,
          working.label_paper === "a4" ? "Columns on the A4 sheet." : "Labels side by side on the roll.",
          ["label_columns", "label_sheet_columns"],
        )}
        <SettingRow label="On each label">
          <div className="space-y-3">
            {toggle("label_show_shop", "Shop name")}
            {toggle("label_show_mrp", "MRP")}
            {toggle("label_show_batch", "Batch and expiry")}
          </div>
        </SettingRow>
        <SettingRow label="Test">
          <Button variant="secondary" size="sm" id="settings-test-label" onClick={printLabel}>
            <Printer className="size-4" aria-hidden /> Print a test label
          </Button>
        </SettingRow>
      </SectionCard>

      {refusal && !refusal.key && <ErrorBox id="settings-error" error={refusal.error} />}

      {dirty && <UnsavedBar idPrefix="settings" saving={save.isPending} onDiscard={discard} onSave={submit} />}
    </div>
  );
}

/** Shop settings: what prints on every bill, the GST registration, billing and labels. */
export default function ShopSettingsPage() {
  const { api, can } = useSession();
  const query = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api) });
  return (
    <div data-screen="shop-settings">
      <PageHeader title="Shop settings" subtitle="Printed on every bill. A bill can't be made until the starred details are filled." />
      {query.data ? (
        <Editor loaded={query.data} canEdit={can("settings_manage")} />
      ) : query.error ? (
        <ErrorBox error={normalizeError(query.error)} />
      ) : (
        <Loading />
      )}
    </div>
  );
}
