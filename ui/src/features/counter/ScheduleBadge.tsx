import { scheduleBadge } from "../../lib/formats";
import { Badge } from "../../lib/kit";

export function ScheduleBadge({ schedule }: { schedule: string }) {
  const badge = scheduleBadge(schedule);
  return badge ? <Badge tone="violet">{badge}</Badge> : null;
}
