import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./bridge", () => ({ postCommand: vi.fn(async () => '{"ok":true,"value":null}'), postDialog: vi.fn() }));
import { postCommand } from "./bridge";
import { fatalText, reportFatalError, reportRejection } from "./fatal";

const post = vi.mocked(postCommand);
beforeEach(() => {
  post.mockClear();
  document.body.innerHTML = "<div id='root'></div>";
});

describe("uncaught errors", () => {
  it("logs the first 2000 characters and shows all of it while nothing is drawn", () => {
    const text = fatalText("boom", "x".repeat(3000));
    reportFatalError(text);
    expect(post).toHaveBeenCalledWith("client_log", { message: text.slice(0, 2000) });
    expect(document.querySelector("#root pre")!.textContent).toBe(text);
    expect(document.getElementById("fatal-reload")).not.toBeNull();
  });
  it("only logs once something is drawn", () => {
    document.getElementById("root")!.innerHTML = "<p>app</p>";
    reportFatalError(fatalText("late", undefined, "/assets/index.js", 12));
    expect(post).toHaveBeenCalledWith("client_log", { message: "late\n/assets/index.js:12" });
    expect(document.querySelector("#root p")!.textContent).toBe("app");
  });
});

describe("unhandled rejections", () => {
  it("ignores command errors and logs the rest", () => {
    reportRejection({ code: "validation", message: "nope" });
    expect(post).not.toHaveBeenCalled();
    reportRejection("plain text");
    expect(post).toHaveBeenCalledWith("client_log", { message: "unhandled: plain text\n" });
  });
  it("logs a reason's own message and stack, cut to 2000 characters", () => {
    reportRejection({ message: "no code here" });
    expect(post).toHaveBeenLastCalledWith("client_log", { message: "unhandled: no code here\n" });
    const err = new Error("broke");
    err.stack = "at x\n".repeat(600);
    reportRejection(err);
    expect(post).toHaveBeenLastCalledWith("client_log", { message: `unhandled: broke\n${err.stack}`.slice(0, 2000) });
  });
});
