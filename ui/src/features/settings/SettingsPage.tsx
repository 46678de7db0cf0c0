import { NotAvailablePage } from "../../app/NotAvailablePage";
import type { PageProps } from "../../app/pages";
import BackupPage from "../backup/BackupPage";
import { useSession } from "../session/SessionContext";

/** Settings, by tab: of its tabs only "Backup & restore" (#/settings/backup) is built. */
export default function SettingsPage({ id }: PageProps) {
  const { can } = useSession();
  if (id === "backup" && can("backup_manage")) return <BackupPage />;
  return <NotAvailablePage title="Settings" />;
}
