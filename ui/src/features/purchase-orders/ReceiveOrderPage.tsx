import type { PageProps } from "../../app/pages";
import { PurchaseEntry } from "../purchases/PurchaseEntryPage";

/** purchase/receive/{order}: the purchase entry screen filled from the order; a new order starts it afresh. */
export default function ReceiveOrderPage({ params }: PageProps) {
  const orderId = params?.[0] ?? "";
  return <PurchaseEntry key={orderId} presetSupplier="" orderId={orderId} />;
}
