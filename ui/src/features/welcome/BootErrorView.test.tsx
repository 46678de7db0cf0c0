import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { BootErrorView } from "./BootErrorView";

afterEach(cleanup);

// What a damaged 5 GB file's check answers: one entry for every page past 4 GiB, about 7 MB.
const longMessage =
  "integrity check failed: " +
  Array.from({ length: 177_326 }, (_, i) => `HMAC verification failed for page ${1_048_577 + i}`).join("; ");

describe("start-up error view", () => {
  it("keeps a long error whole in a box of its own, with Try again outside it", async () => {
    fakeCore.commands.restart_app = () => null;
    render(<BootErrorView error={{ code: "internal", message: longMessage }} />);
    const box = screen.getByRole("region", { name: "What went wrong" });
    expect(box.textContent).toBe(longMessage);
    expect(box.tabIndex).toBe(0); // scrolled by keyboard too
    const retry = screen.getByRole("button", { name: "Try again" });
    expect(box.contains(retry)).toBe(false);
    expect(box.contains(screen.getByRole("button", { name: "Restore a backup instead" }))).toBe(false);
    fireEvent.click(retry);
    await waitFor(() => expect(fakeCore.called("restart_app")).toHaveLength(1));
  });
});
