export { type Customer, DUES_TOTAL_KEY, getCustomer, type KhataReceipt, khataReminder, listCustomers } from "./calls";
export { CustomerDialog } from "./CustomerDialog";
export { CollectDialog, newRequestId } from "./dialogs";
export { isPhoneText, rupeesText } from "./format";
export { printReceipt } from "./khataPrints";
