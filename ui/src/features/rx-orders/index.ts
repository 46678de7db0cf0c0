export { moveRx, RX_BOARD_KEY, type RxOrderDetail, type RxStatus } from "./calls";
export { OrderDialog, useKeepDetail } from "./OrderDialog";
export { OrderForm } from "./OrderForm";
export { rxDetailOf, rxLine } from "./testOrders";
export { useBillOrder } from "./useBillOrder";
