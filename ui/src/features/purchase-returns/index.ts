export { SupplierReturns } from "./DebitNotesPage";
