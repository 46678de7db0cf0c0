export type { ReturnPrint, SaleReturn } from "./calls";
export { printReturn, ReturnDialog } from "./ReturnDialog";
export { leftOf } from "./returnForm";
export { printReturnNote } from "./ReturnNote";
