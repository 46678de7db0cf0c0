import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Camera } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { formatDateTime } from "../../lib/formats";
import { Button, cx, Dialog, Loading, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { addRxPhoto, listRxPhotos, MAX_RX_PHOTOS, photoAsJpeg, removeRxPhoto, type RxImage, rxImage, rxImageKey, rxKey, UnreadablePhoto } from "./rxPhotos";

/**
 * The prescription photos of a bill request: Rx 1, Rx 2 … to open, and a button to attach
 * more (up to four). Photos of a saved bill can no longer be removed.
 */
export function RxPhotoStrip({ requestId, saved, compact }: { requestId: string; saved: boolean; compact?: boolean }) {
  const { api, can } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const chooser = useRef<HTMLInputElement>(null);
  const [adding, setAdding] = useState(false);
  const [shown, setShown] = useState<RxImage | null>(null);
  const photos = useQuery({ queryKey: rxKey(requestId), queryFn: () => listRxPhotos(api, requestId) });
  const list = photos.data ?? [];
  const canAdd = can("sales_write") && list.length < MAX_RX_PHOTOS;
  const refresh = () => void client.invalidateQueries({ queryKey: rxKey(requestId) });

  const attach = async (files: File[]) => {
    setAdding(true);
    try {
      for (const file of files.slice(0, Math.max(MAX_RX_PHOTOS - list.length, 0))) {
        await addRxPhoto(api, requestId, await photoAsJpeg(file));
      }
    } catch (e) {
      toast(e instanceof UnreadablePhoto ? e.message : normalizeError(e).message || "Could not add the photo", "error");
    } finally {
      if (chooser.current) chooser.current.value = "";
      setAdding(false);
      refresh();
    }
  };

  return (
    <div className={cx("flex flex-wrap items-center gap-1.5", compact ? "mt-2" : "mt-1")} data-rx-strip="">
      {list.map((p, i) => (
        <button
          key={p.id}
          type="button"
          data-rx-photo={i + 1}
          title={`Added ${formatDateTime(p.created_at)}${p.by_name ? ` by ${p.by_name}` : ""}`}
          className="rounded border border-violet-300 bg-violet-50 px-2 py-0.5 text-xs font-medium text-violet-800 hover:bg-violet-100"
          onClick={() => setShown(p)}
        >
          Rx {i + 1}
        </button>
      ))}
      {canAdd ? (
        <>
          <button
            type="button"
            id={`rx-attach-${requestId}`}
            disabled={adding}
            className="inline-flex items-center gap-1 rounded border border-dashed border-slate-300 px-2 py-0.5 text-xs text-slate-700 hover:bg-slate-50 disabled:opacity-50"
            onClick={() => chooser.current?.click()}
          >
            <Camera className="size-3.5" aria-hidden /> {list.length === 0 ? "Attach Rx photo" : "Add photo"}
          </button>
          <input
            ref={chooser}
            type="file"
            accept="image/jpeg,image/png"
            multiple
            hidden
            data-rx-chooser=""
            onChange={(e) => void attach(Array.from(e.target.files ?? []))}
          />
        </>
      ) : (
        list.length === 0 && <span className="text-xs text-slate-600">No prescription photo</span>
      )}
      {shown && <RxPhotoDialog photo={shown} removable={!saved} onClose={() => setShown(null)} onRemoved={refresh} />}
    </div>
  );
}

function RxPhotoDialog({ photo, removable, onClose, onRemoved }: { photo: RxImage; removable: boolean; onClose: () => void; onRemoved: () => void }) {
  const { api } = useSession();
  const toast = useToast();
  const [removing, setRemoving] = useState(false);
  const image = useQuery({ queryKey: rxImageKey(photo.id), queryFn: () => rxImage(api, photo.id), staleTime: Infinity });
  useEffect(() => {
    if (!image.error) return;
    toast(normalizeError(image.error).message, "error");
    onClose();
  }, [image.error]); // eslint-disable-line react-hooks/exhaustive-deps
  const remove = async () => {
    setRemoving(true);
    try {
      await removeRxPhoto(api, photo.id);
      onClose();
      onRemoved();
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setRemoving(false);
    }
  };
  return (
    <Dialog
      open
      wide
      id="rx-photo"
      title="Prescription"
      onClose={onClose}
      footer={
        removable ? (
          <Button variant="danger" id="rx-photo-remove" busy={removing} onClick={() => void remove()}>
            Remove
          </Button>
        ) : undefined
      }
    >
      {image.data ? <img src={image.data} alt="Prescription" className="mx-auto max-h-[70vh] object-contain" /> : <Loading label="Loading…" />}
    </Dialog>
  );
}
