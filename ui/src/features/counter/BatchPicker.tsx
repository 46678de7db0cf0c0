import { useEffect, useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { expiryLevel, formatExpiry, formatMoney, formatQty, todayIst } from "../../lib/formats";
import { useListNav } from "../../lib/keys";
import { ACTIVE_OPTION, cx, Dialog, Loading } from "../../lib/kit";
import { EXPIRY_CLASSES } from "../../lib/vocab";
import { useSession } from "../session";
import type { BillLine } from "./bill";
import { counterBatches, counterBatchesKey } from "./calls";
import { useDialogListKeys } from "./useDialogListKeys";

export function BatchPicker({ line, onChoose, onClose }: { line: BillLine; onChoose: (batchId: string | null) => void; onClose: () => void }) {
  const { api } = useSession();
  const query = useQuery({ queryKey: counterBatchesKey(line.medicine.id), queryFn: () => counterBatches(api, line.medicine.id) });
  const today = query.data?.today ?? todayIst();
  const choices = useMemo(() => [null, ...(query.data?.batches ?? [])], [query.data]);
  const choose = (i: number) => {
    const b = choices[i];
    if (b && b.expiry < today) return;
    onChoose(b ? b.id : null);
  };
  const nav = useListNav(choices, (_, i) => choose(i), onClose);
  const { setActive } = nav;
  useDialogListKeys(nav);
  useEffect(() => {
    if (!query.data) return;
    const at = choices.findIndex((b) => (b ? b.id : null) === line.batch_id);
    setActive(Math.max(at, 0));
  }, [query.data]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <Dialog open wide title={`Batch — ${line.medicine.name}`} onClose={onClose} id="batch-picker">
      {/* The list takes the keyboard at once, also while its batches load. */}
      <div ref={nav.listRef as React.RefObject<HTMLDivElement>} role="listbox" tabIndex={0} data-autofocus="" className="max-h-80 overflow-auto outline-none" aria-label="Batches" aria-busy={!query.data || undefined}>
        {!query.data ? (
          <Loading />
        ) : (
          choices.map((b, i) => {
            const expired = b !== null && b.expiry < today;
            return (
              <div
                key={b?.id ?? "auto"}
                {...nav.optionProps(i)}
                data-batch={b?.batch_no ?? "auto"}
                aria-disabled={expired || undefined}
                onClick={() => choose(i)}
                className={cx("flex items-center gap-3 rounded px-3 py-2 text-sm", i === nav.active ? ACTIVE_OPTION : "", expired ? "opacity-50" : "cursor-pointer")}
              >
                {b === null ? (
                  <span className="font-medium text-slate-900">
                    Automatic <span className="font-normal text-slate-600">— earliest expiry first (FEFO)</span>
                  </span>
                ) : (
                  <>
                    <span className="w-28 font-medium text-slate-900">{b.batch_no}</span>
                    <span className={cx("rounded px-1.5 text-xs", EXPIRY_CLASSES[expiryLevel(b.expiry, today)])}>
                      {formatExpiry(b.expiry)}
                      {expired ? " · expired" : ""}
                    </span>
                    <span className="flex-1 text-slate-700">{formatQty(b.qty_units, line.medicine)}</span>
                    <span className="text-right text-slate-900">
                      {formatMoney(b.sale)}
                      {b.sale < b.mrp && <div className="text-[11px] text-slate-600">MRP {formatMoney(b.mrp)}</div>}
                    </span>
                  </>
                )}
              </div>
            );
          })
        )}
      </div>
      <p className="mt-2 text-xs text-slate-600">↑ ↓ and Enter to choose · expired batches can't be sold</p>
    </Dialog>
  );
}
