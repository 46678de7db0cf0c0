export { listSales, printBill, type SaleListRow, SALES_TODAY_KEY, salesToday } from "./calls";
