import { describe, expect, it } from "vitest";
import { inkBox, padScale } from "./signatureCanvas";

/** A width × height RGBA picture with ink (alpha 255) at the given points. */
function picture(width: number, height: number, ink: [number, number][]) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (const [x, y] of ink) rgba[(y * width + x) * 4 + 3] = 255;
  return rgba;
}

describe("the ink's box", () => {
  it.each([
    ["a blank drawing has none", [], null],
    ["a single dot in the middle, with its margin", [[50, 40]], { x: 42, y: 32, width: 17, height: 17 }],
    ["a stroke near the corner stays inside the canvas", [[2, 1], [30, 5]], { x: 0, y: 0, width: 39, height: 14 }],
    ["ink at the far edges takes the whole canvas", [[0, 0], [99, 79]], { x: 0, y: 0, width: 100, height: 80 }],
  ] as const)("%s", (_, ink, box) => {
    expect(inkBox(picture(100, 80, ink as unknown as [number, number][]), 100, 80)).toEqual(box);
  });

  it("counts faint anti-aliased ink as ink", () => {
    const rgba = picture(20, 20, []);
    rgba[(10 * 20 + 10) * 4 + 3] = 1;
    expect(inkBox(rgba, 20, 20)).toEqual({ x: 2, y: 2, width: 17, height: 17 });
  });
});

it("draws at the screen's pixel ratio rounded up, at least twice", () => {
  expect([padScale(1), padScale(1.25), padScale(2), padScale(2.5), padScale(0)]).toEqual([2, 2, 2, 3, 2]);
});
