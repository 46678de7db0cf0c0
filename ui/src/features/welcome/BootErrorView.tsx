import { useState } from "react";
import { CircleAlert } from "lucide-react";
import { normalizeError, type AppError } from "../../lib/api";
import { Button, ErrorBox } from "../../lib/kit";
import { FreshRestoreScreen } from "./FreshRestore";
import { restartApp } from "../boot";

/**
 * The card never grows past the window: a long message (a damaged file's check lists every page,
 * megabytes of it) scrolls in its own box, and the advice and buttons below it stay in view.
 */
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
    <div className="flex h-screen items-center justify-center bg-canvas p-6" data-screen="boot-error">
      <div
        className="flex max-h-full w-full max-w-lg flex-col rounded-2xl border border-red-300 bg-white p-7 shadow-lg"
        role="alert"
      >
        <div className="flex min-h-0 gap-3">
          <CircleAlert className="mt-0.5 size-6 shrink-0 self-start text-red-600" aria-hidden />
          <div className="flex min-h-0 min-w-0 flex-1 flex-col gap-3">
            <h1 className="text-lg font-semibold text-ink-900">Orvanta Crest could not open its data</h1>
            <div
              className="min-h-0 overflow-auto rounded-lg border border-slate-200 bg-slate-50 px-3 py-2 text-sm break-words whitespace-pre-wrap text-red-700"
              id="boot-error-message"
              role="region"
              aria-label="What went wrong"
              tabIndex={0}
            >
              {error.message}
            </div>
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
