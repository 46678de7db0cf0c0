import { expiryLevel, formatExpiry } from "../../lib/formats";
import { cx } from "../../lib/kit";
import { EXPIRY_CLASSES } from "../../lib/vocab";

/** An expiry as MM/YY in the tone of its level against today, " · expired" once past. */
export function ExpiryChip({ expiry, today, prefix = "" }: { expiry: string; today: string; prefix?: string }) {
  const level = expiryLevel(expiry, today);
  return (
    <span className={cx("rounded px-1.5 py-0.5 text-xs font-medium tabular-nums", EXPIRY_CLASSES[level])}>
      {prefix}
      {formatExpiry(expiry)}
      {level === "expired" && !prefix && " · expired"}
    </span>
  );
}
