import { postCommand, postDialog } from "./bridge";
import type { AppError as CoreError, WireCommands } from "./wire.gen";

/** A command the front end may call: a row of the core's command table. */
export type CommandName = keyof WireCommands;

export type ErrorCode = CoreError["code"];

/** Every failure a screen sees has this shape. */
export interface AppError {
  code: ErrorCode | string;
  message: string;
}

/** What a command takes and answers, as the core's layouts read and write them (wire.gen.ts). */
export type CommandArgs<K extends CommandName> = WireCommands[K]["args"];
export type CommandAnswer<K extends CommandName> = WireCommands[K]["answer"];

/** The arguments may be left out when the command needs none of them. */
export type CommandArgsParam<K extends CommandName> =
  Record<string, never> extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];

/** A call of a command by name: its arguments and its answer are the command's own. */
export type Caller = <K extends CommandName>(name: K, ...args: CommandArgsParam<K>) => Promise<CommandAnswer<K>>;

export function isAppError(value: unknown): value is AppError {
  return typeof value === "object" && value !== null && "code" in value && "message" in value;
}

export function normalizeError(error: unknown): AppError {
  if (isAppError(error)) return error;
  return { code: "internal", message: typeof error === "string" ? error : "Something went wrong" };
}

/**
 * The shell answers {"ok": true, "value": …} or {"ok": false, "error": …}, normally as JSON
 * text; the error is the core's {"code", "message"} or a plain text of the shell's own.
 */
export function unwrapReply(reply: unknown): unknown {
  let envelope: unknown = reply;
  if (typeof reply === "string") {
    try {
      envelope = JSON.parse(reply);
    } catch {
      throw normalizeError(`Unreadable answer from the program: ${reply.slice(0, 200)}`);
    }
  }
  if (typeof envelope !== "object" || envelope === null || !("ok" in envelope)) {
    throw normalizeError("Unreadable answer from the program");
  }
  const e = envelope as { ok: unknown; value?: unknown; error?: unknown };
  if (e.ok === true) return e.value === undefined ? null : e.value;
  const err = e.error;
  if (isAppError(err)) throw { code: String(err.code), message: String(err.message) };
  throw normalizeError(err);
}

async function send(name: CommandName, args: object): Promise<unknown> {
  let reply: unknown;
  try {
    reply = await postCommand(name, args);
  } catch (e) {
    throw normalizeError(e instanceof Error ? e.message : e);
  }
  return unwrapReply(reply);
}

export const callCommand: Caller = async (name, ...args) =>
  (await send(name, args[0] ?? {})) as CommandAnswer<typeof name>;

/** A caller that sends the session's token with every command (a token in the arguments wins). */
export function sessionApi(token: string): Caller {
  return async (name, ...args) => (await send(name, { token, ...args[0] })) as CommandAnswer<typeof name>;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}
export interface FileDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: FileFilter[];
  defaultPath?: string;
  title?: string;
}

async function fileDialog(kind: "open" | "save", options: FileDialogOptions): Promise<string | string[] | null> {
  let reply: unknown;
  try {
    reply = await postDialog(kind, Object.freeze({ ...options }));
  } catch (e) {
    throw normalizeError(e instanceof Error ? e.message : e);
  }
  const value = unwrapReply(reply);
  if (value === null || value === undefined) return null;
  return value as string | string[];
}

/** The chosen path (a list when several may be chosen), or null when the user cancels. */
export function openFileDialog(options: FileDialogOptions): Promise<string | string[] | null> {
  return fileDialog("open", options);
}

export async function saveFileDialog(options: FileDialogOptions): Promise<string | null> {
  const v = await fileDialog("save", options);
  return Array.isArray(v) ? (v[0] ?? null) : v;
}
