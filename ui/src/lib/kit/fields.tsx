import {
  Children,
  cloneElement,
  isValidElement,
  useEffect,
  useId,
  useRef,
  type ChangeEvent,
  type KeyboardEvent,
  type ReactElement,
  type ComponentProps,
  type ReactNode,
} from "react";
import type { LucideIcon } from "lucide-react";
import { cx, widthClass } from "./cx";

const FIELD =
  "rounded-lg border border-slate-300 bg-white text-sm text-slate-900 placeholder:text-slate-500 " +
  "focus:border-brand-500 focus:outline-none focus:ring-2 focus:ring-brand-500/15 disabled:bg-slate-100 disabled:text-slate-500";

// A number field that comes filled in (a pack size, an MRP) is replaced by what is typed.
const selectsOnFocus = (props: ComponentProps<"input">) =>
  props.type === "number" || props.inputMode === "decimal" || props.inputMode === "numeric";

export function TextInput({ className, onFocus, ...rest }: ComponentProps<"input">) {
  return (
    <input
      className={cx(FIELD, "h-10 px-3", widthClass(className), className)}
      onFocus={(e) => {
        if (selectsOnFocus(rest)) e.currentTarget.select();
        onFocus?.(e);
      }}
      {...rest}
    />
  );
}

export function TextArea({ className, ...rest }: ComponentProps<"textarea">) {
  return <textarea className={cx(FIELD, "px-3 py-2", widthClass(className), className)} {...rest} />;
}

export function SelectInput({ className, ...rest }: ComponentProps<"select">) {
  return <select className={cx(FIELD, "h-10 px-3", widthClass(className), className)} {...rest} />;
}

/**
 * A select's change handler that hands over the picked value typed as the select's choices
 * (a list of values, or of options with a value): a value outside them is not passed on.
 */
export function onChoice<V extends string>(choices: readonly (V | { readonly value: V })[], pick: (value: V) => void) {
  return (e: ChangeEvent<HTMLSelectElement>) => {
    for (const choice of choices) {
      const value = typeof choice === "string" ? choice : choice.value;
      if (value === e.target.value) return pick(value);
    }
  };
}

export interface FieldProps {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  className?: string;
  children: ReactElement<{ id?: string; "aria-describedby"?: string; "aria-invalid"?: boolean }>;
}

/** A labelled control; the label is bound to the control by an id the field hands to it. */
export function Field({ label, hint, error, className, children }: FieldProps) {
  const generated = useId();
  const child = Children.only(children);
  const id = (isValidElement(child) && child.props.id) || generated;
  const noteId = `${id}-note`;
  const note = error || hint;
  return (
    <div className={cx("flex scroll-my-4 flex-col gap-1.5", className)} data-field>
      <label htmlFor={id} className="text-xs font-semibold tracking-wide text-slate-600 uppercase">
        {label}
      </label>
      {cloneElement(child, {
        id,
        "aria-describedby": note ? noteId : undefined,
        "aria-invalid": error ? true : undefined,
      })}
      {error ? (
        <p id={noteId} className="text-xs text-red-600" data-field-error>
          {error}
        </p>
      ) : hint ? (
        <p id={noteId} className="text-xs text-slate-600">
          {hint}
        </p>
      ) : null}
    </div>
  );
}

export interface SwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: ReactNode;
  hint?: ReactNode;
  id?: string;
  disabled?: boolean;
}

export function Switch({ checked, onChange, label, hint, id, disabled }: SwitchProps) {
  const labelId = useId();
  return (
    <div className="flex items-center justify-between gap-4">
      <div>
        <div id={labelId} className="text-sm font-medium text-slate-800">
          {label}
        </div>
        {hint && <div className="text-xs text-slate-600">{hint}</div>}
      </div>
      <button
        id={id}
        type="button"
        role="switch"
        aria-checked={checked}
        aria-labelledby={labelId}
        disabled={disabled}
        onClick={() => onChange(!checked)}
        className={cx(
          "relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors",
          "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand-500 disabled:opacity-50",
          checked ? "bg-brand-600" : "bg-slate-300",
        )}
      >
        <span className={cx("inline-block size-5 rounded-full bg-white shadow transition-transform", checked ? "translate-x-5.5" : "translate-x-0.5")} />
      </button>
    </div>
  );
}

export interface SegmentedOption<V extends string> {
  value: V;
  label: string;
  icon?: LucideIcon;
  hint?: string;
  /** shown but not chosen; the arrows and letters pass it by */
  disabled?: boolean;
}

export interface SegmentedProps<V extends string> {
  value: V | null | undefined;
  onChange: (value: V) => void;
  options: readonly SegmentedOption<V>[];
  label?: string;
  id?: string;
  size?: "md" | "sm";
  /** the options share the whole width */
  fill?: boolean;
}

