import { useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { scheduleBadge } from "../../lib/formats";
import { Badge, Button, Dialog, ErrorBox, Loading, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { MEDICINES_KEY, STARTER_LIST_KEY, STOCK_SUMMARY_KEY, addStarter, starterList, type StarterEntry } from "./calls";

/** The entries grouped by category, groups in the order their first entry comes. */
export function groupByCategory(entries: readonly StarterEntry[]): [string, StarterEntry[]][] {
  const groups = new Map<string, StarterEntry[]>();
  for (const e of entries) {
    const g = groups.get(e.category);
    if (g) g.push(e);
    else groups.set(e.category, [e]);
  }
  return [...groups];
}

const notPresent = (entries: readonly StarterEntry[]) => entries.filter((e) => !e.present).map((e) => e.index);

/** "Start with common medicines": picks from the built-in list, added without stock or prices. */
export function StarterDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const list = useQuery({ queryKey: STARTER_LIST_KEY, queryFn: () => starterList(api), enabled: open });
  const [chosen, setChosen] = useState<Set<number>>(new Set());
  // Each opening, and each arrival of the list, chooses every entry the shop lacks.
  const [seen, setSeen] = useState<{ open: boolean; data: StarterEntry[] | undefined }>({ open: false, data: undefined });
  if (seen.open !== open || seen.data !== list.data) {
    setSeen({ open, data: list.data });
    if (open && list.data) setChosen(new Set(notPresent(list.data)));
  }

  const add = useMutation({
    mutationFn: (picks: number[]) => addStarter(api, picks),
    onSuccess: ({ added, skipped }) => {
      toast(`Added ${added} medicines${skipped > 0 ? ` · ${skipped} were already there` : ""}. Add their stock and MRP from each medicine or a purchase.`);
      void client.invalidateQueries({ queryKey: MEDICINES_KEY });
      void client.invalidateQueries({ queryKey: STOCK_SUMMARY_KEY });
      void client.invalidateQueries({ queryKey: STARTER_LIST_KEY });
      onClose();
    },
  });
  const toggle = (indexes: number[], on: boolean) =>
    setChosen((c) => {
      const next = new Set(c);
      for (const i of indexes) {
        if (on) next.add(i);
        else next.delete(i);
      }
      return next;
    });
  const n = chosen.size;

  return (
    <Dialog
      open={open}
      wide
      title="Start with common medicines"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button id="starter-add" disabled={n === 0} busy={add.isPending} onClick={() => add.mutate([...chosen].sort((a, b) => a - b))}>
            Add {n} {n === 1 ? "medicine" : "medicines"}
          </Button>
        </>
      }
    >
      <p className="text-sm text-slate-600">
        Names, makers, packs, schedule and GST only — <strong>no prices or stock</strong>, so nothing can be billed until you add a batch
        with its MRP. Check each against the carton: the pack in hand wins.
      </p>
      <ErrorBox error={list.error ? normalizeError(list.error) : add.error ? normalizeError(add.error) : null} />
      {list.isPending ? (
        <Loading />
      ) : (
        <div className="max-h-[55vh] space-y-4 overflow-y-auto pr-1" data-starter-list="">
          {groupByCategory(list.data ?? []).map(([category, entries]) => {
            const open = notPresent(entries);
            const all = open.length > 0 && open.every((i) => chosen.has(i));
            return (
              <div key={category}>
                <label className="mb-1 flex items-center gap-2 text-xs font-semibold tracking-wide text-slate-600 uppercase">
                  <input type="checkbox" checked={all} disabled={open.length === 0} onChange={(e) => toggle(open, e.target.checked)} />
                  {category}
                </label>
                <ul className="space-y-1 pl-6">
                  {entries.map((e) => {
                    const badge = scheduleBadge(e.schedule);
                    return (
                      <li key={e.index}>
                        <label className="flex items-start gap-2">
                          <input
                            type="checkbox"
                            className="mt-1"
                            checked={e.present || chosen.has(e.index)}
                            disabled={e.present}
                            onChange={(ev) => toggle([e.index], ev.target.checked)}
                          />
                          <span>
                            <span className="flex flex-wrap items-center gap-1.5 text-sm font-medium text-slate-900">
                              {e.name}
                              {badge && <Badge tone="violet">{badge}</Badge>}
                              {e.present && <Badge tone="green">In your list</Badge>}
                            </span>
                            <span className="block text-xs text-slate-500">
                              {e.manufacturer} · {e.pack_label} · GST {e.gst_rate_bp / 100}%
                            </span>
                          </span>
                        </label>
                      </li>
                    );
                  })}
                </ul>
              </div>
            );
          })}
        </div>
      )}
    </Dialog>
  );
}
