import { Badge } from "../../lib/kit";
import type { CountStatus } from "./calls";

export const STATUS_LABELS: Record<CountStatus, string> = { open: "Counting", posted: "Posted", cancelled: "Cancelled" };
const TONES = { open: "violet", posted: "green", cancelled: "slate" } as const;

export function StatusBadge({ status }: { status: CountStatus }) {
  return <Badge tone={TONES[status]}>{STATUS_LABELS[status]}</Badge>;
}
