export { BillsTable, isOverdue } from "./BillsTable";
export { listPurchases, supplierBillsKey, type DocTotals, type LineCalc, type PurchasePage, type PurchaseReturn, type PurchaseRow, type Supply } from "./calls";
export { DebitNotesTable } from "./DebitNotesTable";
export { newRow, readPercent, type EntryRow } from "./entry";
export { ItemSearch } from "./ItemSearch";
export { SupplierPick } from "./SupplierPick";
