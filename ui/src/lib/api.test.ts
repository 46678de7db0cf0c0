import { describe, expect, it } from "vitest";
import { fakeCore, RawReply } from "../test/fakeCore";
import { testSession } from "../test/session";
import { callCommand, isAppError, normalizeError, openFileDialog, sessionApi, type Caller } from "./api";

describe("callCommand unwraps the shell's envelope", () => {
  const cases: { name: string; reply: unknown; value?: unknown; error?: unknown }[] = [
    { name: "value as JSON text", reply: '{"ok":true,"value":{"needs_setup":true}}', value: { needs_setup: true } },
    { name: "null value", reply: '{"ok":true,"value":null}', value: null },
    { name: "missing value is null", reply: '{"ok":true}', value: null },
    { name: "envelope already parsed", reply: { ok: true, value: [1, 2] }, value: [1, 2] },
    {
      name: "core error object",
      reply: '{"ok":false,"error":{"code":"validation","message":"Passwords differ"}}',
      error: { code: "validation", message: "Passwords differ" },
    },
    {
      name: "shell's plain text error",
      reply: '{"ok":false,"error":"Command nope not found"}',
      error: { code: "internal", message: "Command nope not found" },
    },
    {
      name: "error that is neither",
      reply: '{"ok":false,"error":42}',
      error: { code: "internal", message: "Something went wrong" },
    },
    {
      name: "unreadable text",
      reply: "<html>",
      error: { code: "internal", message: "Unreadable answer from the program: <html>" },
    },
    {
      name: "not an envelope",
      reply: "[1]",
      error: { code: "internal", message: "Unreadable answer from the program" },
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      fakeCore.commands.me = () => new RawReply(c.reply);
      const p = callCommand("me");
      if ("error" in c) await expect(p).rejects.toEqual(c.error);
      else await expect(p).resolves.toEqual(c.value);
    });
  }

  it("sends an empty argument object when none is given", async () => {
    fakeCore.commands.boot_error = () => null;
    await callCommand("boot_error");
    expect(fakeCore.calls).toEqual([["boot_error", {}]]);
  });

  it("turns a failing bridge into an internal error", async () => {
    fakeCore.commands.me = () => {
      throw new Error("gone");
    };
    await expect(callCommand("me")).rejects.toEqual({ code: "internal", message: "gone" });
    fakeCore.commands.me = () => {
      throw { weird: true };
    };
    await expect(callCommand("me")).rejects.toEqual({ code: "internal", message: "Something went wrong" });
  });

  it("answers an unknown command as the window does", async () => {
    // @ts-expect-error a name the core does not have is refused by the type check
    await expect(callCommand("no_such_command")).rejects.toEqual({ code: "internal", message: "Command no_such_command not found" });
  });
});

describe("sessionApi", () => {
  it("adds the token first, and a token in the arguments wins", async () => {
    fakeCore.commands.me = () => testSession();
    const api = sessionApi("t1");
    await api("me");
    // @ts-expect-error a key the command does not read still travels
    await api("me", { a: 1 });
    await api("me", { token: "t2" });
    expect(fakeCore.called("me")).toEqual([{ token: "t1" }, { token: "t1", a: 1 }, { token: "t2" }]);
    expect(Object.keys(fakeCore.called("me")[1]!)).toEqual(["token", "a"]);
  });
});

describe("the command types", () => {
  it("refuse a call that disagrees with the core's layouts", () => {
    // Checked by `tsc -b`; never called.
    const calls = async (api: Caller) => {
      // @ts-expect-error an argument the command does not read
      await api("get_customer", { id: "c1", name: "A" });
      // @ts-expect-error an argument left out
      await api("get_customer", {});
      // @ts-expect-error an argument of the wrong type
      await api("get_customer", { id: 5 });
      // @ts-expect-error an answer taken for what the core does not send
      const name: string = await api("get_customer", { id: "c1" });
      const customer = await api("get_customer", { id: "c1" });
      // @ts-expect-error a key the answer does not have
      return [name, customer.nickname];
    };
    expect(calls).toBeTypeOf("function");
  });
});

describe("normalizeError and isAppError", () => {
  it.each([
    [{ code: "locked", message: "m" }, { code: "locked", message: "m" }],
    ["plain", { code: "internal", message: "plain" }],
    [null, { code: "internal", message: "Something went wrong" }],
    [{ code: "x" }, { code: "internal", message: "Something went wrong" }],
    [new Error("boom"), { code: "internal", message: "Something went wrong" }],
  ])("%j", (input, out) => {
    expect(normalizeError(input)).toEqual(out);
  });
  it("accepts only non-null objects with code and message", () => {
    expect(isAppError({ code: 1, message: 2 })).toBe(true);
    expect(isAppError({ message: "m" })).toBe(false);
    expect(isAppError("x")).toBe(false);
  });
});

describe("file dialogs", () => {
  it("answer the path, or null on cancel", async () => {
    fakeCore.dialog = () => "/media/pd/a.rvbak";
    await expect(openFileDialog({ filters: [{ name: "Orvanta Crest backup", extensions: ["rvbak"] }] })).resolves.toBe(
      "/media/pd/a.rvbak",
    );
    expect(fakeCore.dialogs).toEqual([["open", { filters: [{ name: "Orvanta Crest backup", extensions: ["rvbak"] }] }]]);
    fakeCore.dialog = null;
    await expect(openFileDialog({})).resolves.toBeNull();
  });
});
