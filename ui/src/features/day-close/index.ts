export type { DayClose, DayTotals } from "./calls";
export { printSlip } from "./DayCloseSlip";