export function Segmented<V extends string>({ value, onChange, options, label, id, size = "md", fill }: SegmentedProps<V>) {
  const group = useRef<HTMLDivElement>(null);
  const selected = options.findIndex((o) => o.value === value);
  // A chosen option that can't be chosen now (khata without a customer) leaves the stop to the first that can.
  const enabled = (i: number) => options[i] !== undefined && !options[i]!.disabled;
  const stop = enabled(selected) ? selected : Math.max(options.findIndex((o) => !o.disabled), 0);

  const choose = (i: number) => {
    const opt = options[i];
    if (!opt || opt.disabled) return;
    onChange(opt.value);
    group.current?.querySelectorAll<HTMLButtonElement>('[role="radio"]')[i]?.focus();
  };
  // The next option that can be chosen, `step` at a time with wrap-around, starting from `from`.
  const next = (from: number, step: number) => {
    const n = options.length;
    for (let k = 1; k <= n; k++) {
      const i = (((from + step * k) % n) + n) % n;
      if (enabled(i)) return i;
    }
    return -1;
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const n = options.length;
    if (e.key === "ArrowRight") {
      e.preventDefault();
      choose(next(selected < 0 ? -1 : selected, 1));
    } else if (e.key === "ArrowLeft") {
      e.preventDefault();
      choose(next(selected < 0 ? n : selected, -1));
    } else if (e.key.length === 1 && /\S/.test(e.key)) {
      const i = options.findIndex((o) => !o.disabled && o.label.toLowerCase().startsWith(e.key.toLowerCase()));
      if (i >= 0) {
        e.preventDefault();
        choose(i);
      }
    }
  };
  return (
    <div
      ref={group}
      role="radiogroup"
      aria-label={label}
      onKeyDown={onKeyDown}
      className={cx("flex-wrap gap-1 rounded-lg bg-slate-100 p-1", fill ? "flex w-full" : "inline-flex")}
    >
      {options.map((o, i) => {
        const on = i === selected;
        const Icon = o.icon;
        return (
          <button
            key={o.value}
            type="button"
            role="radio"
            aria-checked={on}
            title={o.hint}
            tabIndex={i === stop ? 0 : -1}
            id={i === stop ? id : undefined}
            data-nav={i === stop ? "" : undefined}
            data-value={o.value}
            disabled={o.disabled}
            onClick={() => choose(i)}
            className={cx(
              "inline-flex items-center justify-center gap-1.5 rounded-md font-medium transition-colors disabled:opacity-40",
              fill && "flex-1",
              "focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-brand-500",
              size === "md" ? "h-8 px-3 text-sm" : "h-7 px-2 text-xs",
              on ? "bg-white text-brand-700 shadow-sm ring-1 ring-brand-500/40" : "text-slate-600 hover:text-slate-900",
            )}
          >
            {Icon && <Icon className="size-4" aria-hidden />}
            {o.label}
          </button>
        );
      })}
    </div>
  );
}

export interface TabDef<T extends string = string> {
  id: T;
  label: ReactNode;
  show?: boolean;
}

// The tab just chosen: a page that draws itself anew for the tab (a route of its own) gives
// its new tab bar the focus the old one had.
let keyedTab: { id: string; at: number } | null = null;
const KEYED_TAB_MS = 1000;

export function Tabs<T extends string>({ tabs, value, onChange }: { tabs: readonly TabDef<T>[]; value: T; onChange: (id: T) => void }) {
  const bar = useRef<HTMLDivElement>(null);
  const shown = tabs.filter((t) => t.show !== false);
  const current = shown.findIndex((t) => t.id === value);
  useEffect(() => {
    if (keyedTab?.id !== value || Date.now() - keyedTab.at > KEYED_TAB_MS) return;
    keyedTab = null;
    Array.from(bar.current?.querySelectorAll<HTMLButtonElement>('[role="tab"]') ?? [])
      .find((b) => b.dataset.tab === value)
      ?.focus();
  }, [value]);
  const go = (i: number) => {
    const t = shown[i];
    if (!t) return;
    keyedTab = { id: t.id, at: Date.now() };
    onChange(t.id);
    bar.current?.querySelectorAll<HTMLButtonElement>('[role="tab"]')[i]?.focus();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const n = shown.length;
    const at = current < 0 ? 0 : current;
    const to = { ArrowRight: (at + 1) % n, ArrowLeft: (at - 1 + n) % n, Home: 0, End: n - 1 }[e.key];
    if (to === undefined || n === 0) return;
    e.preventDefault();
    go(to);
  };
  return (
    <div ref={bar} role="tablist" onKeyDown={onKeyDown} className="flex gap-1 border-b border-slate-200">
      {shown.map((t, i) => {
        const on = t.id === value;
        return (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={on}
            tabIndex={on || (current < 0 && i === 0) ? 0 : -1}
            data-tab={t.id}
            onClick={() => go(i)}
            className={cx(
              "-mb-px border-b-2 px-3 py-2 text-sm font-medium transition-colors focus-visible:outline-2 focus-visible:outline-brand-500",
              on ? "border-brand-600 text-brand-700" : "border-transparent text-slate-600 hover:text-slate-900",
            )}
          >
            {t.label}
          </button>
        );
      })}
    </div>
  );
}
