import { useCallback, useEffect, useState } from "react";
import { readStored, writeStored } from "./storage";

export type Mode = "light" | "dark" | "system";
export type Size = "sm" | "md" | "lg" | "xl";
export type FontId = "poppins" | "inter" | "readable" | "system";

export interface Appearance {
  mode: Mode;
  accent: string;
  size: Size;
  font: FontId;
  reduceMotion: boolean;
}

export const APPEARANCE_VERSION = 3;

export const DEFAULT_APPEARANCE: Readonly<Appearance> = Object.freeze({
  mode: "light",
  accent: "pharma",
  size: "md",
  font: "poppins",
  reduceMotion: false,
});

export interface Accent {
  id: string;
  label: string;
  /** light tint, the colour or gradient, dark shade */
  swatch: [string, string, string];
}

const g = (a: string, b: string) => `linear-gradient(135deg, ${a}, ${b})`;
export const ACCENTS: readonly Accent[] = [
  { id: "pharma", label: "Pharma green", swatch: ["#d8f7e4", g("#15803d", "#1fb86a"), "#0b2117"] },
  { id: "lagoon", label: "Lagoon", swatch: ["#e3f1fb", g("#1c75bc", "#1ebdcd"), "#155c93"] },
  { id: "sunset", label: "Sunset", swatch: ["#ffe4e6", g("#e11d48", "#ea580c"), "#9f1239"] },
  { id: "aurora", label: "Aurora", swatch: ["#d1fae5", g("#059669", "#0891b2"), "#065f46"] },
  { id: "twilight", label: "Twilight", swatch: ["#e0e7ff", g("#4f46e5", "#9333ea"), "#3730a3"] },
  { id: "royal", label: "Royal", swatch: ["#dbeafe", g("#2563eb", "#7c3aed"), "#1e40af"] },
  { id: "saffron", label: "Saffron", swatch: ["#fef3c7", g("#b45309", "#c2410c"), "#78350f"] },
  { id: "berry", label: "Berry", swatch: ["#fce7f3", g("#db2777", "#a21caf"), "#9d174d"] },
  { id: "forest", label: "Forest", swatch: ["#dcfce7", g("#15803d", "#4d7c0f"), "#14532d"] },
  { id: "aqua", label: "Aqua", swatch: ["#e0fbff", "#1ebdcd", "#158294"] },
  { id: "gold", label: "Ink & Gold", swatch: ["#f7ecd5", "#8a6424", "#0b1b2b"] },
  { id: "teal", label: "Teal", swatch: ["#ccfbf1", "#0f766e", "#134e4a"] },
  { id: "ocean", label: "Ocean", swatch: ["#dbeafe", "#1d4ed8", "#1e3a8a"] },
  { id: "indigo", label: "Indigo", swatch: ["#e0e7ff", "#4338ca", "#312e81"] },
  { id: "violet", label: "Violet", swatch: ["#ede9fe", "#6d28d9", "#4c1d95"] },
  { id: "rose", label: "Rose", swatch: ["#ffe4e6", "#be123c", "#881337"] },
  { id: "emerald", label: "Emerald", swatch: ["#d1fae5", "#047857", "#064e3b"] },
  { id: "graphite", label: "Graphite", swatch: ["#e2e8f0", "#334155", "#0f172a"] },
];

export const LAST_APPEARANCE_KEY = "tq.appearance.last";
export const appearanceKey = (userId: string) => `tq.appearance.${userId}`;

/** Brings a stored record of an earlier release up to date; the default fills what is missing. */
export function upgradeAppearance(stored: unknown): Appearance {
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return { ...DEFAULT_APPEARANCE };
  const rec: Record<string, unknown> = { ...(stored as Record<string, unknown>) };
  const v = typeof rec.v === "number" ? rec.v : undefined;
  // Gold was the old default before versions were stored, and lagoon before version 3:
  // neither was a choice of the user, so both give way to the current default.
  if (v === undefined && rec.accent === "gold") delete rec.accent;
  if ((v === undefined || v < APPEARANCE_VERSION) && rec.accent === "lagoon") delete rec.accent;
  delete rec.v;
  const out: Appearance = { ...DEFAULT_APPEARANCE };
  for (const key of Object.keys(DEFAULT_APPEARANCE) as (keyof Appearance)[]) {
    if (rec[key] !== undefined) (out as unknown as Record<string, unknown>)[key] = rec[key];
  }
  return out;
}

export function loadAppearance(userId?: string | null): Appearance {
  let text = userId ? readStored(appearanceKey(userId)) : null;
  if (text === null) text = readStored(LAST_APPEARANCE_KEY);
  if (text === null) return { ...DEFAULT_APPEARANCE };
  try {
    return upgradeAppearance(JSON.parse(text));
  } catch {
    return { ...DEFAULT_APPEARANCE };
  }
}

export function saveAppearance(userId: string, look: Appearance): void {
  const text = JSON.stringify({ ...look, v: APPEARANCE_VERSION });
  writeStored(appearanceKey(userId), text);
  writeStored(LAST_APPEARANCE_KEY, text);
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

function prefersDark(): boolean {
  try {
    return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
  } catch {
    return false;
  }
}

export function applyAppearance(look: Appearance): void {
  const body = document.body;
  const dark = look.mode === "dark" || (look.mode === "system" && prefersDark());
  body.dataset.mode = dark ? "dark" : "light";
  if (look.accent === "gold") delete body.dataset.accent;
  else body.dataset.accent = look.accent;
  body.dataset.font = look.font;
  body.dataset.motion = look.reduceMotion ? "reduce" : "full";
  document.documentElement.dataset.size = look.size;
}

export interface LookControl {
  look: Appearance;
  update: (partial: Partial<Appearance>) => void;
  reset: () => void;
}

export function useAppearance(userId: string): LookControl {
  const [state, setState] = useState(() => ({ userId, look: loadAppearance(userId) }));
  // Signing in as someone else brings that person's look.
  const look = state.userId === userId ? state.look : loadAppearance(userId);
  if (state.userId !== userId) setState({ userId, look });

  useEffect(() => {
    applyAppearance(look);
    if (look.mode !== "system" || typeof window.matchMedia !== "function") return;
    const mq = window.matchMedia(DARK_QUERY);
    const onChange = () => applyAppearance(look);
    mq.addEventListener("change", onChange);
    return () => mq.removeEventListener("change", onChange);
  }, [look]);

  const update = useCallback(
    (partial: Partial<Appearance>) => {
      setState((s) => {
        const next = { ...s.look, ...partial };
        saveAppearance(userId, next);
        return { userId, look: next };
      });
    },
    [userId],
  );
  const reset = useCallback(() => update({ ...DEFAULT_APPEARANCE }), [update]);
  return { look, update, reset };
}
