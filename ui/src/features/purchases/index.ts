export { BillsTable, isOverdue } from "./BillsTable";
export { type DocTotals, type LineCalc, listPurchases, poDetail, type PoDetail, poKey, type PoStatus, type PurchaseOrder, type PurchaseOrderLine, type PurchaseListPage, type PurchaseListRow, type PurchaseReturn, supplierBillsKey, type Supply } from "./calls";
export { DebitNotesTable } from "./DebitNotesTable";
export { newRow, readPercent, type EntryRow } from "./entry";
export { ItemSearch } from "./ItemSearch";
export { SupplierPick } from "./SupplierPick";
