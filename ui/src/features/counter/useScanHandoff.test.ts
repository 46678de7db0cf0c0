import { describe, expect, it } from "vitest";
import { scanTracker } from "./useScanHandoff";

describe("scan bursts", () => {
  it.each([
    // keys with the milliseconds since the one before, → the digits handed to the search, or none
    ["a scanner's digits", [["8", 0], ["9", 5], ["0", 5], ["1", 5], ["2", 5], ["3", 5]], "890123"],
    ["a scanner's digits, one held back by a busy machine", [["8", 0], ["9", 60], ["0", 5], ["1", 5], ["2", 5], ["3", 5]], "890123"],
    ["a quantity typed by hand", [["1", 0], ["2", 90], ["5", 120]], null],
    ["six digits typed by a quick hand", [["1", 0], ["2", 80], ["3", 70], ["4", 90], ["5", 60], ["6", 80]], null],
    ["an amount whose keys reach the page bunched", [["1", 0], ["0", 2], ["5", 2], ["0", 2], ["0", 2]], null],
    ["a burst after a slow key starts afresh", [["3", 0], ["8", 200], ["9", 4], ["0", 4], ["1", 4], ["2", 4], ["3", 4]], "890123"],
    ["anything but a digit breaks a burst", [["8", 0], ["9", 5], ["0", 5], ["+", 5], ["1", 5], ["2", 5], ["3", 5]], null],
  ] as const)("%s", (_, keys, handed) => {
    const tracker = scanTracker();
    let at = 1000;
    let burst: string | null = null;
    for (const [key, gap] of keys) burst = tracker.key(key, (at += gap), null)?.digits ?? burst;
    expect(burst).toBe(handed);
  });
});
