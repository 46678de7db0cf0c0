import { useState } from "react";
import { CircleAlert } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { Button, ErrorBox } from "../../lib/kit";
import { FreshRestoreScreen } from "./FreshRestore";
import { restartApp } from "../boot";

export function BootErrorView({ error }: { error: AppError }) {
  const [busy, setBusy] = useState(false);
  const [restartError, setRestartError] = useState<AppError | null>(null);
  const [restoring, setRestoring] = useState(false);
  const retry = async () => {
    setBusy(true);
    setRestartError(null);
    try {
      await restartApp();
    } catch (e) {
      setRestartError(normalizeError(e));
    } finally {
      setBusy(false);
    }
  };
  if (restoring) return <FreshRestoreScreen onBack={() => setRestoring(false)} />;
  return (
    <div className="grid min-h-screen place-items-center bg-canvas p-6" data-screen="boot-error">
      <div className="w-full max-w-lg rounded-2xl border border-red-300 bg-white p-7 shadow-lg" role="alert">
        <div className="flex items-start gap-3">
          <CircleAlert className="mt-0.5 size-6 shrink-0 text-red-600" aria-hidden />
          <div className="min-w-0 flex-1 space-y-3">
            <h1 className="text-lg font-semibold text-ink-900">Orvanta Crest could not open its data</h1>
            <p className="text-sm break-words text-red-700" id="boot-error-message">
              {error.message}
            </p>
            <ul className="list-disc space-y-1 pl-5 text-sm text-slate-600">
              <li>If the data folder was copied from another computer, it cannot be opened here — restore from a backup instead.</li>
              <li>If this happened after a power cut, contact support and keep this computer switched on.</li>
            </ul>
            <ErrorBox error={restartError} />
            <div className="flex flex-wrap gap-2">
              <Button id="boot-error-retry" variant="secondary" busy={busy} onClick={retry}>
                Try again
              </Button>
              <Button id="boot-error-restore" variant="ghost" onClick={() => setRestoring(true)}>
                Restore a backup instead
              </Button>
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
