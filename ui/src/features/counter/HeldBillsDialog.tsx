import { Pause, Trash2 } from "lucide-react";
import { formatDateTime, plural } from "../../lib/formats";
import { useListNav } from "../../lib/keys";
import { ACTIVE_OPTION, Button, cx, Dialog } from "../../lib/kit";
import type { BillDraft } from "./calls";
import { useDialogListKeys } from "./useDialogListKeys";

export function HeldBillsDialog({ drafts, canHold, onRecall, onDrop, onHold, onClose }: {
  drafts: BillDraft[];
  canHold: boolean;
  onRecall: (d: BillDraft) => void;
  onDrop: (d: BillDraft) => Promise<void>;
  onHold: () => void;
  onClose: () => void;
}) {
  const nav = useListNav(drafts, (d) => onRecall(d), onClose);
  useDialogListKeys(nav);
  // After a drop the row and its button are gone: the list keeps the keyboard, or with no
  // bill left the dialog's close button.
  const keepFocus = () =>
    requestAnimationFrame(() => {
      const list = nav.listRef.current;
      (list?.isConnected ? list : document.querySelector<HTMLElement>('#held-bills [aria-label="Close"]'))?.focus();
    });
  return (
    <Dialog
      open
      wide
      id="held-bills"
      title="Bills on hold"
      onClose={onClose}
      footer={
        canHold ? (
          <Button variant="secondary" id="hold-and-new" data-own-keys="" onClick={onHold}>
            <Pause className="size-4" aria-hidden /> Hold this bill, start a new one
          </Button>
        ) : undefined
      }
    >
      {drafts.length === 0 ? (
        <p className="text-sm text-slate-700">No other bills are on hold. Up to five can wait while you serve someone else.</p>
      ) : (
        <>
          <div ref={nav.listRef as React.RefObject<HTMLDivElement>} role="listbox" tabIndex={0} aria-label="Bills on hold" className="outline-none">
            {drafts.map((d, i) => (
              <div key={d.id} {...nav.optionProps(i)} data-held={d.label} onClick={() => onRecall(d)} className={cx("flex cursor-pointer items-center gap-3 rounded px-3 py-2", i === nav.active ? ACTIVE_OPTION : "")}>
                <div className="flex-1">
                  <div className="font-medium text-slate-900">{d.label || "Bill"}</div>
                  <div className="text-xs text-slate-600">
                    {d.lines} {plural(d.lines, "item")} · {formatDateTime(d.updated_at)}
                    {d.by_name ? ` · ${d.by_name}` : ""}
                  </div>
                </div>
                <button
                  type="button"
                  data-own-keys=""
                  aria-label="Drop held bill"
                  className="rounded p-1 text-slate-500 hover:bg-red-50 hover:text-red-700"
                  onClick={(e) => {
                    e.stopPropagation();
                    void onDrop(d).then(keepFocus);
                  }}
                >
                  <Trash2 className="size-4" aria-hidden />
                </button>
              </div>
            ))}
          </div>
          <p className="mt-2 text-xs text-slate-600">↑ ↓ and Enter to bring a bill back. The bill on screen stays on hold.</p>
        </>
      )}
    </Dialog>
  );
}
