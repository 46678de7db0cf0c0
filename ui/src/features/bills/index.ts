export { listSales, printBill, type SaleListRow, SALES_TODAY_KEY, salesToday } from "./calls";
export { BILL_ITEMS_COLUMN, BILL_NO_COLUMN, BILL_TOTAL_COLUMN, billDimmed } from "./billColumns";
