export { PoList } from "./PoList";
