// Receiving goods against an order on the purchase entry screen: the order's supplier, and one
// entry row per line with packs still to come, filled in once per visit.
import { useEffect, useRef } from "react";
import { useQuery } from "@tanstack/react-query";
import { newRequestId } from "../customers";
import { hundredthsText } from "../../lib/formats";
import { newRow, type EntryRow } from "./entry";
import { useSession } from "../session";
import { poDetail, poKey, type PoDetail } from "./calls";

/** Entry rows for what is still to come; a line whose medicine record is missing is skipped. */
export function rowsToReceive(d: Pick<PoDetail, "lines" | "medicines">, key: () => string = newRequestId): EntryRow[] {
  return d.lines.flatMap((l) => {
    const medicine = d.medicines.find((m) => m.id === l.medicine_id);
    if (!medicine || l.qty <= l.received) return [];
    return [newRow(key(), medicine, String(l.qty - l.received), l.rate > 0 ? hundredthsText(l.rate) : "")];
  });
}

/** The order being received (none off the receive route); fills the screen on its first answer. */
export function useOrderToReceive(orderId: string | null, fill: (supplierId: string, rows: EntryRow[]) => void): PoDetail | undefined {
  const { api } = useSession();
  const order = useQuery({ queryKey: poKey(orderId ?? ""), queryFn: () => poDetail(api, orderId ?? ""), enabled: orderId !== null });
  const filled = useRef(false);
  const fillRef = useRef(fill);
  fillRef.current = fill;
  useEffect(() => {
    if (!order.data || filled.current) return;
    filled.current = true;
    fillRef.current(order.data.po.supplier_id, rowsToReceive(order.data));
  }, [order.data]);
  return order.data;
}
