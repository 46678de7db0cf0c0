import { cleanup, fireEvent, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { renderScreen } from "../../test/screen";
import { FileImportDialog } from "./FileImportDialog";
import type { PurchaseFilePreview } from "./importCalls";

const core = fakeCore.commands;
const byId = (id: string) => document.getElementById(id)!;
const preview = (over: Partial<PurchaseFilePreview> = {}): PurchaseFilePreview => ({
  file_name: "KP-2001.xlsx", file_sha256: "ab", sheets: [], sheet: "", header_line: 1, headers: ["Goods", "Billed"],
  sample: [["DOLO 650", "10"]], data_rows: 1, columns: [{ field: "name", column: 0 }, { field: "qty", column: 1 }],
  date_order: "dmy", remembered: true, ...over,
});

beforeEach(() => {
  core.purchase_file_read = () => ({ lines: [], skipped: 0 });
});
afterEach(cleanup);

describe("load bill from file", () => {
  it("once the file is read, leaves the focus where Enter loads it, never on the close button", async () => {
    core.purchase_file_preview = () => preview();
    const onLoaded = vi.fn();
    renderScreen(<FileImportDialog supplierId="s1" path="/bills/KP-2001.xlsx" onClose={() => {}} onLoaded={onLoaded} />);
    await waitFor(() => expect(document.activeElement?.id).toBe("purchase-file-load"));
    fireEvent.submit(byId("purchase-file-form"));
    await waitFor(() => expect(onLoaded).toHaveBeenCalledTimes(1));
  });

  it("with a needed column unmatched, puts the focus on its choice and loads nothing", async () => {
    core.purchase_file_preview = () => preview({ columns: [{ field: "name", column: 0 }] });
    const onLoaded = vi.fn();
    renderScreen(<FileImportDialog supplierId="s1" path="/bills/KP-2001.xlsx" onClose={() => {}} onLoaded={onLoaded} />);
    await waitFor(() => expect(document.activeElement?.id).toBe("purchase-file-col-qty"));
    fireEvent.submit(byId("purchase-file-form"));
    await new Promise((r) => setTimeout(r, 20));
    expect(onLoaded).not.toHaveBeenCalled();
  });
});
