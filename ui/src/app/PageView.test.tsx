import { useEffect, useState } from "react";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { PageEntry, PageProps } from "./pages";
import { PageView } from "./PageView";

afterEach(cleanup);

describe("page view", () => {
  it("loads a page's screen on first use and hands it the route's values", async () => {
    let loads = 0;
    const entry: PageEntry = {
      key: "count",
      path: "count/:id",
      title: "Stock count",
      screen: async () => {
        loads++;
        return { default: ({ id, params }: PageProps) => <p>count {id} {params?.join(",")}</p> };
      },
    };
    const { rerender } = render(<PageView entry={entry} props={{ id: "k1", params: ["a"] }} />);
    expect(screen.getByRole("status").textContent).toContain("Loading");
    expect((await screen.findByText(/^count/)).textContent).toBe("count k1 a");
    rerender(<PageView entry={entry} props={{ id: "k2" }} />);
    expect((await screen.findByText(/^count/)).textContent).toBe("count k2 ");
    expect(loads).toBe(1);
  });

  it("shows a page without a screen as not available yet", () => {
    render(<PageView entry={{ key: "reports", path: "reports", title: "Reports" }} props={{}} />);
    expect(screen.getByRole("heading").textContent).toBe("Reports");
    expect(screen.getByText("Not available yet")).toBeTruthy();
  });
});

describe("focus on arrival", () => {
  it("waits for the page's own search box, drawn once its data has come", async () => {
    const entry: PageEntry = {
      key: "slow",
      path: "slow",
      title: "Slow",
      screen: async () => ({
        default: function Slow() {
          const [ready, setReady] = useState(false);
          useEffect(() => void window.setTimeout(() => setReady(true), 300), []);
          return ready ? <input aria-label="find" data-search="" /> : <p>waiting</p>;
        },
      }),
    };
    render(
      <main>
        <PageView entry={entry} props={{}} />
      </main>,
    );
    const box = await screen.findByLabelText("find");
    await waitFor(() => expect(document.activeElement).toBe(box));
  });
});
