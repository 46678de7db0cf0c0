import { useState } from "react";
import { ExternalLink, LifeBuoy } from "lucide-react";
import { callCommand, normalizeError } from "../api";

/** Where the core's open_support sends the browser; shown when opening fails. */
export const SUPPORT_PAGE_URL = "https://support.orvanta.in";

export function SupportLink() {
  const [error, setError] = useState<string | null>(null);
  const open = async () => {
    setError(null);
    try {
      await callCommand("open_support");
    } catch (e) {
      setError(normalizeError(e).message);
    }
  };
  return (
    <div className="text-center">
      <button
        type="button"
        id="support-link"
        onClick={open}
        className="inline-flex items-center gap-1 rounded text-xs font-medium text-brand-700 hover:underline focus-visible:outline-2 focus-visible:outline-brand-500"
      >
        <LifeBuoy className="size-3.5" aria-hidden /> Need help? Contact support <ExternalLink className="size-3" aria-hidden />
      </button>
      {error && (
        <p className="mt-1 text-xs text-rose-600">
          {error} — open {SUPPORT_PAGE_URL} in a browser.
        </p>
      )}
    </div>
  );
}
