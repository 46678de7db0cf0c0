/** A text as an SVG QR code data URL (level M, no border, 4 px a module), or null when it can't be made. */
export async function qrDataUrl(text: string): Promise<string | null> {
  try {
    // Loaded on first use: most sessions never draw a code.
    const QR = await import("qrcode");
    const modules = QR.create(text, { errorCorrectionLevel: "M" }).modules.size;
    const svg = await QR.toString(text, { type: "svg", errorCorrectionLevel: "M", margin: 0, width: modules * 4 });
    return svgDataUrl(svg);
  } catch {
    return null;
  }
}

/** SVG text as a base64 data URL. */
export function svgDataUrl(svg: string): string {
  const bytes = new TextEncoder().encode(svg);
  let bin = "";
  for (const b of bytes) bin += String.fromCharCode(b);
  return `data:image/svg+xml;base64,${btoa(bin)}`;
}
