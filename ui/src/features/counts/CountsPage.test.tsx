import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { renderScreen } from "../../test/screen";
import type { CountDetail } from "../../lib/wire.gen";
import CountsPage from "./CountsPage";

afterEach(cleanup);

describe("new stock count", () => {
  it("Enter in its fields starts the count, as the button does, once a rack is picked", async () => {
    fakeCore.commands.list_counts = () => [];
    fakeCore.commands.count_racks = () => ["A1", "B2"];
    fakeCore.commands.start_count = () => ({ count: { id: "k1" } }) as unknown as CountDetail;
    renderScreen(<CountsPage />);
    fireEvent.click(await screen.findByText("New count"));
    const title = document.getElementById("count-title") as HTMLInputElement;
    const start = document.getElementById("start-count") as HTMLButtonElement;
    // Enter in a field submits its form by the form's submit button.
    expect(title.form).not.toBeNull();
    expect([start.type, start.form]).toEqual(["submit", title.form]);
    fireEvent.submit(title.form!);
    expect(fakeCore.called("start_count")).toHaveLength(0);

    await screen.findByRole("option", { name: "B2" });
    fireEvent.change(document.getElementById("count-rack")!, { target: { value: "B2" } });
    fireEvent.change(title, { target: { value: "Rack B2" } });
    fireEvent.submit(title.form!);
    await waitFor(() => expect(fakeCore.called("start_count")).toHaveLength(1));
    expect(fakeCore.called("start_count")[0]!.input).toMatchObject({ scope: "rack", rack: "B2", title: "Rack B2" });
  });
});
