import { describe, expect, it } from "vitest";

describe("test clock", () => {
  it("runs outside India's time zone", () => {
    expect(Intl.DateTimeFormat().resolvedOptions().timeZone).not.toBe("Asia/Kolkata");
  });
});
