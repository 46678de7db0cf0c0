export { listSales, printBill, salesToday, type SaleListRow } from "./calls";
