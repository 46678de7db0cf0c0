export function cx(...parts: (string | false | null | undefined)[]): string {
  return parts.filter(Boolean).join(" ");
}

/** A control takes the full width unless its own classes give one. */
export function widthClass(className?: string): string {
  return className && /(^|\s)(w-|min-w-|max-w-|flex-1)/.test(className) ? "" : "w-full";
}
