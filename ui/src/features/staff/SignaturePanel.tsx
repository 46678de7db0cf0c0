import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ImageUp, PenLine, Trash2 } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { Button, Dialog, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { pickSignatureFile, setSignatureFile, setSignatureImage, signatureKey, signaturePng } from "./calls";
import { croppedPng, INK, INK_WIDTH, PAD_HEIGHT, PAD_WIDTH, padScale } from "./signatureCanvas";

// Paper colours stay light in the dark theme: the image is what prints.
const CHEQUERED = {
  backgroundColor: "#ffffff",
  backgroundImage: "conic-gradient(#eef1f4 25%, #ffffff 0 50%, #eef1f4 0 75%, #ffffff 0)",
  backgroundSize: "16px 16px",
};

interface Point {
  x: number;
  y: number;
}

function SignaturePad({ onInk, clearSignal, canvasRef }: {
  onInk: () => void;
  clearSignal: number;
  canvasRef: React.RefObject<HTMLCanvasElement | null>;
}) {
  const scale = padScale(window.devicePixelRatio);
  const last = useRef<Point | null>(null);
  const lastMid = useRef<Point | null>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    ctx.strokeStyle = INK;
    ctx.fillStyle = INK;
    ctx.lineWidth = INK_WIDTH;
    ctx.lineCap = "round";
    ctx.lineJoin = "round";
  }, [canvasRef, scale, clearSignal]);

  const at = (e: { clientX: number; clientY: number }): Point => {
    const r = canvasRef.current!.getBoundingClientRect();
    return { x: ((e.clientX - r.left) * PAD_WIDTH) / r.width, y: ((e.clientY - r.top) * PAD_HEIGHT) / r.height };
  };
  const ctx = () => canvasRef.current?.getContext("2d") ?? null;

  const down = (e: ReactPointerEvent<HTMLCanvasElement>) => {
    const c = ctx();
    if (!c) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const p = at(e);
    c.beginPath();
    c.arc(p.x, p.y, INK_WIDTH / 2, 0, Math.PI * 2);
    c.fill();
    last.current = p;
    lastMid.current = null;
    onInk();
  };
  const move = (e: ReactPointerEvent<HTMLCanvasElement>) => {
    const c = ctx();
    if (!c || !last.current) return;
    const points = e.nativeEvent.getCoalescedEvents?.() ?? [];
    for (const ev of points.length > 0 ? points : [e.nativeEvent]) {
      const p = at(ev);
      const prev = last.current;
      const mid = { x: (prev.x + p.x) / 2, y: (prev.y + p.y) / 2 };
      const from = lastMid.current ?? prev;
      c.beginPath();
      c.moveTo(from.x, from.y);
      c.quadraticCurveTo(prev.x, prev.y, mid.x, mid.y);
      c.stroke();
      last.current = p;
      lastMid.current = mid;
    }
  };
  const end = () => {
    const c = ctx();
    const p = last.current;
    if (c && p) {
      const from = lastMid.current ?? p;
      c.beginPath();
      c.moveTo(from.x, from.y);
      c.lineTo(p.x, p.y);
      c.stroke();
    }
    last.current = null;
    lastMid.current = null;
  };

  return (
    <div className="palette-fixed relative w-full overflow-hidden rounded-xl border border-slate-300" style={{ backgroundColor: "#ffffff", aspectRatio: `${PAD_WIDTH} / ${PAD_HEIGHT}` }}>
      <div className="pointer-events-none absolute inset-x-8 bottom-[22%] border-b border-dashed" style={{ borderColor: "#94a3b8" }} aria-hidden />
      <span className="pointer-events-none absolute bottom-[8%] left-8 text-xs" style={{ color: "#475569" }} aria-hidden>
        Sign above the line
      </span>
      <canvas
        ref={canvasRef}
        id="signature-pad"
        width={PAD_WIDTH * scale}
        height={PAD_HEIGHT * scale}
        className="absolute inset-0 size-full touch-none"
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={end}
        onPointerLeave={end}
        onPointerCancel={end}
      />
    </div>
  );
}

