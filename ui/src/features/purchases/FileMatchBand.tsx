import type { Medicine } from "../inventory";
import { Button } from "../../lib/kit";
import type { PurchaseFileLine } from "./importCalls";
import { unmatchedHeading } from "./importMapping";
import { ItemSearch } from "./ItemSearch";

export interface FileMatchBandProps {
  items: PurchaseFileLine[];
  onMatch: (line: PurchaseFileLine, medicine: Medicine) => void;
  onLeaveOut: (line: PurchaseFileLine) => void;
}

/** The file's lines without a medicine, each picked by hand or left out. */
export function FileMatchBand({ items, onMatch, onLeaveOut }: FileMatchBandProps) {
  if (items.length === 0) return null;
  return (
    <div className="border-b border-amber-200 bg-amber-50 px-3 py-2" id="purchase-file-unmatched">
      <p className="mb-2 text-sm text-amber-900">{unmatchedHeading(items.length)}</p>
      <ul className="space-y-1.5">
        {items.map((l) => (
          <li key={l.line} className="flex flex-wrap items-center gap-2" data-unmatched-line={l.line}>
            <span className="min-w-48 text-sm">
              <strong className="font-semibold text-slate-900">{l.item}</strong>
              <span className="text-slate-600">
                {` · line ${l.line}`}
                {l.qty !== null && ` · qty ${l.qty}`}
                {l.batch_no !== "" && ` · ${l.batch_no}`}
              </span>
            </span>
            <ItemSearch id={`purchase-file-match-${l.line}`} placeholder={`Which medicine is “${l.item}”?`} onPick={(m) => onMatch(l, m)} />
            <Button size="sm" variant="secondary" onClick={() => onLeaveOut(l)}>
              Leave out
            </Button>
          </li>
        ))}
      </ul>
    </div>
  );
}
