import { useState } from "react";
import type { PageProps } from "../../lib/pageProps";
import { PageHeader, Tabs } from "../../lib/kit";
import { AuditLog } from "../audit";
import { BackupPage } from "../backup";
import { useSession } from "../session";
import { AccountTab } from "./AccountTab";
import { AppearanceTab } from "./AppearanceTab";
import { GeneralTab } from "./GeneralTab";
import { chosenTab, visibleTabs, type TabId } from "./settingsRules";
import { SupportTab } from "./SupportTab";
import { UpdateTab } from "./UpdateTab";

/** Settings: this computer's security, backups and updates, support, and the user's own look and account. */
export default function SettingsPage({ id }: PageProps) {
  const { can } = useSession();
  const routed = chosenTab(id, can);
  // The route picks the tab; a tab chosen here holds until the route changes again.
  const [picked, setPicked] = useState<{ route: string | undefined; tab: TabId }>({ route: id, tab: routed });
  const tab = picked.route === id ? chosenTab(picked.tab, can) : routed;
  if (picked.route !== id) setPicked({ route: id, tab: routed });
  const choose = (tab: TabId) => setPicked({ route: id, tab });

  return (
    <div data-screen="settings">
      <PageHeader
        title="Settings"
        subtitle={
          <>
            This computer's security, backups and updates, and your own account. Shop details, GST, licences and printers are under{" "}
            <a href="#/shop-settings" className="font-medium text-brand-700 underline">
              Shop settings
            </a>
            .
          </>
        }
      />
      <div className="mb-5">
        <Tabs tabs={visibleTabs(can)} value={tab} onChange={choose} />
      </div>
      <div data-tab-panel={tab}>
        {tab === "general" && <GeneralTab />}
        {tab === "backup" && <BackupPage />}
        {tab === "update" && <UpdateTab />}
        {tab === "audit" && <AuditLog />}
        {tab === "support" && <SupportTab toBackup={() => choose("backup")} />}
        {tab === "appearance" && <AppearanceTab />}
        {tab === "account" && <AccountTab />}
      </div>
    </div>
  );
}
