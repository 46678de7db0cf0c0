export type { ColumnField, ColumnMap, DateOrder, ImportPreview } from "./calls";
export { columnOf } from "./importForm";
export { useColumnPicks } from "./useColumnPicks";
