import { useState } from "react";
import { normalizeError } from "../../lib/api";
import { useToast } from "../../lib/kit";
import { newRequestId } from "../customers";
import type { Medicine } from "../inventory";
import { useSession } from "../session";
import type { EntryRow } from "./entry";
import { FileImportDialog } from "./FileImportDialog";
import { FileMatchBand } from "./FileMatchBand";
import { pickSupplierBill, rememberPurchaseMatches, type PurchaseFileLine, type PurchaseFileResult, type PurchaseMatch } from "./importCalls";
import { learnMatch, loadedText, rowFromLine } from "./importMapping";

/**
 * The entry screen's "From file" path: the file chooser, the mapping dialog, the band of items
 * still to match by hand, and the matches learned on this visit, remembered once the bill is saved.
 */
export function useFileImport(supplierId: string, addRows: (rows: EntryRow[]) => void) {
  const { api } = useSession();
  const toast = useToast();
  const [path, setPath] = useState<string | null>(null);
  const [unmatched, setUnmatched] = useState<PurchaseFileLine[]>([]);
  const [learned, setLearned] = useState<PurchaseMatch[]>([]);

  const open = async () => {
    if (!supplierId) {
      toast("Pick the supplier first, then load their bill file", "warning");
      return;
    }
    try {
      const chosen = await pickSupplierBill();
      if (chosen) setPath(chosen);
    } catch (e) {
      toast(normalizeError(e).message, "error");
    }
  };

  const loaded = (result: PurchaseFileResult) => {
    setPath(null);
    addRows(result.lines.flatMap((l) => (l.medicine ? [rowFromLine(newRequestId(), l, l.medicine)] : [])));
    setUnmatched(result.lines.filter((l) => l.medicine === null));
    toast(loadedText(result), "success");
  };

  const match = (line: PurchaseFileLine, medicine: Medicine) => {
    addRows([rowFromLine(newRequestId(), line, medicine)]);
    setUnmatched((old) => old.filter((l) => l.line !== line.line));
    setLearned((old) => learnMatch(old, { item: line.item, medicine_id: medicine.id }));
  };

  /** After the bill is saved: what was matched by hand is kept for the supplier's next file. */
  const rememberMatches = (savedFor: string) => {
    if (learned.length > 0) rememberPurchaseMatches(api, savedFor, learned).catch(() => {});
  };

  const band = <FileMatchBand items={unmatched} onMatch={match} onLeaveOut={(line) => setUnmatched((old) => old.filter((l) => l !== line))} />;
  const dialog =
    path !== null && supplierId ? <FileImportDialog key={path} supplierId={supplierId} path={path} onClose={() => setPath(null)} onLoaded={loaded} /> : null;

  return { open, band, dialog, rememberMatches };
}
