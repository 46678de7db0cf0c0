export { SALES_TODAY_KEY } from "./calls";
export { listSales, printBill, salesToday, type SaleListRow } from "./calls";
