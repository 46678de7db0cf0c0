export { getSupplier, ledgerKey, listSuppliers, supplierKey, supplierLedger, suppliersKey, supplierVoucher, type Supplier, type SupplierPayMode, type SupplierStatement, type SupplierVoucher } from "./calls";
export { CorrectionDialog, PayDialog } from "./dialogs";
export { contactLine, creditText, LEDGER_KIND_LABEL, owedLine, payModeLabel } from "./format";
export { PayModeChooser } from "./PayModeChooser";
export { SupplierForm } from "./SupplierForm";
export { printVoucher } from "./VoucherSheet";
