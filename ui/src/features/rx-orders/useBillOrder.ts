import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { useToast } from "../../lib/kit";
import { navigate } from "../../lib/route";
import { useSession } from "../session";
import { billLabel, DRAFTS_KEY, listDrafts, readBill, saveDraft } from "../counter";
import { rxBillStart } from "./calls";
import { orderBill } from "./order";

/**
 * Turns an order into the counter's bill: the bill held under the order's bill request id (as
 * the counter left it), or a new one from the order, stored as the newest held bill so the
 * counter picks it up when it opens.
 */
export function useBillOrder() {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const [billing, setBilling] = useState(false);

  const billOrder = async (orderId: string) => {
    setBilling(true);
    try {
      const start = await rxBillStart(api, orderId);
      if (start.lines.length === 0) {
        toast("Nothing on this order is in stock to bill", "warning");
        return;
      }
      const held = (await listDrafts(api)).find((d) => d.request_id === start.bill_request_id);
      const bill = (held && readBill(held.payload)) ?? orderBill(start);
      await saveDraft(api, { request_id: bill.request_id, label: billLabel(bill), lines: bill.lines.length, payload: JSON.stringify(bill) });
      // Dropped, not refreshed: the counter must not pick up from the list as it was.
      client.removeQueries({ queryKey: DRAFTS_KEY });
      if (start.skipped.length > 0) toast(`Not in stock, left off the bill: ${start.skipped.join(", ")}`, "warning");
      navigate("counter");
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setBilling(false);
    }
  };
  return { billing, billOrder };
}
