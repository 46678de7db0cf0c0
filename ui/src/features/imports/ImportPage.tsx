import { ArrowLeft } from "lucide-react";
import { navigate } from "../../lib/route";
import { Button, ErrorBox, PageHeader } from "../../lib/kit";
import { CheckStep } from "./CheckStep";
import { ColumnsStep, ReadingStep, WhatStep } from "./ChoiceSteps";
import { FileStep, ResultStep, StartStep } from "./FileSteps";
import { PastImports } from "./PastImports";
import { useImportWizard } from "./useImportWizard";

/** The stock-list import: a file, how to read it, a check, the import; past imports below. */
export default function ImportPage() {
  const wizard = useImportWizard();
  const { preview, choices, plan, result } = wizard;
  return (
    <div className="space-y-4" data-screen="inventory-import">
      <PageHeader
        title="Import a stock list"
        subtitle="Bring your medicines — and, if you like, your stock — from Marg, Busy, GoFrugal or any Excel or CSV list."
        actions={
          <Button variant="secondary" onClick={() => navigate("inventory")}>
            <ArrowLeft className="size-4" aria-hidden /> Inventory
          </Button>
        }
      />
      <ErrorBox error={wizard.error} id="import-error" />
      {result && <ResultStep wizard={wizard} result={result} />}
      {!preview && !result && <StartStep wizard={wizard} />}
      {preview && choices && (
        <>
          <FileStep wizard={wizard} preview={preview} />
          <WhatStep wizard={wizard} choices={choices} />
          <ColumnsStep wizard={wizard} choices={choices} preview={preview} />
          <ReadingStep wizard={wizard} choices={choices} />
          {plan && <CheckStep wizard={wizard} choices={choices} plan={plan} />}
        </>
      )}
      <PastImports canUndo={wizard.stockRole} onUndone={wizard.undone} />
    </div>
  );
}
