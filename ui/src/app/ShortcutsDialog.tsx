import { Dialog } from "../lib/kit";
import { modKeyLabel } from "../lib/keys";

type Row = [keys: string, text: string];

export function shortcutSections(mod: string): { title: string; rows: Row[] }[] {
  return [
    {
      title: "Anywhere",
      rows: [
        [`${mod} 1…9`, "Go to sidebar page 1–9"],
        [`/ or ${mod} K`, "Search on this page"],
        [`${mod} L`, "Lock screen"],
        [`${mod} S`, "Save changes"],
        ["?", "This help"],
        ["Esc", "Close dialog / leave search"],
        ["Tab / Shift Tab", "Next / previous field"],
      ],
    },
    {
      title: "Counter",
      rows: [
        ["F2", "New bill"],
        ["F3", "Find medicine"],
        ["F4", "Customer"],
        ["F5", "Choose batch"],
        ["F6", "Payment"],
        ["F7", "Hold / recall a bill"],
        ["F8", "Return — find the bill"],
        ["F9", "Save and print"],
        ["F10", "Save without printing"],
        [`${mod} Delete`, "Remove the line"],
      ],
    },
    {
      title: "Lists & tables",
      rows: [
        ["↑ ↓  or  j k", "Move between rows"],
        ["Home / End", "First / last row"],
        ["Enter", "Open"],
        ["← →", "Switch tabs"],
      ],
    },
  ];
}

export function KeyCap({ children }: { children: React.ReactNode }) {
  return (
    <kbd className="inline-flex min-w-6 items-center justify-center rounded-md border border-slate-300 bg-slate-50 px-1.5 py-0.5 font-sans text-[11px] font-medium text-slate-700 shadow-[0_1px_0_rgb(0_0_0/0.08)]">
      {children}
    </kbd>
  );
}

export function ShortcutsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const sections = shortcutSections(modKeyLabel());
  return (
    <Dialog open={open} onClose={onClose} title="Keyboard shortcuts" wide id="shortcuts-dialog">
      {/* The counter's list fills the right column, the other two share the left, so the
          dialog fits the smallest window (680 px high). */}
      <div className="grid gap-x-8 gap-y-5 md:grid-cols-2">
        {sections.map((s) => (
          <section key={s.title} className={s.title === "Counter" ? "md:col-start-2 md:row-span-2 md:row-start-1" : undefined}>
            <h3 className="mb-2 text-[11px] font-semibold tracking-[0.14em] text-brand-700 uppercase">{s.title}</h3>
            <ul className="divide-y divide-slate-100">
              {s.rows.map(([keys, text]) => (
                <li key={text} className="flex items-center justify-between gap-3 py-1.5 text-sm short:py-1">
                  <span className="text-slate-700">{text}</span>
                  <KeyCap>{keys}</KeyCap>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
