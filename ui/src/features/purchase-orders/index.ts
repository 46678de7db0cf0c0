export { poDetail, poKey, type PoDetail } from "./calls";
export { PoList } from "./PoList";
