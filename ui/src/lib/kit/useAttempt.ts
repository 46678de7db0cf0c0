import { useState } from "react";
import { normalizeError, type AppError } from "../api";

/** A dialog's busy flag and refusal around one call of the core: `attempt` answers the call's
 *  result, or undefined once the refusal is shown. */
export function useAttempt() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const attempt = async <T,>(run: () => Promise<T>): Promise<T | undefined> => {
    setBusy(true);
    setError(null);
    try {
      return await run();
    } catch (e) {
      setError(normalizeError(e));
      return undefined;
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, attempt };
}
