import { beforeEach, describe, expect, it } from "vitest";
import { fakeCore } from "../test/fakeCore";
import { fatalText, reportFatalError, reportRejection } from "./fatal";

const logged = () => fakeCore.called("client_log");
beforeEach(() => {
  fakeCore.commands.client_log = () => null;
  document.body.innerHTML = "<div id='root'></div>";
});

describe("uncaught errors", () => {
  it("logs the first 2000 characters and shows all of it while nothing is drawn", () => {
    const text = fatalText("boom", "x".repeat(3000));
    reportFatalError(text);
    expect(logged()).toEqual([{ message: text.slice(0, 2000) }]);
    expect(document.querySelector("#root pre")!.textContent).toBe(text);
    expect(document.getElementById("fatal-reload")).not.toBeNull();
  });
  it("only logs once something is drawn", () => {
    document.getElementById("root")!.innerHTML = "<p>app</p>";
    reportFatalError(fatalText("late", undefined, "/assets/index.js", 12));
    expect(logged()).toEqual([{ message: "late\n/assets/index.js:12" }]);
    expect(document.querySelector("#root p")!.textContent).toBe("app");
  });
});

describe("unhandled rejections", () => {
  it("ignores command errors and logs the rest", () => {
    reportRejection({ code: "validation", message: "nope" });
    expect(logged()).toEqual([]);
    reportRejection("plain text");
    expect(logged()).toEqual([{ message: "unhandled: plain text\n" }]);
  });
  it("logs a reason's own message and stack, cut to 2000 characters", () => {
    reportRejection({ message: "no code here" });
    expect(logged().at(-1)).toEqual({ message: "unhandled: no code here\n" });
    const err = new Error("broke");
    err.stack = "at x\n".repeat(600);
    reportRejection(err);
    expect(logged().at(-1)).toEqual({ message: `unhandled: broke\n${err.stack}`.slice(0, 2000) });
  });
});
