import { PageHeader, Tabs } from "../../lib/kit";
import type { PageProps } from "../../lib/pageProps";
import { navigate } from "../../lib/route";
import { type Can, hasPurchaseAccess, useSession } from "../session";
import { ExpiryBoard } from "./ExpiryBoard";
import { KhataBoard } from "./KhataBoard";
import { PurchaseBoard } from "./PurchaseBoard";
import { RxBoard } from "./RxBoard";

// The boards in tab order, each with who sees it.
const TABS = [
  { id: "rx", label: "Prescription orders", shown: (can: Can) => can("sales_write") },
  { id: "purchases", label: "Purchases", shown: (can: Can) => hasPurchaseAccess(can) },
  { id: "expiry", label: "Expiry & returns", shown: () => true },
  { id: "khata", label: "Khata", shown: (can: Can) => can("customers_read") },
] as const;

export default function BoardsPage({ id }: PageProps) {
  const { can } = useSession();
  const tabs = TABS.filter((t) => t.shown(can));
  const current = tabs.find((t) => t.id === id) ?? tabs[0];
  return (
    <div data-screen="boards">
      <PageHeader title="Boards" subtitle="Follow-ups at a glance — move a card to act on it" />
      {current ? (
        <div className="space-y-4">
          <Tabs tabs={tabs.map((t) => ({ id: t.id, label: t.label }))} value={current.id} onChange={(tab) => navigate(`boards/${tab}`)} />
          {current.id === "rx" && <RxBoard />}
          {current.id === "purchases" && <PurchaseBoard />}
          {current.id === "expiry" && <ExpiryBoard />}
          {current.id === "khata" && <KhataBoard />}
        </div>
      ) : null}
    </div>
  );
}
