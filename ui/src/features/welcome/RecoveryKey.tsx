import { Fragment, useState } from "react";
import { Printer } from "lucide-react";
import { printDocument } from "../../lib/print";
import { RecoverySheet } from "../backup";
import { Button, WelcomeLayout } from "../../lib/kit";

/** The key in its groups, each kept whole on one line; a line may break after a hyphen only. */
export function KeyGroups({ text }: { text: string }) {
  return (
    <>
      {text.split("-").map((group, i) => (
        <Fragment key={i}>
          {i > 0 && (
            <>
              -<wbr />
            </>
          )}
          <span className="whitespace-nowrap">{group}</span>
        </Fragment>
      ))}
    </>
  );
}

export function RecoveryKeyScreen({ recoveryKey, shopName, onContinue }: { recoveryKey: string; shopName: string; onContinue: () => void }) {
  const [kept, setKept] = useState(false);
  const print = () =>
    void printDocument(<RecoverySheet shopName={shopName} recoveryKey={recoveryKey} printedAt={new Date()} />, {
      size: "A4",
      margin: "15mm",
    });
  return (
    <WelcomeLayout
      title="Save your backup recovery key"
      subtitle="If the backup password is ever forgotten, this key is the only other way to open your backups. It is shown once and not stored anywhere."
    >
      <div className="space-y-5" data-screen="recovery-key">
        <div
          id="recovery-key"
          className="rounded-xl border border-amber-300 bg-amber-50 px-4 py-5 text-center font-mono text-xl font-semibold tracking-wider text-amber-900 select-all"
        >
          <KeyGroups text={recoveryKey} />
        </div>
        <Button id="recovery-print" variant="secondary" className="w-full" onClick={print}>
          <Printer className="size-4" aria-hidden /> Print recovery sheet
        </Button>
        <label className="flex items-start gap-2.5 text-sm text-slate-700">
          <input
            id="recovery-ack"
            type="checkbox"
            checked={kept}
            onChange={(e) => setKept(e.target.checked)}
            className="mt-0.5 size-4 accent-brand-600"
          />
          I have printed or written down this key and will keep it somewhere safe, away from this computer.
        </label>
        <Button id="recovery-continue" className="w-full" disabled={!kept} onClick={onContinue}>
          Continue to sign in
        </Button>
      </div>
    </WelcomeLayout>
  );
}
