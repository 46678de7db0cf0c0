import { useState, type FormEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Plus } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { formatDateTime } from "../../lib/formats";
import { navigate } from "../../lib/route";
import { Button, Card, cx, DataTable, Dialog, EmptyState, ErrorBox, Field, Loading, PageHeader, SelectInput, TextInput, type Column } from "../../lib/kit";
import { useSession } from "../session";
import { COUNT_RACKS_KEY, COUNTS_KEY, countRacks, listCounts, startCount, type CountScope, type StockCount } from "./calls";
import { StatusBadge } from "./StatusBadge";

const SCOPES: { value: CountScope; label: string; text: string }[] = [
  { value: "rack", label: "One rack", text: "Every batch with stock on the rack is listed to count." },
  { value: "all", label: "Whole shop", text: "Every batch with stock is listed. Best after closing time." },
  { value: "manual", label: "Spot check", text: "Only what you scan or pick. Nothing else is touched." },
];

const COUNT_COLUMNS: Column<StockCount>[] = [
  { head: "Count", className: "font-mono text-slate-900", cell: (c) => c.count_no },
  { head: "What", className: "text-slate-900", cell: (c) => c.title },
  {
    head: "Started",
    className: "text-slate-700",
    cell: (c) => (
      <>
        {formatDateTime(c.created_at)}
        {c.by_name && <div className="text-xs text-slate-600">by {c.by_name}</div>}
      </>
    ),
  },
  { head: "Counted", right: true, className: "tabular-nums", cell: (c) => c.lines },
  {
    head: "Different",
    right: true,
    className: (c) => cx("tabular-nums", c.differences > 0 ? "text-amber-700" : "text-slate-500"),
    cell: (c) => (c.differences > 0 ? c.differences : "—"),
  },
  { head: "Status", cell: (c) => <StatusBadge status={c.status} /> },
];

function NewCountDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const [scope, setScope] = useState<CountScope>("rack");
  const [rack, setRack] = useState("");
  const [title, setTitle] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const racks = useQuery({ queryKey: COUNT_RACKS_KEY, queryFn: () => countRacks(api), enabled: open });

  const ready = scope !== "rack" || rack !== "";
  const start = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || busy) return;
    setBusy(true);
    setError(null);
    try {
      const made = await startCount(api, { title, scope, rack: scope === "rack" ? rack : "", note: "" });
      void client.invalidateQueries({ queryKey: COUNTS_KEY });
      onClose();
      navigate(`count/${made.count.id}`);
    } catch (e) {
      setError(normalizeError(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      id="new-count"
      title="New stock count"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>Cancel</Button>
          <Button id="start-count" type="submit" form="new-count-form" busy={busy} disabled={!ready}>
            Start counting
          </Button>
        </>
      }
    >
      <form id="new-count-form" onSubmit={(e) => void start(e)} className="space-y-4">
        <ErrorBox error={error} />
        <div role="radiogroup" aria-label="What to count" className="grid gap-2">
          {SCOPES.map((s) => (
            <label
              key={s.value}
              className={cx(
                "flex cursor-pointer items-start gap-3 rounded-lg border px-3 py-2",
                scope === s.value ? "border-brand-500 bg-brand-50" : "border-slate-200 bg-white",
              )}
            >
              <input type="radio" name="count-scope" value={s.value} checked={scope === s.value} onChange={() => setScope(s.value)} className="mt-1" />
              <span>
                <span className="block text-sm font-semibold text-slate-900">{s.label}</span>
                <span className="block text-xs text-slate-600">{s.text}</span>
              </span>
            </label>
          ))}
        </div>
        {scope === "rack" && (
          <Field
            label="Rack"
            hint={racks.data && racks.data.length === 0 ? "No medicine has a rack set yet — set racks in Inventory, or use a spot check." : undefined}
          >
            <SelectInput id="count-rack" value={rack} onChange={(e) => setRack(e.target.value)}>
              <option value="">Pick rack</option>
              {(racks.data ?? []).map((r) => (
                <option key={r} value={r}>{r}</option>
              ))}
            </SelectInput>
          </Field>
        )}
        <Field label="Name (optional)">
          <TextInput
            id="count-title"
            maxLength={80}
            value={title}
            placeholder={scope === "all" ? "Year-end count" : undefined}
            onChange={(e) => setTitle(e.target.value)}
          />
        </Field>
      </form>
    </Dialog>
  );
}

export default function CountsPage() {
  const { api, can } = useSession();
  const [creating, setCreating] = useState(false);
  const counts = useQuery({ queryKey: COUNTS_KEY, queryFn: () => listCounts(api) });

  return (
    <div className="space-y-4" data-screen="counts">
      <Button variant="ghost" size="sm" onClick={() => navigate("inventory")}>
        <ArrowLeft className="size-4" aria-hidden /> Back
      </Button>
      <PageHeader
        title="Stock counts"
        subtitle="Count the shelf against the system. Keep selling while you count — each batch is compared with what the system held when you counted it."
        actions={
          can("stock_adjust") && (
            <Button id="new-count-open" onClick={() => setCreating(true)}>
              <Plus className="size-4" aria-hidden /> New count
            </Button>
          )
        }
      />
      <ErrorBox error={counts.error ? normalizeError(counts.error) : null} />
      {counts.isPending ? (
        <Loading />
      ) : !counts.data || counts.data.length === 0 ? (
        <Card>
          <EmptyState title="No counts yet" text="Start with one rack — it takes a few minutes and shows how far the system is from the shelf." />
        </Card>
      ) : (
        <Card padded={false}>
          <DataTable
            id="counts-table"
            columns={COUNT_COLUMNS}
            rows={counts.data}
            rowKey={(c) => c.id}
            rowMarks={(c) => ({ "data-count": c.count_no })}
            onOpen={(c) => navigate(`count/${c.id}`)}
          />
        </Card>
      )}
      <NewCountDialog open={creating} onClose={() => setCreating(false)} />
    </div>
  );
}
