import { describe, expect, it } from "vitest";
import { qrDataUrl } from "./qr";

describe("qrDataUrl", () => {
  it("draws an SVG code, or nothing for a text too long for any code", async () => {
    const url = await qrDataUrl("upi://pay?pa=shop@bank&am=10.00");
    expect(url).toMatch(/^data:image\/svg\+xml;base64,/);
    expect(atob(url!.split(",")[1]!)).toContain("<svg");
    expect(await qrDataUrl("x".repeat(5000))).toBeNull();
  });
});
