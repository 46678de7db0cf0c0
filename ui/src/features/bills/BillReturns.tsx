import { useState } from "react";
import { Printer } from "lucide-react";
import { normalizeError } from "../../lib/api";
import { formatDateTime, formatMoney } from "../../lib/formats";
import { Badge, Button, Card, useToast } from "../../lib/kit";
import { PAYMENT_MODE_LABELS } from "../../lib/vocab";
import { useSession } from "../session";
import { printReturn, type SaleReturn } from "../returns";

/** What came back on a bill: one row per return, each with its print. */
export function BillReturns({ returns }: { returns: SaleReturn[] }) {
  return (
    <Card title="Returns">
      <div className="divide-y divide-slate-100 text-sm" id="bill-returns">
        {returns.map((r) => (
          <ReturnRow key={r.id} ret={r} />
        ))}
      </div>
    </Card>
  );
}

function ReturnRow({ ret }: { ret: SaleReturn }) {
  const { api } = useSession();
  const toast = useToast();
  const [printing, setPrinting] = useState(false);
  const print = async () => {
    setPrinting(true);
    try {
      await printReturn(api, ret.id);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setPrinting(false);
    }
  };
  const money = [
    ret.refunded > 0 && `${PAYMENT_MODE_LABELS[ret.refund_mode ?? "cash"]} ${formatMoney(ret.refunded)}`,
    ret.to_khata > 0 && `khata ${formatMoney(ret.to_khata)}`,
  ].filter(Boolean);
  return (
    <div className="flex items-start gap-3 py-2" data-bill-return={ret.return_no}>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="font-medium text-slate-900">{ret.return_no}</span>
          {ret.credit_note && <Badge tone="amber">Credit note</Badge>}
          <span className="text-xs text-slate-600">
            {formatDateTime(ret.created_at)}
            {ret.by_name ? ` · ${ret.by_name}` : ""}
          </span>
        </div>
        <div className="text-slate-700">
          {ret.lines.map((l) => `${l.name} ×${l.units}${l.restock ? "" : " (not restocked)"}`).join(", ")}
          {ret.reason ? ` — ${ret.reason}` : ""}
        </div>
      </div>
      <div className="text-right">
        <div className="font-medium text-slate-900">{formatMoney(ret.totals.total)}</div>
        {money.length > 0 && <div className="text-xs text-slate-600">{money.join(" · ")}</div>}
      </div>
      <Button variant="ghost" size="sm" aria-label={`Print ${ret.return_no}`} busy={printing} onClick={() => void print()}>
        <Printer className="size-4" aria-hidden />
      </Button>
    </div>
  );
}
