import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { Check, Info, TriangleAlert, X } from "lucide-react";
import { cx } from "./cx";
import { cornerStyle, toastCorner, type Corner } from "./toastPlace";

export type ToastTone = "success" | "info" | "warning" | "error";
type ToneInput = ToastTone | "ok" | undefined;

export interface Toast {
  id: number;
  text: string;
  tone: ToastTone;
  ms: number;
  leaving: boolean;
}

export const TOAST_MS: Record<ToastTone, number> = { error: 7000, warning: 5000, success: 3500, info: 3500 };
export const MAX_TOASTS = 5;
const LEAVE_MS = 220;

const TONES = {
  success: { title: "Done", icon: Check, badge: "grad-accent", ring: "var(--grad-from)", live: "status" },
  info: { title: "Note", icon: Info, badge: "grad-accent", ring: "var(--grad-from)", live: "status" },
  warning: { title: "Heads up", icon: TriangleAlert, badge: "bg-gradient-to-br from-[#f59e0b] to-[#f97316]", ring: "#f59e0b", live: "alert" },
  error: { title: "Couldn't do that", icon: X, badge: "bg-gradient-to-br from-[#ef4444] to-[#f43f5e]", ring: "#ef4444", live: "alert" },
} as const;

export function toneOf(tone: ToneInput): ToastTone {
  return !tone || tone === "ok" ? "success" : tone;
}

export type AddToast = (text: string, tone?: ToneInput) => void;
const ToastContext = createContext<AddToast | null>(null);

export function useToast(): AddToast {
  const add = useContext(ToastContext);
  return add ?? ((text, tone) => showToast(text, tone));
}

/** Raises a toast from code that runs outside any screen. */
export function showToast(text: string, tone?: ToneInput): void {
  window.dispatchEvent(new CustomEvent("tq:toast", { detail: { text, tone } }));
}

interface Timer {
  remaining: number;
  started: number;
  handle: ReturnType<typeof setTimeout> | null;
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const [expanded, setExpanded] = useState(false);
  const expandedRef = useRef(false);
  const timers = useRef(new Map<number, Timer>());
  const leaving = useRef(new Set<ReturnType<typeof setTimeout>>());
  const heights = useRef(new Map<number, number>());
  const [, remeasure] = useState(0);

  const dismiss = useCallback((id: number) => {
    const t = timers.current.get(id);
    if (t?.handle) clearTimeout(t.handle);
    timers.current.delete(id);
    setToasts((list) => list.map((x) => (x.id === id ? { ...x, leaving: true } : x)));
    const leave = setTimeout(() => {
      leaving.current.delete(leave);
      heights.current.delete(id);
      setToasts((list) => list.filter((x) => x.id !== id));
    }, LEAVE_MS);
    leaving.current.add(leave);
  }, []);
  // No timer outlives the provider: one firing after the page is gone would touch a dead window.
  useEffect(
    () => () => {
      for (const t of timers.current.values()) if (t.handle) clearTimeout(t.handle);
      for (const handle of leaving.current) clearTimeout(handle);
      timers.current.clear();
      leaving.current.clear();
    },
    [],
  );

  const run = useCallback(
    (id: number) => {
      const t = timers.current.get(id);
      if (!t) return;
      t.started = Date.now();
      t.handle = setTimeout(() => dismiss(id), t.remaining);
    },
    [dismiss],
  );

  const add = useCallback<AddToast>(
    (text, tone) => {
      const tn = toneOf(tone);
      const toast: Toast = { id: Date.now() + Math.random(), text, tone: tn, ms: TOAST_MS[tn], leaving: false };
      setToasts((list) => {
        const next = [toast, ...list];
        for (const dropped of next.slice(MAX_TOASTS)) {
          const t = timers.current.get(dropped.id);
          if (t?.handle) clearTimeout(t.handle);
          timers.current.delete(dropped.id);
          heights.current.delete(dropped.id);
        }
        return next.slice(0, MAX_TOASTS);
      });
      timers.current.set(toast.id, { remaining: toast.ms, started: Date.now(), handle: null });
      if (!expandedRef.current) run(toast.id);
    },
    [run],
  );

  useEffect(() => {
    const onEvent = (e: Event) => {
      const d = (e as CustomEvent<{ text?: unknown; tone?: ToneInput }>).detail;
      if (d && typeof d.text === "string") add(d.text, d.tone);
    };
    window.addEventListener("tq:toast", onEvent);
    return () => window.removeEventListener("tq:toast", onEvent);
  }, [add]);

  const pause = () => {
    expandedRef.current = true;
    setExpanded(true);
    const now = Date.now();
    for (const t of timers.current.values()) {
      if (t.handle) {
        clearTimeout(t.handle);
        t.handle = null;
        t.remaining = Math.max(0, t.remaining - (now - t.started));
      }
    }
  };
  const resume = () => {
    expandedRef.current = false;
    setExpanded(false);
    for (const id of timers.current.keys()) run(id);
  };

  useEffect(() => {
    if (toasts.length === 0 && expandedRef.current) {
      expandedRef.current = false;
      setExpanded(false);
    }
  }, [toasts.length]);

