// Price labels: each a medicine's name over a CODE128 barcode of its number, on a roll or an A4
// sheet of labels.
import type { CSSProperties } from "react";
import JsBarcode from "jsbarcode";
import { printDocument, type PrintOutcome } from "../../lib/print";
import { svgDataUrl } from "../../lib/qr";
import { isSheet, labelBaseSize, labelDetails, labelPageSetup, rollRows, type LabelItem, type LabelSettings } from "./labelSheet";

/** The value drawn as CODE128, or null when it is empty or holds characters CODE128 can't carry. */
export function barcodePicture(value: string): string | null {
  if (value === "") return null;
  try {
    const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
    JsBarcode(svg, value, { format: "CODE128", width: 1.6, height: 34, displayValue: false, margin: 0 });
    // Stretched to the label's width and height.
    svg.setAttribute("preserveAspectRatio", "none");
    return svgDataUrl(new XMLSerializer().serializeToString(svg));
  } catch {
    return null;
  }
}

const oneLine: CSSProperties = { whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" };

export function PriceLabel({ item, settings: s, picture, outlined }: { item: LabelItem; settings: LabelSettings; picture: string | null; outlined?: boolean }) {
  const b = labelBaseSize(s.label_height_mm);
  const details = labelDetails(item, s);
  return (
    <div
      data-label={item.key}
      style={{
        width: `${s.label_width_mm}mm`, height: `${s.label_height_mm}mm`, padding: "1mm 1.5mm", boxSizing: "border-box", overflow: "hidden",
        display: "flex", flexDirection: "column", justifyContent: "space-between", fontFamily: "Arial, sans-serif", color: "#000", background: "#fff",
        lineHeight: 1.15, outline: outlined ? "0.2mm dashed #cbd5e1" : undefined, breakInside: "avoid",
      }}
    >
      {s.label_show_shop && s.shop_name && <div style={{ ...oneLine, fontSize: `${0.75 * b}pt` }}>{s.shop_name}</div>}
      <div style={{ ...oneLine, fontWeight: 700, fontSize: `${b}pt` }}>{item.name}</div>
      <div style={{ height: `${0.36 * s.label_height_mm}mm` }}>
        {picture && <img src={picture} alt="" style={{ display: "block", width: "100%", height: "100%" }} />}
      </div>
      <div style={{ display: "flex", justifyContent: "space-between", gap: "1mm", fontSize: `${0.85 * b}pt`, whiteSpace: "nowrap" }}>
        <span style={{ fontFamily: "'Courier New', monospace" }}>{item.barcode}</span>
        <span style={{ ...oneLine, fontWeight: 600 }}>{details}</span>
      </div>
    </div>
  );
}

export function PriceLabels({ items, settings: s }: { items: LabelItem[]; settings: LabelSettings }) {
  // One picture per distinct barcode, shared by all of its labels.
  const pictures = new Map<string, string | null>();
  const pictureOf = (value: string) => {
    if (!pictures.has(value)) pictures.set(value, barcodePicture(value));
    return pictures.get(value)!;
  };
  const gap = `${s.label_gap_mm}mm`;
  if (isSheet(s)) {
    const cols = Math.max(1, Math.floor(s.label_sheet_columns) || 1);
    return (
      <div data-labels="sheet" style={{ display: "grid", gridTemplateColumns: `repeat(${cols}, ${s.label_width_mm}mm)`, gap, justifyContent: "center" }}>
        {items.map((item, i) => (
          <PriceLabel key={i} item={item} settings={s} picture={pictureOf(item.barcode)} outlined />
        ))}
      </div>
    );
  }
  const rows = rollRows(items, s);
  return (
    <div data-labels="roll">
      {rows.map((row, r) => (
        // A row a hair shorter than the page (the cut is the label's bottom padding), so that
        // rounding never pushes a blank label out of the printer after it.
        <div key={r} style={{ display: "flex", gap, height: `${s.label_height_mm - 0.2}mm`, overflow: "hidden", breakAfter: r < rows.length - 1 ? "page" : undefined }}>
          {row.map((item, i) => (
            <PriceLabel key={i} item={item} settings={s} picture={pictureOf(item.barcode)} />
          ))}
        </div>
      ))}
    </div>
  );
}

/** Lays the labels out and prints them on the label printer, without the printer adjustment. */
export function printLabels(items: LabelItem[], settings: LabelSettings): Promise<PrintOutcome> {
  return printDocument(<PriceLabels items={items} settings={settings} />, labelPageSetup(settings), null, "label");
}
