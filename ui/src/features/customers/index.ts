export { getCustomer, khataReminder, listCustomers, type Customer, type KhataReceipt } from "./calls";
export { CustomerDialog } from "./CustomerDialog";
export { CollectDialog, newRequestId } from "./dialogs";
export { isPhoneText, rupeesText } from "./format";
export { printReceipt } from "./khataPrints";
