import { describe, expect, it } from "vitest";

// Every feature's source, read as text: the imports between the folders form their order.
const sources = import.meta.glob<string>("../features/**/*.{ts,tsx}", { query: "?raw", import: "default", eager: true });

/** Feature → the features it imports from (its own folder left out). */
function featureGraph(): Map<string, Set<string>> {
  const graph = new Map<string, Set<string>>();
  for (const [path, text] of Object.entries(sources)) {
    const from = path.split("/")[2]!;
    const targets = graph.get(from) ?? new Set<string>();
    graph.set(from, targets);
    for (const m of text.matchAll(/from\s+"\.\.\/([^./"][^/"]*)(?:\/[^"]*)?"/g)) {
      if (m[1] !== from) targets.add(m[1]!);
    }
  }
  return graph;
}

/** The first chain of features that leads back to where it started, if any. */
function firstCycle(graph: Map<string, Set<string>>): string[] | null {
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (f: string): string[] | null => {
    if (state.get(f) === "done") return null;
    if (state.get(f) === "open") return [...path.slice(path.indexOf(f)), f];
    state.set(f, "open");
    path.push(f);
    for (const next of graph.get(f) ?? []) {
      const found = visit(next);
      if (found) return found;
    }
    path.pop();
    state.set(f, "done");
    return null;
  };
  for (const f of graph.keys()) {
    const found = visit(f);
    if (found) return found;
  }
  return null;
}

describe("the features' order", () => {
  it("reads the imports between the folders", () => {
    const graph = featureGraph();
    expect(graph.get("counter")).toContain("bills");
    expect(graph.get("bills")).not.toContain("counter");
  });

  it("has no feature reaching back, through any chain, to one that imports it", () => {
    expect(firstCycle(featureGraph())).toBeNull();
  });

  it("finds a chain that closes", () => {
    const graph = new Map([["a", new Set(["b"])], ["b", new Set(["c"])], ["c", new Set(["a"])]]);
    expect(firstCycle(graph)).toEqual(["a", "b", "c", "a"]);
  });
});
