import { navigate } from "../../lib/route";
import { Button, Card, PageHeader } from "../../lib/kit";
import { useSession } from "../session";
import { PoList } from "./PoList";

export default function PosPage() {
  const { can } = useSession();
  return (
    <div data-screen="pos">
      <PageHeader
        title="Purchase orders"
        subtitle="What you've asked suppliers for, and what is still to come."
        actions={
          <>
            <Button variant="secondary" onClick={() => navigate("purchases")}>
              Bills
            </Button>
            {can("purchases_write") && (
              <Button id="po-new" onClick={() => navigate("po/new")}>
                New order
              </Button>
            )}
          </>
        }
      />
      <Card>
        <PoList />
      </Card>
    </div>
  );
}
