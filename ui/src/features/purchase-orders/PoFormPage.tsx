import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ListChecks, X } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { packLabel } from "../../lib/formats";
import { clearOfKeptColumn } from "../../lib/keys";
import { clearUnsavedGuard, navigate, useUnsavedGuard } from "../../lib/route";
import { BackLink, Button, Card, EmptyState, ErrorBox, Field, PageHeader, TextInput, useToast } from "../../lib/kit";
import type { PageProps } from "../../lib/pageProps";
import { newRequestId } from "../customers";
import { ItemSearch, SupplierPick } from "../purchases";
import { useSession } from "../session";
import { listSuppliers, suppliersKey } from "../suppliers";
import { poDetail, poKey, savePo } from "./calls";
import { addLine, checkLines, lineFromReorder, linesFromDetail, type FormLine } from "./poForm";
import { ReorderDialog } from "./ReorderDialog";

const ALL_SUPPLIERS = { q: "", dues_only: false, include_inactive: false, limit: 500 };

function LineCell({ label, mode, value, onChange }: { label: string; mode: "numeric" | "decimal"; value: string; onChange: (v: string) => void }) {
  return (
    <td className="px-2 py-1.5">
      <input
        aria-label={label}
        inputMode={mode}
        autoComplete="off"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        className="h-8 w-24 rounded border border-slate-300 bg-white px-1.5 text-sm text-slate-900"
      />
    </td>
  );
}

