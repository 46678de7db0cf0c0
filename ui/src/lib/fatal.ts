import { callCommand } from "./api";

const LOG_LIMIT = 2000;

function log(message: string): void {
  callCommand("client_log", { message: message.slice(0, LOG_LIMIT) }).catch(() => {});
}

/** The text of an uncaught error: its message and stack, or where it happened. */
export function fatalText(message: string, stack: string | undefined, file?: string, line?: number): string {
  return `${message}\n${stack ?? `${file ?? ""}:${line ?? 0}`}`;
}

export function reportFatalError(text: string): void {
  log(text);
  const root = document.getElementById("root");
  if (!root || root.firstElementChild) return;
  // Nothing was drawn: show the error without relying on the front end's own styles.
  const card = document.createElement("div");
  card.style.cssText =
    "max-width:640px;margin:15vh auto 0;padding:24px;border:1px solid #fecaca;border-radius:12px;background:#fff;" +
    "font:14px system-ui,-apple-system,'Segoe UI',sans-serif;color:#7f1d1d";
  const heading = document.createElement("strong");
  heading.textContent = "Orvanta Crest hit an unexpected error";
  const pre = document.createElement("pre");
  pre.style.cssText = "white-space:pre-wrap;font-size:12px;color:#334155;margin:12px 0 0";
  pre.textContent = text;
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = "Reload";
  button.id = "fatal-reload";
  button.style.cssText = "margin-top:12px;padding:6px 14px;border-radius:8px;border:1px solid #cbd5e1;background:#fff";
  button.addEventListener("click", () => window.location.reload());
  card.append(heading, pre, button);
  root.replaceChildren(card);
}

export function reportRejection(reason: unknown): void {
  // A command error that a screen let through has already been shown there.
  if (typeof reason === "object" && reason !== null && "code" in reason) return;
  const message =
    reason instanceof Error
      ? reason.message
      : typeof reason === "object" && reason !== null && "message" in reason
        ? String(reason.message)
        : String(reason);
  const stack = reason instanceof Error ? (reason.stack ?? "") : "";
  log(`unhandled: ${message}\n${stack}`);
}

export function installErrorCapture(): void {
  window.addEventListener("error", (e) => {
    const err = e.error as unknown;
    const message = err instanceof Error ? err.message : e.message;
    const stack = err instanceof Error ? err.stack : undefined;
    reportFatalError(fatalText(message, stack || undefined, e.filename, e.lineno));
  });
  window.addEventListener("unhandledrejection", (e) => reportRejection(e.reason));
}
