import { useCallback, useEffect, useRef, type Dispatch, type RefObject, type SetStateAction } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { useToast } from "../../lib/kit";
import { useSession } from "../session";
import { billLabel, readBill, withWalkIn, type CounterBill } from "./bill";
import { DRAFTS_KEY, dropDraft, listDrafts, saveDraft } from "./calls";

const HOLD_WAIT_MS = 500;

const hasParty = (b: CounterBill) => b.lines.length > 0 || b.party.customer_id !== null || b.party.customer_name !== "";

/**
 * The held bills: the list, the pick-up of the newest on opening, and the autosave of the bill on
 * screen (`baseline` is the bill as loaded or started: only changes made after it are stored).
 */
export function useHeldBills(
  bill: CounterBill,
  baseline: RefObject<CounterBill | null>,
  setBillState: Dispatch<SetStateAction<CounterBill>>,
) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  // Asked afresh on every visit: the list cached from the last visit misses what was stored on leaving.
  const drafts = useQuery({ queryKey: DRAFTS_KEY, queryFn: () => listDrafts(api), refetchOnMount: "always" });
  const pickedUp = useRef(false);
  useEffect(() => {
    if (pickedUp.current || !drafts.data || !drafts.isFetchedAfterMount) return;
    pickedUp.current = true;
    const newest = drafts.data[0];
    const held = newest ? readBill(newest.payload) : null;
    if (held) {
      baseline.current = held;
      setBillState(held);
      toast("Picked up the bill that was open", "info");
    }
  }, [drafts.data, drafts.isFetchedAfterMount, toast, baseline, setBillState]);

  const pending = useRef<{ timer: number; bill: CounterBill } | null>(null);
  const store = useCallback(
    async (b: CounterBill) => {
      try {
        if (hasParty(b)) {
          await saveDraft(api, { request_id: b.request_id, label: billLabel(b), lines: b.lines.length, payload: JSON.stringify(b) });
        } else {
          await dropDraft(api, b.request_id, false);
        }
      } catch (e) {
        toast(normalizeError(e).message, "warning");
      }
      void client.invalidateQueries({ queryKey: DRAFTS_KEY });
    },
    [api, client, toast],
  );
  // The pending copy goes out now: before the bill is replaced or the screen is left.
  const flush = useCallback(async () => {
    const p = pending.current;
    if (!p) return;
    window.clearTimeout(p.timer);
    pending.current = null;
    await store(p.bill);
  }, [store]);
  useEffect(() => {
    if (!pickedUp.current || bill === baseline.current) return;
    if (pending.current) window.clearTimeout(pending.current.timer);
    const timer = window.setTimeout(() => {
      pending.current = null;
      void store(bill);
    }, HOLD_WAIT_MS);
    pending.current = { timer, bill };
  }, [bill, store, baseline]);
  // Leaving the counter while the customer field still holds a walk-in keeps it on the held copy.
  // The field's text is kept for its bill until a customer is chosen or cleared: leaving the
  // field (the focused field is also left when the screen goes) may not reach the bill in time.
  const typedCustomer = useRef<{ request: string; text: string } | null>(null);
  const latest = useRef(bill);
  latest.current = bill;
  useEffect(
    () => () => {
      const typed = typedCustomer.current;
      const kept = typed === null || typed.request !== latest.current.request_id ? latest.current : withWalkIn(latest.current, typed.text);
      if (!pickedUp.current || kept === latest.current) return void flush();
      if (pending.current) window.clearTimeout(pending.current.timer);
      pending.current = null;
      void store(kept);
    },
    [flush, store],
  );
  // A name still being typed reaches the held copy at each pause, so a page that dies while the
  // field is in use loses nothing; the bill on screen takes it only when the field is left.
  const holdTyped = useCallback(
    (text: string | null) => {
      typedCustomer.current = text === null ? null : { request: latest.current.request_id, text };
      if (text === null || text.trim() === "") return;
      const kept = withWalkIn(latest.current, text);
      if (pending.current) window.clearTimeout(pending.current.timer);
      const timer = window.setTimeout(() => {
        pending.current = null;
        if (pickedUp.current) void store(kept);
      }, HOLD_WAIT_MS);
      pending.current = { timer, bill: kept };
    },
    [store],
  );

  return { drafts, pending, flush, holdTyped };
}
