import { Construction } from "lucide-react";
import { EmptyState, PageHeader } from "../lib/kit";

/** Stands in for a screen that has not been built yet. */
export function NotAvailablePage({ title }: { title: string }) {
  return (
    <div data-not-available="">
      <PageHeader title={title} />
      <div className="flex items-center gap-3">
        <Construction className="size-5 text-slate-400" aria-hidden />
        <div className="flex-1">
          <EmptyState title="Not available yet" text="This screen is not available yet." />
        </div>
      </div>
    </div>
  );
}
