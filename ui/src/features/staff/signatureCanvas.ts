// The drawing area of a signature: its size, its ink, and the crop that turns a drawing into
// the PNG the core keeps. The ink and paper are fixed colours, never the theme's: a signature
// prints dark on white whatever the screen looks like.

export const PAD_WIDTH = 560;
export const PAD_HEIGHT = 200;
export const INK = "#0b1b2b";
export const INK_WIDTH = 2.4;
const CROP_MARGIN = 8;

/** Canvas pixels per drawing unit: the screen's ratio rounded up, at least 2. */
export const padScale = (devicePixelRatio: number) => Math.max(2, Math.ceil(devicePixelRatio || 1));

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The smallest box holding every pixel with any alpha, with a margin, inside the canvas; null when blank. */
export function inkBox(rgba: ArrayLike<number>, width: number, height: number): Box | null {
  let left = width;
  let right = -1;
  let top = height;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (rgba[(y * width + x) * 4 + 3]! === 0) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return null;
  const x = Math.max(0, left - CROP_MARGIN);
  const y = Math.max(0, top - CROP_MARGIN);
  return {
    x,
    y,
    width: Math.min(width, right + 1 + CROP_MARGIN) - x,
    height: Math.min(height, bottom + 1 + CROP_MARGIN) - y,
  };
}

/** The drawing cropped to its ink, as Base64 PNG text without the data-URL prefix; null when blank. */
export function croppedPng(canvas: HTMLCanvasElement): string | null {
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  const box = inkBox(ctx.getImageData(0, 0, canvas.width, canvas.height).data, canvas.width, canvas.height);
  if (!box) return null;
  const out = document.createElement("canvas");
  out.width = box.width;
  out.height = box.height;
  out.getContext("2d")?.drawImage(canvas, box.x, box.y, box.width, box.height, 0, 0, box.width, box.height);
  return out.toDataURL("image/png").replace(/^data:image\/png;base64,/, "");
}
