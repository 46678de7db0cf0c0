import { Check, Monitor, Moon, Palette, Sun, Type, Wind } from "lucide-react";
import { ACCENTS, DEFAULT_APPEARANCE, type FontId, type Mode, type Size } from "../../lib/appearance";
import { Button, cx, SectionCard, Segmented, SettingRow, Switch } from "../../lib/kit";
import { useSession } from "../session";

const MODES: { value: Mode; label: string; icon: typeof Sun }[] = [
  { value: "light", label: "Light", icon: Sun },
  { value: "dark", label: "Dark", icon: Moon },
  { value: "system", label: "Match computer", icon: Monitor },
];
const SIZES: { value: Size; label: string; px: number }[] = [
  { value: "sm", label: "Small", px: 13 },
  { value: "md", label: "Default", px: 14 },
  { value: "lg", label: "Large", px: 16 },
  { value: "xl", label: "Extra large", px: 17.5 },
];
const FONTS: { value: FontId; label: string; hint: string; family: string }[] = [
  { value: "poppins", label: "Poppins", hint: "Default, friendly", family: '"Poppins", sans-serif' },
  { value: "inter", label: "Inter", hint: "Compact, great for numbers", family: '"Inter Variable", sans-serif' },
  { value: "readable", label: "Atkinson Hyperlegible", hint: "Designed for low vision", family: '"Atkinson Hyperlegible", sans-serif' },
  { value: "system", label: "System", hint: "Your computer's font", family: "system-ui, sans-serif" },
];

// A sketch of the screen in a fixed palette: a dark sidebar and two panels.
function Sketch({ dark }: { dark: boolean }) {
  return (
    <span className="flex h-12 flex-1 overflow-hidden" style={{ background: dark ? "#0b1118" : "#f8f5ef" }}>
      <span className="w-1/4" style={{ background: "#0b2117" }} />
      <span className="flex flex-1 flex-col gap-1 p-1.5">
        <span className="h-3 rounded-sm" style={{ background: dark ? "#1e2936" : "#ffffff" }} />
        <span className="flex-1 rounded-sm" style={{ background: dark ? "#1e2936" : "#ffffff" }} />
      </span>
    </span>
  );
}

function RadioCard({ on, onPick, children, id, label }: { on: boolean; onPick: () => void; children: React.ReactNode; id?: string; label: string }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={on}
      aria-label={label}
      id={id}
      onClick={onPick}
      className={cx(
        "relative rounded-xl border p-2 text-left transition-colors focus-visible:outline-2 focus-visible:outline-brand-500",
        on ? "border-brand-500 ring-2 ring-brand-500/40" : "border-slate-200 hover:border-slate-300",
      )}
    >
      {on && (
        <span className="absolute top-1.5 right-1.5 grid size-5 place-items-center rounded-full bg-brand-600 text-white">
          <Check className="size-3" aria-hidden />
        </span>
      )}
      {children}
    </button>
  );
}

/** Appearance: this user's look on this computer, applied at once. */
export function AppearanceTab() {
  const { session, look: control } = useSession();
  const { look, update, reset } = control;
  const isDefault = JSON.stringify(look) === JSON.stringify({ ...DEFAULT_APPEARANCE });
  const group = (gradient: boolean) => ACCENTS.filter((a) => a.swatch[1].startsWith("linear-gradient") === gradient);
  const sample = SIZES.find((s) => s.value === look.size) ?? SIZES[1]!;

  return (
    <div className="space-y-5">
      <div className="flex flex-wrap items-center gap-3 rounded-xl border border-slate-200 bg-white px-4 py-3 text-sm text-slate-700">
        <span className="mr-auto">
          Only for <strong>{session.user.display_name}</strong> on this computer. Changes apply straight away. Printed reports and bills don't change.
        </span>
        <Button variant="secondary" size="sm" id="appearance-reset" disabled={isDefault} onClick={reset}>
          Reset to default
        </Button>
      </div>

      <SectionCard title="Theme" icon={Sun} description="Light for bright rooms, dark for late shifts.">
        <div role="radiogroup" aria-label="Theme" className="grid gap-3 py-4 sm:grid-cols-3">
          {MODES.map((m) => (
            <RadioCard key={m.value} label={m.label} id={`appearance-mode-${m.value}`} on={look.mode === m.value} onPick={() => update({ mode: m.value })}>
              <span className="palette-fixed flex overflow-hidden rounded-lg border border-slate-200">
                {m.value === "system" ? (
                  <>
                    <Sketch dark={false} />
                    <Sketch dark />
                  </>
                ) : (
                  <Sketch dark={m.value === "dark"} />
                )}
              </span>
              <span className="mt-2 flex items-center gap-1.5 text-sm font-medium text-slate-900">
                <m.icon className="size-4" aria-hidden /> {m.label}
              </span>
            </RadioCard>
          ))}
        </div>
      </SectionCard>

      <SectionCard title="Colour" icon={Palette} description="The accent used for buttons, highlights and the active menu item.">
        {[
          ["Gradients", group(true)],
          ["Solid colours", group(false)],
        ].map(([title, accents]) => (
          <div key={title as string} className="py-4">
            <div className="mb-2 text-xs font-semibold tracking-wide text-slate-600 uppercase">{title as string}</div>
            <div role="radiogroup" aria-label={title as string} className="grid grid-cols-2 gap-2 sm:grid-cols-3 lg:grid-cols-5">
              {(accents as typeof ACCENTS).map((a) => (
                <RadioCard key={a.id} label={a.label} id={`appearance-accent-${a.id}`} on={look.accent === a.id} onPick={() => update({ accent: a.id })}>
                  <span className="flex gap-1">
                    {a.swatch.map((colour, i) => (
                      <span key={i} className="h-6 flex-1 rounded" style={{ background: colour }} />
                    ))}
                  </span>
                  <span className="mt-1.5 block text-xs font-medium text-slate-800">{a.label}</span>
                </RadioCard>
              ))}
            </div>
          </div>
        ))}
      </SectionCard>

      <SectionCard title="Text" icon={Type} description="Make everything bigger or smaller, and pick the font that reads best for you.">
        <SettingRow label="Text size" hint="Scales the whole screen, buttons included." controlId="appearance-size">
          <Segmented id="appearance-size" label="Text size" value={look.size} options={SIZES} onChange={(v) => update({ size: v })} />
          <p className="mt-2 text-slate-700" style={{ fontSize: `${sample.px}px` }}>
            Sample: Dolo 650 Tablet · 1 strip of 15 · ₹32.50
          </p>
        </SettingRow>
        <SettingRow label="Font">
          <div role="radiogroup" aria-label="Font" className="grid gap-2 sm:grid-cols-2">
            {FONTS.map((f) => (
              <RadioCard key={f.value} label={f.label} id={`appearance-font-${f.value}`} on={look.font === f.value} onPick={() => update({ font: f.value })}>
                <span className="block text-sm font-medium text-slate-900" style={{ fontFamily: f.family }}>
                  {f.label} — 0123456789
                </span>
                <span className="block text-xs text-slate-500">{f.hint}</span>
              </RadioCard>
            ))}
          </div>
        </SettingRow>
      </SectionCard>

      <SectionCard title="Motion" icon={Wind}>
        <div className="py-4">
          <Switch
            id="appearance-reduce-motion"
            label="Reduce animations"
            hint="Turns off sliding and fading — useful on slower computers or if motion is uncomfortable."
            checked={look.reduceMotion}
            onChange={(v) => update({ reduceMotion: v })}
          />
        </div>
      </SectionCard>
    </div>
  );
}
