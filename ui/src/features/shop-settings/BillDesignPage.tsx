import { useLayoutEffect, useMemo, useRef, useState, type ChangeEvent, type ReactNode } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, FileText, Palette, PanelBottom, PanelTop, Printer, Rows3 } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { Button, ErrorBox, Loading, PageHeader, SectionCard, Segmented, SelectInput, SettingRow, Switch, TextArea, TextInput, UnsavedBar, useToast } from "../../lib/kit";
import { navigate, useUnsavedGuard } from "../../lib/route";
import { usePageKeys } from "../../lib/keys";
import { billPageSetup, printBillPayload, SaleBill, sampleBill } from "../printing";
import { useSession } from "../session";
import { cappedNumber, logoProblem, paperFamily, paperWidthMm, previewZoom } from "./billDesign";
import { SETTINGS_KEY, getSettings, saveSettings, type ShopSettings } from "./calls";
import { PAPER_NAMES, isDirty } from "./settingsForm";

type Key = keyof ShopSettings & string;

const ORIENTATIONS = [
  { value: "portrait", label: "Upright" },
  { value: "landscape", label: "Sideways" },
] as const;
const COPIES = [
  { value: "1", label: "1" },
  { value: "2", label: "2" },
  { value: "3", label: "3" },
] as const;
const ACCENTS = [
  { value: "green", label: "Green" },
  { value: "blue", label: "Blue" },
  { value: "black", label: "Black" },
] as const;

const idOf = (key: Key) => `bill-${key.replace(/_/g, "-")}`;

/** The sample bill in a white page of the paper's width, shrunk to fit the box. */
function Preview({ settings }: { settings: ShopSettings }) {
  const box = useRef<HTMLDivElement>(null);
  const [boxWidth, setBoxWidth] = useState(0);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    setBoxWidth(el.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(() => setBoxWidth(el.clientWidth));
    watch.observe(el);
    return () => watch.disconnect();
  }, []);
  const sample = useMemo(() => sampleBill(settings), [settings]);
  const width = paperWidthMm(settings);
  const zoom = boxWidth > 0 ? previewZoom(boxWidth, width) : 1;
  return (
    <div ref={box} className="max-h-[75vh] overflow-auto rounded-xl border border-slate-200 bg-slate-100" id="bill-preview">
      <div className="palette-fixed bg-white text-slate-900 shadow-sm" style={{ width: `${width}mm`, padding: billPageSetup(settings).margin, zoom }}>
        <SaleBill print={sample} qr={null} />
      </div>
    </div>
  );
}

