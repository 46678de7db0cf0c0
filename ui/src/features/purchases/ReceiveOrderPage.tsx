import type { PageProps } from "../../lib/pageProps";
import { PurchaseEntry } from "./PurchaseEntryPage";

/** purchase/receive/{order}: the purchase entry screen filled from the order; a new order starts it afresh. */
export default function ReceiveOrderPage({ params }: PageProps) {
  const orderId = params?.[0] ?? "";
  return <PurchaseEntry key={orderId} presetSupplier="" orderId={orderId} />;
}
