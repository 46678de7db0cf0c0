// The only place that touches the shell's script bridge. Tests replace this module.

interface ScriptHandler {
  postMessage(message: unknown): Promise<unknown>;
}
interface WebkitBridge {
  messageHandlers?: Record<string, ScriptHandler | undefined>;
}

function handler(name: string): ScriptHandler {
  const webkit = (window as unknown as { webkit?: WebkitBridge }).webkit;
  const h = webkit?.messageHandlers?.[name];
  if (!h) throw "The program's command bridge is not available";
  return h;
}

/** Sends one command; resolves with the shell's reply envelope as it arrived (JSON text). */
export function postCommand(cmd: string, args: object): Promise<unknown> {
  return handler("rivano").postMessage({ cmd, args });
}

/** Opens a native message, open-file or save-file dialog; resolves with the reply envelope. */
export function postDialog(kind: "message" | "open" | "save", options: unknown): Promise<unknown> {
  return handler("rivano_dialog").postMessage({ kind, options });
}
