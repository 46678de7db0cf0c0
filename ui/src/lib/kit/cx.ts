export function cx(...parts: (string | false | null | undefined)[]): string {
  return parts.filter(Boolean).join(" ");
}

/** A control takes the full width unless its own classes give one. */
export function widthClass(className?: string): string {
  return className && /(^|\s)(w-|min-w-|max-w-|flex-1)/.test(className) ? "" : "w-full";
}

/** The active option of a keyboard-driven list: a tint and an accent ring, plain to see. */
export const ACTIVE_OPTION = "bg-brand-100 ring-2 ring-inset ring-brand-500";
