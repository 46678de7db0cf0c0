import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { emptyParty } from "../../lib/vocab";
import { sampleSettings } from "../../test/settings";
import { sampleBill } from "./sampleBill";
import { billPrint } from "./testPayload";
import { ThermalBill } from "./ThermalBill";

afterEach(cleanup);

const thermal = { bill_paper: "thermal_80" } as const;

describe("thermal bill", () => {
  it.each([
    ["Dr. Suresh Mehta", "Dr. Suresh Mehta (KMC 1)"],
    ["DR Suresh Mehta", "DR Suresh Mehta (KMC 1)"],
    ["Suresh Mehta", "Dr: Suresh Mehta (KMC 1)"],
    ["Drishya Nair", "Dr: Drishya Nair (KMC 1)"],
  ])("names the doctor %s once: %s", (name, line) => {
    const print = billPrint(thermal, { party: { ...emptyParty(), prescriber_name: name, prescriber_reg: "KMC 1" } });
    const { container } = render(<ThermalBill print={print} qr={null} />);
    expect(Array.from(container.querySelectorAll("div")).map((d) => d.textContent)).toContain(line);
  });

  it("the bill design's sample names its doctor once and centres the UPI QR on the roll", () => {
    const { container } = render(<ThermalBill print={sampleBill(sampleSettings(thermal))} qr="data:image/png;base64,AA==" />);
    expect(container.textContent).toContain("Dr. Lakshmi Nair");
    expect(container.textContent).not.toContain("Dr: Dr.");
    const qr = container.querySelector("img")!;
    // A block picture is centred by its margins, not by the text's alignment.
    expect([qr.style.display, qr.style.marginLeft, qr.style.marginRight]).toEqual(["block", "auto", "auto"]);
  });
});