function OrderForm({ orderId, presetSupplier }: { orderId: string | null; presetSupplier: string }) {
  const { api } = useSession();
  const toast = useToast();
  const client = useQueryClient();
  const [requestId] = useState(newRequestId);
  const [supplierId, setSupplierId] = useState(presetSupplier);
  const [note, setNote] = useState("");
  const [version, setVersion] = useState<number | null>(null);
  const [lines, setLines] = useState<FormLine[]>([]);
  const [reorder, setReorder] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<AppError | null>(null);

  const suppliers = useQuery({ queryKey: suppliersKey(ALL_SUPPLIERS), queryFn: () => listSuppliers(api, ALL_SUPPLIERS), enabled: orderId === null });
  const order = useQuery({ queryKey: poKey(orderId ?? ""), queryFn: () => poDetail(api, orderId ?? ""), enabled: orderId !== null });
  const d = order.data;
  useEffect(() => {
    if (!d) return;
    setSupplierId(d.po.supplier_id);
    setNote(d.po.note);
    setVersion(d.po.version);
    setLines(linesFromDetail(d));
  }, [d]);

  const list = suppliers.data?.rows ?? [];
  const supplier = list.find((s) => s.id === supplierId) ?? null;
  useUnsavedGuard(orderId === null && lines.length > 0, "This order isn't saved. Leave and lose it?");

  const setLine = (id: string, change: Partial<FormLine>) => setLines((old) => old.map((l) => (l.medicine.id === id ? { ...l, ...change } : l)));

  const save = async () => {
    if (saving || supplierId === "" || lines.length === 0) return;
    const checked = checkLines(lines);
    if (!checked.ok) {
      setError({ code: "validation", message: checked.message });
      return;
    }
    setSaving(true);
    setError(null);
    try {
      const key: [string, number] | null = orderId !== null && version !== null ? [orderId, version] : null;
      const saved = await savePo(api, key, { request_id: requestId, supplier_id: supplierId, lines: checked.lines, note });
      toast(`${orderId ? "Saved" : "Made"} order ${saved.po.po_no} · ${saved.lines.length} items`, "success");
      for (const k of [["pos"], ["po", saved.po.id]]) void client.invalidateQueries({ queryKey: k });
      clearUnsavedGuard();
      navigate(`po/${saved.po.id}`);
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div data-screen="po-form">
      <BackLink />
      <PageHeader
        title={orderId ? `Change order ${d?.po.po_no ?? ""}` : "New purchase order"}
        subtitle="Packs to ask for. Rates are optional — the supplier's bill decides what you pay."
      />
      <ErrorBox error={order.error} id="po-form-load-error" />
      <div className="mb-3 grid gap-3 sm:grid-cols-2">
        <Field label="Supplier">
          {orderId ? (
            <TextInput id="po-supplier" disabled value={d?.po.supplier_name ?? ""} className="w-full" />
          ) : (
            <div>
              <SupplierPick id="po-supplier" suppliers={list} chosen={supplier} onChoose={(s) => setSupplierId(s.id)} detail={(s) => s.phone} />
            </div>
          )}
        </Field>
        <Field label="Note to supplier">
          <TextInput id="po-note" maxLength={300} placeholder="Deliver by Saturday" value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
      </div>

      <Card padded={false}>
        <div className="flex flex-wrap items-center gap-2 border-b border-slate-100 p-3">
          <ItemSearch
            id="po-item-search"
            onPick={(m) => setLines((old) => addLine(old, { medicine: m, packs: "", rate: "" }))}
          />
          <Button id="po-from-reorder" variant="secondary" onClick={() => setReorder(true)}>
            <ListChecks className="size-4" aria-hidden /> From reorder list
          </Button>
        </div>
        {lines.length === 0 ? (
          <EmptyState title="No items yet" text="Add items, or pull in everything at or below its reorder level." />
        ) : (
          <div className="tq-kept-first overflow-x-auto" onFocus={clearOfKeptColumn}>
            <table className="w-full text-sm" id="po-form-lines">
              <thead className="bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
                <tr>
                  <th className="px-3 py-2">Item</th>
                  <th className="px-2 py-2">Packs</th>
                  <th className="px-2 py-2">Expected rate</th>
                  <th />
                </tr>
              </thead>
              <tbody className="divide-y divide-slate-100">
                {lines.map((l) => (
                  <tr key={l.medicine.id} data-form-line={l.medicine.name}>
                    <td className="px-3 py-1.5">
                      <div className="font-medium text-slate-900">{l.medicine.name}</div>
                      <div className="text-xs text-slate-500">
                        {l.medicine.pack_label || packLabel(l.medicine)}
                        {l.note ? ` · ${l.note}` : ""}
                      </div>
                    </td>
                    <LineCell label={`${l.medicine.name} packs`} mode="numeric" value={l.packs} onChange={(packs) => setLine(l.medicine.id, { packs })} />
                    <LineCell label={`${l.medicine.name} rate`} mode="decimal" value={l.rate} onChange={(rate) => setLine(l.medicine.id, { rate })} />
                    <td className="pr-2">
                      <button
                        type="button"
                        aria-label={`Remove ${l.medicine.name}`}
                        className="grid size-7 place-items-center text-slate-400 hover:text-red-600"
                        onClick={() => setLines((old) => old.filter((x) => x.medicine.id !== l.medicine.id))}
                      >
                        <X className="size-4" aria-hidden />
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </Card>

      <div className="mt-3 flex flex-col items-end gap-2">
        <ErrorBox error={error} id="po-save-error" />
        <Button id="po-save" busy={saving} disabled={supplierId === "" || lines.length === 0} onClick={() => void save()}>
          {orderId ? "Save order" : "Make order"}
        </Button>
      </div>

      {reorder && (
        <ReorderDialog
          supplierId={supplierId}
          onClose={() => setReorder(false)}
          onAdd={(rows) => {
            setLines((old) => rows.reduce((acc, r) => addLine(acc, lineFromReorder(r)), old));
            setReorder(false);
          }}
        />
      )}
    </div>
  );
}

/** po/new[/supplier] or po/{id}/edit; a change of either in the route starts a fresh form. */
export default function PoFormPage({ id, params }: PageProps) {
  const orderId = id ?? null;
  const preset = params?.[0] ?? "";
  return <OrderForm key={`${orderId ?? "new"}/${preset}`} orderId={orderId} presetSupplier={preset} />;
}