function DrawSignatureDialog({ onClose, onSave }: { onClose: () => void; onSave: (pngB64: string) => Promise<boolean> }) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [inked, setInked] = useState(false);
  const [clears, setClears] = useState(0);
  const [busy, setBusy] = useState(false);
  const save = async () => {
    const canvas = canvasRef.current;
    const png = canvas ? croppedPng(canvas) : null;
    if (!png) return;
    setBusy(true);
    const saved = await onSave(png);
    setBusy(false);
    if (saved) onClose();
  };
  return (
    <Dialog
      open
      wide
      id="signature-draw"
      title="Draw your signature"
      onClose={onClose}
      footer={
        <>
          <Button
            variant="ghost"
            id="signature-clear"
            className="mr-auto"
            onClick={() => {
              setClears((n) => n + 1);
              setInked(false);
            }}
          >
            Clear
          </Button>
          <Button id="signature-save" disabled={!inked} busy={busy} onClick={() => void save()}>
            Save signature
          </Button>
        </>
      }
    >
      <p className="text-sm text-slate-600">Sign inside the box with your mouse, trackpad or a touch screen.</p>
      <SignaturePad canvasRef={canvasRef} clearSignal={clears} onInk={() => setInked(true)} />
    </Dialog>
  );
}

/** An account's signature: shown, drawn, uploaded or removed. `onChanged` hears of every change. */
export function SignaturePanel({ userId, onChanged }: { userId: string; onChanged?: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [drawing, setDrawing] = useState(false);
  const [busy, setBusy] = useState(false);
  const query = useQuery({ queryKey: signatureKey(userId), queryFn: () => signaturePng(api, userId) });
  const image = query.data ?? null;

  const change = async (run: () => Promise<unknown>, done: string): Promise<boolean> => {
    setBusy(true);
    try {
      await run();
      await client.invalidateQueries({ queryKey: signatureKey(userId) });
      onChanged?.();
      toast(done);
      return true;
    } catch (e) {
      toast(normalizeError(e).message, "error");
      return false;
    } finally {
      setBusy(false);
    }
  };
  const upload = async () => {
    let path: string | null;
    try {
      path = await pickSignatureFile();
    } catch (e) {
      toast(normalizeError(e).message, "error");
      return;
    }
    if (path) await change(() => setSignatureFile(api, userId, path), "Signature saved");
  };
  const remove = () => {
    if (!window.confirm("Remove this signature from reports?")) return;
    void change(() => setSignatureImage(api, userId, null), "Signature removed");
  };

  return (
    <div className="space-y-3" data-signature-panel>
      <div className="palette-fixed grid h-28 place-items-center rounded-xl border border-slate-200" style={CHEQUERED} id="signature-preview">
        {query.isPending ? (
          <span className="text-sm" style={{ color: "#475569" }}>
            Loading…
          </span>
        ) : image ? (
          <img src={`data:image/png;base64,${image}`} alt="Saved signature" className="max-h-24 max-w-full object-contain" />
        ) : (
          <span className="text-sm" style={{ color: "#475569" }}>
            No signature saved yet
          </span>
        )}
      </div>
      <div className="flex flex-wrap gap-2">
        <Button variant="secondary" size="sm" id="signature-draw-open" disabled={busy} onClick={() => setDrawing(true)}>
          <PenLine className="size-4" aria-hidden /> Draw signature
        </Button>
        <Button variant="secondary" size="sm" id="signature-upload" disabled={busy} onClick={() => void upload()}>
          <ImageUp className="size-4" aria-hidden /> {image ? "Replace with image" : "Upload image"}
        </Button>
        {image && (
          <Button variant="ghost" size="sm" id="signature-remove" disabled={busy} onClick={remove}>
            <Trash2 className="size-4" aria-hidden /> Remove
          </Button>
        )}
      </div>
      <p className="text-xs text-slate-500">
        PNG up to 300 KB, ideally on a transparent or white background. Printed above your name on reports you test or verify.
      </p>
      {drawing && (
        <DrawSignatureDialog onClose={() => setDrawing(false)} onSave={(png) => change(() => setSignatureImage(api, userId, png), "Signature saved")} />
      )}
    </div>
  );
}
