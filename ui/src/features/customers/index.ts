export { CollectDialog, newRequestId } from "./dialogs";
export { CustomerDialog } from "./CustomerDialog";
export { DUES_TOTAL_KEY } from "./calls";
export { getCustomer, khataReminder, listCustomers, type Customer, type KhataReceipt } from "./calls";
export { isPhoneText, rupeesText } from "./format";
export { printReceipt } from "./khataPrints";
