import { useState, type KeyboardEvent } from "react";
import { Button, cx } from "../../lib/kit";
import { enteredUnits, fieldOk } from "./countMath";

/** Packs and loose fields with a Save: what is on the shelf for one batch. */
export function CountQtyEntry({ label, packSize, packUnit, looseUnit, initial, autoFocus, onSave }: {
  label: string;
  packSize: number;
  packUnit?: string;
  looseUnit?: string;
  initial?: { packs: string; loose: string };
  autoFocus?: boolean;
  /** Answers whether the count was saved; the fields empty only then. */
  onSave: (units: number) => Promise<boolean>;
}) {
  const [packs, setPacks] = useState(initial?.packs ?? "");
  const [loose, setLoose] = useState(initial?.loose ?? "");
  const [busy, setBusy] = useState(false);
  const units = enteredUnits(packs, loose, packSize);
  const hasLoose = packSize > 1;

  const save = async () => {
    if (units === null || busy) return;
    setBusy(true);
    const saved = await onSave(units);
    setBusy(false);
    if (saved) {
      setPacks("");
      setLoose("");
    }
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      void save();
    }
  };
  const field = (bad: boolean) =>
    cx(
      "w-16 rounded-md border bg-white px-2 py-1 text-right text-sm tabular-nums text-slate-900 outline-none focus:ring-2 focus:ring-brand-500",
      bad ? "border-red-500" : "border-slate-300",
    );

  return (
    <div className="flex items-center gap-1.5" data-count-entry="">
      <input
        className={field(!fieldOk(packs))}
        inputMode="numeric"
        placeholder={hasLoose ? "packs" : "qty"}
        aria-label={`${label} packs`}
        title={packUnit || undefined}
        value={packs}
        autoFocus={autoFocus}
        onChange={(e) => setPacks(e.target.value)}
        onKeyDown={onKey}
      />
      {hasLoose && (
        <input
          className={field(!fieldOk(loose))}
          inputMode="numeric"
          placeholder={looseUnit || "loose"}
          aria-label={`${label} loose`}
          value={loose}
          onChange={(e) => setLoose(e.target.value)}
          onKeyDown={onKey}
        />
      )}
      <Button size="sm" variant="secondary" disabled={units === null} busy={busy} onClick={() => void save()}>
        Save
      </Button>
    </div>
  );
}