  const live = toasts.filter((t) => !t.leaving);
  const h = (id: number) => heights.current.get(id) ?? 64;
  const front = live[0];
  const stackHeight = expanded
    ? toasts.reduce((sum, t, i) => sum + h(t.id) + (i > 0 ? 10 : 0), 0)
    : front
      ? h(front.id) + 12 * Math.min(live.length - 1, 2)
      : 0;

  // The stack keeps clear of controls on top, a dialog's close button above all; it moves only
  // when its present corner comes to hide one (a dialog opened while toasts show).
  const stack = useRef<HTMLElement>(null);
  const [corner, setCorner] = useState<Corner>("top-right");
  const showing = toasts.length > 0;
  useLayoutEffect(() => {
    if (!showing) return setCorner("top-right");
    const place = () => {
      const el = stack.current;
      if (el) setCorner((c) => toastCorner(c, el.offsetWidth, el.offsetHeight, el));
    };
    place();
    const watch = window.setInterval(place, 400);
    return () => window.clearInterval(watch);
  }, [showing, stackHeight]);

  let top = 0;
  return (
    <ToastContext.Provider value={add}>
      {children}
      <section
        ref={stack}
        data-toast-stack=""
        data-corner={corner}
        aria-live="polite"
        aria-label="Notifications"
        onMouseEnter={toasts.length ? pause : undefined}
        onMouseLeave={expanded ? resume : undefined}
        className={cx("fixed z-[90] w-[22.5rem] max-w-[calc(100vw-2rem)]", toasts.length === 0 && "pointer-events-none")}
        style={{ ...cornerStyle(corner), height: stackHeight, transition: "height 200ms ease" }}
      >
        {toasts.map((t) => {
          const place = live.indexOf(t);
          let style: React.CSSProperties;
          if (expanded) {
            style = { transform: `translateY(${top}px)`, zIndex: 10 };
            top += h(t.id) + 10;
          } else if (place < 0) {
            style = { transform: "translateY(0)", zIndex: 0 };
          } else {
            style = {
              transform: `translateY(${12 * place}px) scale(${1 - 0.05 * place})`,
              zIndex: 10 - place,
              opacity: place <= 2 ? 1 : 0,
              height: place > 0 && front ? h(front.id) : undefined,
            };
          }
          return (
            <ToastCard
              key={t.id}
              toast={t}
              paused={expanded}
              hideContent={!expanded && place > 0}
              style={style}
              onDismiss={() => dismiss(t.id)}
              onMeasure={(px) => {
                if (heights.current.get(t.id) !== px) {
                  heights.current.set(t.id, px);
                  remeasure((n) => n + 1);
                }
              }}
            />
          );
        })}
      </section>
    </ToastContext.Provider>
  );
}

const RING_R = 15;
const RING_C = 2 * Math.PI * RING_R;

function ToastCard({ toast, paused, hideContent, style, onDismiss, onMeasure }: {
  toast: Toast;
  paused: boolean;
  hideContent: boolean;
  style: React.CSSProperties;
  onDismiss: () => void;
  onMeasure: (px: number) => void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const tone = TONES[toast.tone];
  const Icon = tone.icon;
  useLayoutEffect(() => {
    if (ref.current && !hideContent) {
      const px = ref.current.offsetHeight;
      if (px > 0) onMeasure(px);
    }
  });
  return (
    <div
      ref={ref}
      role={tone.live}
      data-toast={toast.tone}
      className={cx(
        "tq-toast-card tq-toast-enter absolute inset-x-0 top-0 flex origin-top items-start gap-3 overflow-hidden rounded-2xl px-3.5 py-3 shadow-xl transition-all duration-200",
        toast.leaving && "tq-toast-leaving",
      )}
      style={style}
    >
      <div className={cx("relative size-9 shrink-0", hideContent && "invisible")}>
        <svg viewBox="0 0 36 36" className="size-9 -rotate-90" aria-hidden>
          <circle cx="18" cy="18" r={RING_R} fill="none" stroke="currentColor" strokeOpacity="0.15" strokeWidth="2.5" />
          <circle
            className="tq-toast-ring"
            cx="18"
            cy="18"
            r={RING_R}
            fill="none"
            stroke={tone.ring}
            strokeWidth="2.5"
            strokeLinecap="round"
            strokeDasharray={RING_C}
            style={{
              animation: `tq-ring ${toast.ms}ms linear forwards`,
              animationPlayState: paused ? "paused" : "running",
            }}
          />
        </svg>
        <span className={cx("tq-toast-pop absolute inset-1.5 grid place-items-center rounded-full text-white", tone.badge)}>
          <Icon className="size-3.5" aria-hidden strokeWidth={3} />
        </span>
      </div>
      <div className={cx("min-w-0 flex-1", hideContent && "invisible")}>
        <div className="text-[10px] font-semibold tracking-[0.14em] uppercase opacity-70">{tone.title}</div>
        <div className="mt-0.5 text-sm break-words">{toast.text}</div>
      </div>
      <button
        type="button"
        aria-label="Dismiss"
        onClick={onDismiss}
        className={cx("grid size-6 shrink-0 place-items-center rounded-md opacity-60 hover:opacity-100", hideContent && "invisible")}
      >
        <X className="size-3.5" aria-hidden />
      </button>
    </div>
  );
}
