// The core as front-end tests see it: it stands where the program's window would, behind
// window.webkit.messageHandlers, so every test goes through the real bridge and command caller.
// The setup file installs it and empties it before each test.
import type { CommandAnswer, CommandArgs, CommandName } from "../lib/api";

export type Args = Record<string, unknown>;

/** What a handler may give back for a command: the core's answer, now or later, or a raw reply. */
export type Reply<K extends CommandName> = CommandAnswer<K> | RawReply | Promise<CommandAnswer<K> | RawReply>;
/** A command's fake, taking and answering what the core's layouts read and write. */
export type Handler<K extends CommandName> = (args: CommandArgs<K>) => Reply<K>;
export type Handlers = { [K in CommandName]?: Handler<K> };

/** Thrown by a handler: the core's error answer {"code", "message"}. */
export class Refusal {
  constructor(
    public code: string,
    public message: string,
  ) {}
}

/** Returned by a handler: the window's reply exactly as given, envelope and all. */
export class RawReply {
  constructor(public reply: unknown) {}
}

/**
 * A handler's value is answered as {"ok": true, "value": …}, a `Refusal` as the core's error and
 * a `RawReply` as it stands; anything else it throws makes the bridge itself fail with that. A
 * name without a handler is answered as the window answers an unknown command.
 */
export interface FakeCore {
  readonly commands: Handlers;
  /** Every command received, in order, with its arguments as the core would read them. */
  readonly calls: [name: string, args: Args][];
  /** The arguments of each call of one command. */
  called<K extends CommandName>(name: K): CommandArgs<K>[];
  /** Answers the window's file and message dialogs; none set answers null (cancelled). */
  dialog: ((kind: string, options: unknown) => unknown) | null;
  readonly dialogs: [kind: string, options: unknown][];
  reset(): void;
}

const answer = (value: unknown) => JSON.stringify({ ok: true, value });

async function reply(run: () => unknown): Promise<unknown> {
  try {
    const value = await run();
    return value instanceof RawReply ? value.reply : answer(value);
  } catch (e) {
    if (e instanceof Refusal) return JSON.stringify({ ok: false, error: { code: e.code, message: e.message } });
    throw e;
  }
}

function createFakeCore(): FakeCore {
  const commands: Handlers = {};
  const calls: [string, Args][] = [];
  const dialogs: [string, unknown][] = [];
  return {
    commands,
    calls,
    called: <K extends CommandName>(name: K) => calls.filter(([c]) => c === name).map(([, a]) => a as CommandArgs<K>),
    dialog: null,
    dialogs,
    reset() {
      for (const name of Object.keys(commands) as CommandName[]) delete commands[name];
      calls.length = 0;
      dialogs.length = 0;
      this.dialog = null;
    },
  };
}

export const fakeCore = createFakeCore();

interface Message {
  cmd?: string;
  args?: Args;
  kind?: string;
  options?: unknown;
}

/** Puts the fake where the window's script bridge would be. */
export function installFakeCore(): void {
  const rivano = {
    postMessage(message: Message) {
      // The core reads the arguments as JSON, so it never sees what JSON drops.
      const { cmd = "", args } = JSON.parse(JSON.stringify(message)) as Message;
      fakeCore.calls.push([cmd, args as Args]);
      // The arguments are whatever the screen sent: the handler's types are what it should have sent.
      const handler = fakeCore.commands[cmd as CommandName] as ((args: Args) => unknown) | undefined;
      if (!handler) return Promise.resolve(JSON.stringify({ ok: false, error: `Command ${cmd} not found` }));
      return reply(() => handler(args ?? {}));
    },
  };
  const rivano_dialog = {
    postMessage({ kind = "", options }: Message) {
      fakeCore.dialogs.push([kind, options]);
      return reply(() => (fakeCore.dialog ? fakeCore.dialog(kind, options) : null));
    },
  };
  Object.assign(window, { webkit: { messageHandlers: { rivano, rivano_dialog } } });
}
