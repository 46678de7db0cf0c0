import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Printer } from "lucide-react";
import { callCommand } from "../../lib/api";
import type { PrinterEntry } from "../../lib/wire.gen";
import { chosenPrinter, setChosenPrinter, type PrintKind } from "../../lib/print";
import { Button, Loading, SectionCard, SelectInput, SettingRow, useToast } from "../../lib/kit";
import { PRINT_KINDS } from "../printing";

export const PRINTERS_KEY = ["printers"] as const;

// The printers list without a session; one that can't be had counts as none.
const listPrinters = () => callCommand("list_printers").catch((): PrinterEntry[] => []);

/** The printer each kind of document goes to on this computer, stored as soon as it is chosen. */
export function PrintersCard() {
  const toast = useToast();
  const printers = useQuery({ queryKey: PRINTERS_KEY, queryFn: listPrinters });
  const [chosen, setChosen] = useState(() => Object.fromEntries(PRINT_KINDS.map(({ kind }) => [kind, chosenPrinter(kind) ?? ""])));
  const list = printers.data ?? [];

  const choose = (kind: PrintKind, label: string, name: string) => {
    setChosenPrinter(kind, name);
    setChosen((c) => ({ ...c, [kind]: name }));
    toast(name ? `${label} will print on ${name}` : "Will ask for a printer each time");
  };

  return (
    <SectionCard
      title="Printers on this computer"
      icon={Printer}
      description="Pick a printer for each document and it prints straight away, on the right paper. One printer can be added twice in Windows (e.g. “A4” and “A5 bills”) to keep two paper sizes."
      actions={
        <Button id="printers-refresh" variant="secondary" size="sm" disabled={printers.isFetching || !printers.data} onClick={() => void printers.refetch()}>
          Refresh
        </Button>
      }
    >
      {printers.isFetching ? (
        <Loading />
      ) : list.length === 0 ? (
        <p className="py-4 text-sm text-slate-600" id="printers-none">
          No printers found. Add one in the computer's printer settings, then press Refresh.
        </p>
      ) : (
        PRINT_KINDS.map(({ kind, label, hint }) => {
          const current = chosen[kind] ?? "";
          const missing = current !== "" && !list.some((p) => p.name === current);
          return (
            <SettingRow key={kind} label={label} hint={hint} controlId={`printer-${kind}`}>
              <SelectInput id={`printer-${kind}`} value={current} onChange={(e) => choose(kind, label, e.target.value)}>
                <option value="">Ask every time (print window)</option>
                {list.map((p) => (
                  <option key={p.name} value={p.name}>
                    {p.name}
                    {p.is_default ? " (default)" : ""}
                  </option>
                ))}
                {missing && <option value={current}>{current} (not found)</option>}
              </SelectInput>
              {missing && <p className="mt-1.5 text-xs text-amber-700">This printer isn't connected — prints will ask where to go.</p>}
            </SettingRow>
          );
        })
      )}
    </SectionCard>
  );
}
