// Prescription photos of a bill request: the core keeps them against the bill's request id,
// so they follow it through held bills and saving. Pictures are shrunk and re-encoded here
// before they are sent.
import type { Caller } from "../../lib/api";
export type { RxImage } from "../../lib/wire.gen";

export const MAX_RX_PHOTOS = 4;
const LONGEST_SIDE = 1600;
const JPEG_QUALITY = 0.82;

export const rxKey = (requestId: string) => ["rx", requestId] as const;

export const listRxPhotos = (api: Caller, requestId: string) => api("rx_list", { request_id: requestId });
export const addRxPhoto = (api: Caller, requestId: string, imageB64: string) =>
  api("rx_add", { request_id: requestId, image_b64: imageB64 });
export const rxImage = (api: Caller, id: string) => api("rx_image", { id });
export const removeRxPhoto = (api: Caller, id: string) => api("rx_remove", { id });

/** The size a picture is sent at: no side above 1600 pixels, never enlarged. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  const factor = Math.min(1, LONGEST_SIDE / Math.max(width, height, 1));
  return { width: Math.round(width * factor), height: Math.round(height * factor) };
}

/** Raised when the web view cannot read a chosen file as a picture. */
export class UnreadablePhoto extends Error {}

/** A chosen picture as the base64 text of a JPEG on white, without the data-URL prefix. */
export async function photoAsJpeg(file: File): Promise<string> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new UnreadablePhoto(`${file.name} is not a photo this computer can read`);
  }
  const { width, height } = scaledSize(bitmap.width, bitmap.height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const paint = canvas.getContext("2d");
  if (!paint) throw new Error("Could not add the photo");
  paint.fillStyle = "#ffffff";
  paint.fillRect(0, 0, width, height);
  paint.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  const url = canvas.toDataURL("image/jpeg", JPEG_QUALITY);
  return url.slice(url.indexOf(",") + 1);
}
export const rxImageKey = (id: string) => ["rx-image", id] as const;
