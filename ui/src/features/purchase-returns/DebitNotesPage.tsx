import { useQuery } from "@tanstack/react-query";
import { formatMoney } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Button, Card, ErrorBox, Loading, PageHeader } from "../../lib/kit";
import { useSession } from "../session";
import { listPurchaseReturns, preturnsKey } from "./calls";
import { DebitNotesTable } from "../purchases";

const MAX_NOTES = 300;

/** Every debit note, newest first, with their count and value. */
export default function DebitNotesPage() {
  const { api, can } = useSession();
  const notes = useQuery({ queryKey: preturnsKey(null), queryFn: () => listPurchaseReturns(api, null, MAX_NOTES) });
  const page = notes.data;
  const subtitle =
    page && page.rows.length > 0 ? `${page.total} debit notes · ${formatMoney(page.amount)} credited` : "Expired, damaged or wrong goods sent back, each with a debit note.";
  return (
    <div data-screen="preturns">
      <PageHeader
        title="Returns to suppliers"
        subtitle={subtitle}
        actions={
          <>
            <Button variant="secondary" onClick={() => navigate("purchases")}>
              Bills
            </Button>
            {can("purchases_write") && (
              <Button id="preturns-new" onClick={() => navigate("preturn/new")}>
                Return goods
              </Button>
            )}
          </>
        }
      />
      <ErrorBox error={notes.error} id="preturns-error" />
      <Card padded={false}>{page ? <DebitNotesTable rows={page.rows} showSupplier /> : notes.isPending && <Loading />}</Card>
    </div>
  );
}

/** A supplier's debit notes, for the supplier page's tab. */
export function SupplierReturns({ supplierId }: { supplierId: string }) {
  const { api } = useSession();
  const notes = useQuery({ queryKey: preturnsKey(supplierId), queryFn: () => listPurchaseReturns(api, supplierId, 200) });
  if (notes.error) return <ErrorBox error={notes.error} />;
  if (!notes.data) return <Loading />;
  const page = notes.data;
  return (
    <>
      <DebitNotesTable rows={page.rows} showSupplier={false} />
      {page.rows.length > 0 && (
        <p className="mt-2 text-right text-xs text-slate-600">
          {page.total} notes · {formatMoney(page.amount)} credited
        </p>
      )}
    </>
  );
}
