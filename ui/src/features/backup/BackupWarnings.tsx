import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { DatabaseBackup, TriangleAlert, X } from "lucide-react";
import { cx } from "../../lib/kit";
import { useSession } from "../session";
import { BACKUP_ALERTS_KEY, backupAlerts } from "./calls";
import { alertShown, alertText, snoozeAlert } from "./format";

const REFRESH_MS = 120_000;

/** The backup warnings above every page, for those who manage backups. */
export function BackupWarnings() {
  const { api, can } = useSession();
  const allowed = can("backup_manage");
  const alerts = useQuery({
    queryKey: BACKUP_ALERTS_KEY,
    queryFn: () => backupAlerts(api),
    enabled: allowed,
    refetchInterval: REFRESH_MS,
  });
  const [, hidden] = useState(0);
  if (!allowed || !alerts.data) return null;
  const now = Date.now();
  const shown = alerts.data.filter((a) => alertShown(a, now));
  if (shown.length === 0) return null;
  return (
    <div className="space-y-2 px-6 pt-4" data-backup-alerts="">
      {shown.map((alert) => {
        const danger = alert.level === "danger";
        const Icon = danger ? TriangleAlert : DatabaseBackup;
        return (
          <div
            key={alert.kind}
            role={danger ? "alert" : "status"}
            data-backup-alert={alert.kind}
            className={cx(
              "flex items-start gap-3 rounded-xl border px-4 py-3 text-sm",
              danger ? "border-red-200 bg-red-50 text-red-800" : "border-amber-200 bg-amber-50 text-amber-900",
            )}
          >
            <Icon className="mt-0.5 size-4.5 shrink-0" aria-hidden />
            <p className="min-w-0 flex-1">
              {alertText(alert)}{" "}
              <button
                type="button"
                className="font-semibold underline underline-offset-2 hover:no-underline"
                onClick={() => (window.location.hash = "#/settings/backup")}
              >
                Open backup
              </button>
            </p>
            {!danger && (
              <button
                type="button"
                aria-label="Remind me later"
                title="Remind me later"
                className="grid size-6 shrink-0 place-items-center rounded-md hover:bg-amber-100"
                onClick={() => {
                  snoozeAlert(alert.kind, Date.now());
                  hidden((n) => n + 1);
                }}
              >
                <X className="size-4" aria-hidden />
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}
