import type { ReactNode } from "react";
import { modKeyLabel } from "../keys";
import { Button } from "./Button";

/** The bar that stays under a settings form while it holds changes not yet saved. */
export function UnsavedBar({ idPrefix, saving, onDiscard, onSave, icon }: {
  idPrefix: string;
  saving: boolean;
  onDiscard: () => void;
  onSave: () => void;
  icon?: ReactNode;
}) {
  return (
    <div className="sticky bottom-0 z-10 flex flex-wrap items-center gap-3 rounded-xl border border-slate-200 bg-white px-4 py-3 shadow-lg" id={`${idPrefix}-unsaved`}>
      <span className="mr-auto flex items-center gap-2 text-sm font-medium text-slate-800">
        {icon}
        You have unsaved changes
      </span>
      <Button variant="ghost" id={`${idPrefix}-discard`} onClick={onDiscard} disabled={saving}>
        Discard
      </Button>
      <Button id={`${idPrefix}-save`} busy={saving} onClick={onSave}>
        Save changes
        <kbd className="rounded border border-white/40 px-1.5 text-[11px] font-medium">{modKeyLabel()} S</kbd>
      </Button>
    </div>
  );
}
