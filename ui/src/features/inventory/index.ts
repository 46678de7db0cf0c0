export { AdjustDialog } from "./BatchDialogs";
export { listMedicines, medicineDetail, STOCK_SUMMARY_KEY, stockSummary, type Batch, type Medicine } from "./calls";
export { LabelDialog, purchaseLabelRows } from "./LabelDialog";
export { MedicineForm } from "./MedicineForm";