function Designer({ loaded, canEdit }: { loaded: ShopSettings; canEdit: boolean }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [working, setWorking] = useState<ShopSettings>(loaded);
  const [seen, setSeen] = useState(loaded);
  const [error, setError] = useState<AppError | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  // A record that comes from elsewhere replaces the copy, edits and all.
  if (loaded !== seen) {
    setSeen(loaded);
    setWorking(loaded);
  }
  const dirty = isDirty(working, loaded);
  useUnsavedGuard(dirty, "Leave without saving the bill design?");

  const save = useMutation({
    mutationFn: (s: ShopSettings) => saveSettings(api, s),
    onSuccess: (saved) => {
      setWorking(saved);
      setSeen(saved);
      client.setQueryData(SETTINGS_KEY, saved);
      toast("Bill design saved");
    },
    onError: (e) => setError(normalizeError(e)),
  });
  const submit = () => {
    if (!dirty || save.isPending) return;
    setError(null);
    save.mutate(working);
  };
  const submitRef = useRef({ dirty, submit });
  submitRef.current = { dirty, submit };
  usePageKeys((e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "s") return;
    if (!submitRef.current.dirty) return;
    e.preventDefault();
    submitRef.current.submit();
  });

  const set = (key: Key, value: unknown) => {
    if (!canEdit) return;
    setWorking((w) => ({ ...w, [key]: value }));
  };
  const w = working as ShopSettings & Record<string, unknown>;
  const flag = (key: Key) => !!w[key];
  const family = paperFamily(w.bill_paper);
  const sheet = family === "sheet";
  const thermal = family === "thermal";
  const dotMatrix = family === "dot_matrix";
  const hideHeaderKey: Key = dotMatrix ? "dot_matrix_hide_header" : "bill_hide_header";
  const headerHidden = (sheet || dotMatrix) && flag(hideHeaderKey);
  const footerHidden = sheet && flag("bill_hide_footer");
  const logo = w.logo_data_url;

  const toggle = (key: Key, label: string, hint?: string) => (
    <Switch id={idOf(key)} checked={flag(key)} disabled={!canEdit} onChange={(v) => set(key, v)} label={label} hint={hint} />
  );
  const numberBox = (key: Key, label: string, cap: number) => (
    <TextInput
      id={idOf(key)}
      className="w-24"
      inputMode="numeric"
      aria-label={label}
      disabled={!canEdit}
      value={String(w[key] ?? 0)}
      onChange={(e) => set(key, cappedNumber(e.target.value, cap))}
    />
  );
  const text = (key: Key, { rows, placeholder, max }: { rows?: number; placeholder?: string; max?: number } = {}) => {
    const props = {
      id: idOf(key),
      value: (w[key] as string | undefined) ?? "",
      disabled: !canEdit,
      maxLength: max,
      placeholder,
      onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => set(key, e.target.value),
    };
    return rows ? <TextArea rows={rows} {...props} /> : <TextInput {...props} />;
  };
  const slider = (key: Key, label: string) => {
    const value = Number(w[key]) || 100;
    return (
      <label className="flex items-center gap-3 text-sm text-slate-700">
        <span className="w-32 shrink-0">{label}</span>
        <input
          id={idOf(key)}
          type="range"
          min={70}
          max={150}
          step={5}
          value={value}
          disabled={!canEdit}
          onChange={(e) => set(key, Number(e.target.value))}
          className="min-w-0 flex-1 accent-brand-600"
        />
        <span className="w-14 shrink-0 text-right whitespace-nowrap tabular-nums">{value} %</span>
      </label>
    );
  };
  const pickLogo = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = "";
    if (!file || !canEdit) return;
    const problem = logoProblem(file);
    if (problem) {
      setError({ code: "validation", message: problem });
      return;
    }
    const reader = new FileReader();
    reader.onload = () => {
      set("logo_data_url", String(reader.result));
      setError(null);
    };
    reader.readAsDataURL(file);
  };
  const printSample = () => {
    void printBillPayload(sampleBill(working));
  };
  const row = (label: ReactNode, key: Key | null, control: ReactNode, hint?: ReactNode) => (
    <SettingRow label={label} hint={hint} controlId={key ? idOf(key) : undefined}>
      {control}
    </SettingRow>
  );

  return (
    <div className="space-y-5 pb-4">
      {!canEdit && (
        <p className="rounded-lg border border-amber-200 bg-amber-50 px-4 py-2 text-sm text-amber-800" id="bill-read-only">
          Only an admin can change these.
        </p>
      )}
      <div className="grid gap-5 xl:grid-cols-[minmax(0,1fr)_minmax(0,1fr)]">
        <div className="space-y-5">
          <SectionCard title="Paper" icon={FileText}>
            {row(
              "Bill paper",
              "bill_paper",
              <SelectInput id={idOf("bill_paper")} disabled={!canEdit} value={w.bill_paper} onChange={(e) => set("bill_paper", e.target.value)}>
                {Object.entries(PAPER_NAMES).map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </SelectInput>,
            )}
            {["a4", "a5", "a6"].includes(w.bill_paper) &&
              row(
                "Orientation",
                "bill_orientation",
                <Segmented
                  id={idOf("bill_orientation")}
                  label="Orientation"
                  value={w.bill_orientation === "landscape" ? "landscape" : "portrait"}
                  options={ORIENTATIONS}
                  onChange={(v) => set("bill_orientation", v)}
                />,
              )}
            {w.bill_paper === "custom" &&
              row(
                "Size",
                "bill_custom_width_mm",
                <div className="flex items-center gap-2 text-sm text-slate-700">
                  {numberBox("bill_custom_width_mm", "Width mm", 500)} ×{numberBox("bill_custom_height_mm", "Height mm", 500)} mm
                </div>,
                "Width × height in mm.",
              )}
            {dotMatrix &&
              row(
                "Copies",
                "dot_matrix_copies",
                <Segmented
                  id={idOf("dot_matrix_copies")}
                  label="Copies"
                  value={String(Math.min(3, Math.max(1, Number(w.dot_matrix_copies) || 1))) as "1" | "2" | "3"}
                  options={COPIES}
                  onChange={(v) => set("dot_matrix_copies", Number(v))}
                />,
                "Each extra copy is marked Duplicate.",
              )}
          </SectionCard>

          <SectionCard title="Top of the bill" icon={PanelTop} description="Shop name, address, licences and GSTIN always print unless you use pre-printed bill pads.">
            {(sheet || dotMatrix) &&
              row(
                "Pre-printed bill pads",
                hideHeaderKey,
                toggle(hideHeaderKey, "Don't print our header"),
                "Your pads already have the shop name printed: leave that space blank.",
              )}
            {headerHidden &&
              row("Blank space at the top", "bill_content_offset_mm", numberBox("bill_content_offset_mm", "Blank space at the top mm", 80), "Height of the pad's printed header, in mm.")}
            {(sheet || thermal) &&
              row(
                "Logo",
                "logo_data_url",
                <div className="space-y-3">
                  <div className="flex flex-wrap items-center gap-3">
                    {logo && <img src={logo} alt="Shop logo" className="max-h-14 max-w-28 rounded border border-slate-200 bg-white object-contain p-1" />}
                    <Button id="bill-logo-pick" variant="secondary" size="sm" disabled={!canEdit} onClick={() => fileInput.current?.click()}>
                      {logo ? "Change" : "Add logo"}
                    </Button>
                    {logo && (
                      <Button id="bill-logo-remove" variant="ghost" size="sm" disabled={!canEdit} onClick={() => set("logo_data_url", "")}>
                        Remove
                      </Button>
                    )}
                    <input ref={fileInput} type="file" accept="image/png,image/jpeg" className="hidden" onChange={pickLogo} />
                  </div>
                  {thermal && logo && toggle("thermal_show_logo", "Print the logo on the roll", "Dark logos print best on thermal paper.")}
                </div>,
                "PNG or JPEG, under 200 KB.",
              )}
            {sheet &&
              !headerHidden &&
              row(
                "Sizes",
                null,
                <div className="space-y-2">
                  {logo && slider("bill_logo_scale", "Logo size")}
                  {slider("bill_name_scale", "Shop name size")}
                  {slider("bill_address_scale", "Address size")}
                </div>,
              )}
            {(thermal || (dotMatrix && !headerHidden)) &&
              row(
                "Lines under the name",
                thermal ? "thermal_header_lines" : "dot_matrix_header_lines",
                text(thermal ? "thermal_header_lines" : "dot_matrix_header_lines", { rows: 3, placeholder: w.address }),
                "Up to 6 lines. Empty = address and phone from Shop settings.",
              )}
          </SectionCard>

          <SectionCard title="On each bill" icon={Rows3} description="Batch, expiry and maker always print — the Drugs Rules need them on a retail bill.">
            {!dotMatrix &&
              row(
                "Medicine lines",
                null,
                <div className="space-y-3">
                  {sheet && toggle("bill_show_hsn", "HSN code under the name")}
                  {sheet && w.gst_mode === "regular" && toggle("bill_show_gst_rate", "GST % column", "The GST summary under the bill always prints.")}
                  {toggle("bill_show_discount", "Discount on each line", "Only when the bill has a discount.")}
                </div>,
              )}
            {row(
              "Totals",
              null,
              <div className="space-y-3">
                {!dotMatrix && toggle("bill_show_savings", "“You saved ₹…” line", "Customers like seeing it. Only when there is a discount.")}
                {toggle("bill_show_words", "Amount in words")}
              </div>,
            )}
          </SectionCard>

          <SectionCard title="Bottom of the bill" icon={PanelBottom}>
            {sheet && row("Pre-printed footer", "bill_hide_footer", toggle("bill_hide_footer", "Don't print our footer"), "Your pads already have a printed footer.")}
            {!footerHidden &&
              row(
                "Footer line",
                thermal ? "thermal_footer_text" : dotMatrix ? "dot_matrix_footer_text" : "bill_footer",
                text(thermal ? "thermal_footer_text" : dotMatrix ? "dot_matrix_footer_text" : "bill_footer", { max: 200 }),
                "A thank-you, timings or a phone number.",
              )}
            {sheet && !footerHidden && row("Small print", "bill_terms", text("bill_terms", { rows: 2, max: 200 }), "E.g. the return policy. Leave empty for none.")}
            {footerHidden &&
              row(
                "Blank space at the bottom",
                "bill_content_bottom_offset_mm",
                numberBox("bill_content_bottom_offset_mm", "Blank space at the bottom mm", 80),
                "Height of the pad's printed footer, in mm.",
              )}
            {sheet && row("Who billed", "bill_show_printed_by", toggle("bill_show_printed_by", "Billed by … · Printed by … in small print"))}
          </SectionCard>

          {sheet && (
            <SectionCard title="Colour" icon={Palette} description="Headings and lines. Choose black for a black-and-white printer.">
              {row(
                "Bill colour",
                "bill_accent",
                <Segmented
                  id={idOf("bill_accent")}
                  label="Bill colour"
                  value={w.bill_accent === "blue" || w.bill_accent === "black" ? w.bill_accent : "green"}
                  options={ACCENTS}
                  onChange={(v) => set("bill_accent", v)}
                />,
              )}
            </SectionCard>
          )}
        </div>

        <div className="space-y-3 xl:sticky xl:top-4 xl:self-start">
          <Preview settings={working} />
          <div className="flex flex-wrap items-center justify-between gap-3">
            <p className="text-sm text-slate-600">A sample bill with your settings. Print one to check it on real paper.</p>
            <Button id="bill-print-sample" variant="secondary" size="sm" onClick={printSample}>
              <Printer className="size-4" aria-hidden /> Print a sample
            </Button>
          </div>
        </div>
      </div>

      <ErrorBox id="bill-error" error={error} />

      {dirty && <UnsavedBar idPrefix="bill" saving={save.isPending} onDiscard={() => setWorking(loaded)} onSave={submit} />}
    </div>
  );
}

/** Bill design: how a bill looks, with a live sample beside the form. */
export default function BillDesignPage() {
  const { api, can } = useSession();
  const query = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api) });
  return (
    <div data-screen="bill-design">
      <PageHeader
        title="Bill design"
        subtitle="Paper, header, what prints on each line, and the footer. The preview shows a sample bill."
        actions={
          <Button id="bill-back" variant="secondary" onClick={() => navigate("shop-settings")}>
            <ArrowLeft className="size-4" aria-hidden /> Shop settings
          </Button>
        }
      />
      {query.data ? (
        <Designer loaded={query.data} canEdit={can("settings_manage")} />
      ) : query.error ? (
        <ErrorBox error={normalizeError(query.error)} />
      ) : (
        <Loading />
      )}
    </div>
  );
}
