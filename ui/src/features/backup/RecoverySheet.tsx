import { formatDateTime } from "../../lib/formats";

/** The printed page of the backup recovery key, to be kept away from the computer. */
export function RecoverySheet({ shopName, recoveryKey, printedAt }: { shopName: string; recoveryKey: string; printedAt: Date }) {
  return (
    <div style={{ fontFamily: "system-ui, sans-serif", color: "#0f172a" }}>
      <h1 style={{ fontSize: 20, margin: 0 }}>Orvanta Crest — Backup Recovery Key</h1>
      <p style={{ marginTop: 6 }}>{shopName}</p>
      <div
        style={{
          border: "2px solid #0f172a",
          margin: "14mm 0",
          padding: "8mm",
          textAlign: "center",
          fontFamily: "ui-monospace, monospace",
          fontSize: 24,
          letterSpacing: 2,
        }}
      >
        {recoveryKey}
      </div>
      {/* Drawn outside the app's style sheet reset, which takes a list's markers away. */}
      <ul style={{ listStyle: "disc outside", paddingLeft: "6mm", margin: 0 }}>
        <li>This key opens your encrypted backups if the backup password is forgotten.</li>
        <li>Keep it locked away, not next to the computer or the pendrive.</li>
        <li>Anyone with this key and a backup file can read your shop's data.</li>
      </ul>
      <p style={{ marginTop: "10mm", fontSize: 12 }}>Printed {formatDateTime(printedAt.getTime())}</p>
    </div>
  );
}
