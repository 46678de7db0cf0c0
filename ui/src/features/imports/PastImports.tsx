import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { normalizeError } from "../../lib/api";
import { formatDateTime } from "../../lib/formats";
import { Badge, Button, Card, Dialog, useToast } from "../../lib/kit";
import { useSession } from "../session";
import { IMPORTS_KEY, listImports, REFRESHED_KEYS, undoImport, type ImportRecord } from "./calls";

/** The imports made so far, newest first, each with its undo for those who may change stock. */
export function PastImports({ canUndo, onUndone }: { canUndo: boolean; onUndone: (id: string) => void }) {
  const { api } = useSession();
  const client = useQueryClient();
  const toast = useToast();
  const imports = useQuery({ queryKey: IMPORTS_KEY, queryFn: () => listImports(api) });
  const [asking, setAsking] = useState<ImportRecord | null>(null);
  const [busy, setBusy] = useState<string | null>(null);

  const undo = async (record: ImportRecord) => {
    setAsking(null);
    setBusy(record.id);
    try {
      await undoImport(api, record.id);
      for (const key of REFRESHED_KEYS) void client.invalidateQueries({ queryKey: key });
      toast("Import undone", "success");
      onUndone(record.id);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    } finally {
      setBusy(null);
    }
  };

  return (
    <Card title="Past imports" padded={false}>
      {!imports.data || imports.data.length === 0 ? (
        <p className="px-4 py-3 text-sm text-slate-600">No imports yet</p>
      ) : (
        <ul className="divide-y divide-slate-100" id="past-imports">
          {imports.data.slice(0, 50).map((r) => (
            <li key={r.id} className="flex items-center gap-3 px-4 py-2" data-import={r.file_name}>
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm text-slate-900">
                  {r.file_name}
                  {r.source && <span className="text-slate-600"> · {r.source}</span>}
                </div>
                <div className="text-xs text-slate-600">
                  {formatDateTime(r.at)}
                  {r.by_name ? ` · ${r.by_name}` : ""}
                  {` · ${r.new_medicines} medicines, ${r.batches} batches`}
                </div>
              </div>
              {r.undone_at !== null ? (
                <Badge tone="slate">Undone {formatDateTime(r.undone_at)}</Badge>
              ) : (
                canUndo && (
                  <Button size="sm" variant="secondary" busy={busy === r.id} onClick={() => setAsking(r)} data-undo="">
                    Undo
                  </Button>
                )
              )}
            </li>
          ))}
        </ul>
      )}
      <Dialog
        open={asking !== null}
        id="undo-import"
        title="Undo import"
        onClose={() => setAsking(null)}
        footer={
          <>
            <Button variant="secondary" onClick={() => setAsking(null)}>Keep it</Button>
            <Button id="undo-import-confirm" variant="danger" onClick={() => asking && void undo(asking)}>Undo</Button>
          </>
        }
      >
        <p className="text-sm text-slate-700">{`Undo the import of “${asking?.file_name ?? ""}”? Its stock and the medicines it added will be taken out.`}</p>
      </Dialog>
    </Card>
  );
}
