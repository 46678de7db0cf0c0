export { PoList } from "./PoList";
export { useOrderToReceive } from "./receiveOrder";
