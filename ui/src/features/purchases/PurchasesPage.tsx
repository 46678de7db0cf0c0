import { useEffect, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { addDays, formatMoney, todayIst } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Button, Card, EmptyState, ErrorBox, Loading, PageHeader, SearchBox, Segmented } from "../../lib/kit";
import { useSession } from "../session";
import { listSuppliers, owedLine, suppliersKey } from "../suppliers";
import { BillsTable } from "./BillsTable";
import { listPurchases, purchasesKey } from "./calls";

const PAGE_ROWS = 100;
const PERIODS = [
  { value: "30d", label: "30 days" },
  { value: "90d", label: "90 days" },
  { value: "all", label: "All" },
] as const;
type Period = (typeof PERIODS)[number]["value"];

export function periodFrom(period: Period, today: string): string {
  if (period === "30d") return addDays(today, -29);
  if (period === "90d") return addDays(today, -89);
  return "";
}

const OWED_QUERY = { q: "", dues_only: true, include_inactive: false, limit: 1 };

export default function PurchasesPage() {
  const { api, can } = useSession();
  const today = todayIst();
  const [typed, setTyped] = useState("");
  const [text, setText] = useState("");
  const [period, setPeriod] = useState<Period>("30d");
  const [limit, setLimit] = useState(PAGE_ROWS);

  useEffect(() => {
    const wait = setTimeout(() => setText(typed.trim()), 150);
    return () => clearTimeout(wait);
  }, [typed]);

  const query = { from: periodFrom(period, today), q: text, supplier_id: null, limit };
  const page = useQuery({ queryKey: purchasesKey(query), queryFn: () => listPurchases(api, query), placeholderData: keepPreviousData });
  const owed = useQuery({ queryKey: suppliersKey(OWED_QUERY), queryFn: () => listSuppliers(api, OWED_QUERY) });
  const rows = page.data?.rows ?? [];

  const actions = (
    <>
      <Button variant="secondary" onClick={() => navigate("pos")}>
        Orders
      </Button>
      <Button variant="secondary" onClick={() => navigate("preturns")}>
        Returns
      </Button>
      <Button variant="secondary" onClick={() => navigate("suppliers")}>
        Suppliers
      </Button>
      {can("purchases_write") && (
        <Button id="purchase-new" onClick={() => navigate("purchase/new")}>
          New purchase
        </Button>
      )}
    </>
  );

  return (
    <div data-screen="purchases">
      <PageHeader title="Purchases" subtitle={owed.data ? owedLine(owed.data, "Nothing owed to suppliers") : undefined} actions={actions} />
      <div className="mb-3 flex flex-wrap items-center gap-3">
        <SearchBox id="purchases-search" label="Search purchases" placeholder="GRN, supplier invoice or supplier" value={typed} onChange={setTyped} />
        <Segmented id="purchases-period" label="Period" size="sm" value={period} onChange={setPeriod} options={PERIODS} />
      </div>
      <ErrorBox error={page.error} id="purchases-error" />
      <Card padded={false}>
        {page.isPending ? (
          <Loading />
        ) : rows.length === 0 ? (
          <EmptyState
            title={text ? `No purchase matches “${text}”` : "No purchases in this period"}
            text="Enter each supplier bill as it arrives — its stock goes onto the shelf by batch, and what you owe is kept per supplier."
          />
        ) : (
          <>
            <BillsTable rows={rows} today={today} showSupplier dimmed={page.isPlaceholderData} />
            {page.data && rows.length < page.data.total && (
              <div className="py-3 text-center">
                <Button id="purchases-more" variant="secondary" onClick={() => setLimit((n) => n + PAGE_ROWS)}>
                  Show more
                </Button>
              </div>
            )}
            {page.data && (
              <p className="border-t border-slate-100 px-3 py-2 text-xs text-slate-600" id="purchases-footer">
                {page.data.total} bills · {formatMoney(page.data.amount)} (cancelled not counted)
              </p>
            )}
          </>
        )}
      </Card>
    </div>
  );
}
