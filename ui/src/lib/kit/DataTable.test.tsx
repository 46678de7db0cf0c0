import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DataTable, type Column } from "./DataTable";

interface Doc {
  no: string;
  total: number;
  cancelled: boolean;
}
const docs: Doc[] = [
  { no: "B-1", total: 120, cancelled: false },
  { no: "B-2", total: 80, cancelled: true },
  { no: "B-3", total: 45, cancelled: false },
];
const columns = (withTotal: boolean): Column<Doc>[] => [
  { head: "Bill", cell: (d) => d.no },
  { head: "Total", right: true, show: withTotal, mark: "data-total", cell: (d) => d.total },
];

afterEach(cleanup);

const bodyRows = () => Array.from(document.querySelectorAll<HTMLElement>("tbody tr"));

describe("the kit's document table", () => {
  it("opens a row by click, Enter or Space, walks them with the row keys, and keeps the focus ring on a dimmed row", () => {
    const open = vi.fn();
    render(
      <DataTable
        id="docs"
        columns={columns(true)}
        rows={docs}
        rowKey={(d) => d.no}
        rowMarks={(d) => ({ "data-bill": d.no })}
        rowClassName={(d) => d.cancelled && "opacity-60"}
        onOpen={(d) => open(d.no)}
      />,
    );
    const [first, second, third] = bodyRows();
    fireEvent.click(screen.getByText("B-3"));
    expect(open).toHaveBeenLastCalledWith("B-3");

    first!.focus();
    fireEvent.keyDown(first!, { key: "ArrowDown" });
    expect(document.activeElement).toBe(second);
    fireEvent.keyDown(second!, { key: "Enter" });
    expect(open).toHaveBeenLastCalledWith("B-2");
    fireEvent.keyDown(second!, { key: "End" });
    expect(document.activeElement).toBe(third);
    fireEvent.keyDown(third!, { key: " " });
    expect(open).toHaveBeenLastCalledWith("B-3");

    expect(second!.getAttribute("data-bill")).toBe("B-2");
    expect(second!.hasAttribute("data-row")).toBe(true);
    expect(second!.className).toContain("opacity-60");
    expect(second!.className).toContain("focus:ring-brand-500");
  });

  it("leaves out a hidden column's heading and cells, and marks a column's cells", () => {
    render(<DataTable columns={columns(false)} rows={docs} rowKey={(d) => d.no} />);
    expect(screen.queryByText("Total")).toBeNull();
    expect(bodyRows().map((r) => r.children.length)).toEqual([1, 1, 1]);
    cleanup();
    render(<DataTable columns={columns(true)} rows={docs} rowKey={(d) => d.no} />);
    expect(Array.from(document.querySelectorAll("[data-total]")).map((c) => c.textContent)).toEqual(["120", "80", "45"]);
    expect(bodyRows()[0]!.hasAttribute("data-row")).toBe(false);
  });

  it("shows its empty state in place of the table, or keeps the table with one row saying there are none", () => {
    render(<DataTable id="docs" columns={columns(true)} rows={[]} rowKey={(d) => d.no} empty={<p>No bills yet</p>} />);
    expect(screen.getByText("No bills yet")).toBeTruthy();
    expect(document.getElementById("docs")).toBeNull();
    cleanup();

    const lead = (
      <tr>
        <td colSpan={2}>Brought forward</td>
      </tr>
    );
    const foot = (
      <tr>
        <td colSpan={2}>In this period</td>
      </tr>
    );
    render(<DataTable id="docs" columns={columns(true)} rows={[]} rowKey={(d) => d.no} lead={lead} none="Nothing in this period" foot={foot} />);
    expect(bodyRows().map((r) => r.textContent)).toEqual(["Brought forward", "Nothing in this period"]);
    expect(screen.getByText("Nothing in this period").getAttribute("colspan")).toBe("2");
    expect(screen.getByText("In this period").closest("tfoot")).toBeTruthy();
  });
});
