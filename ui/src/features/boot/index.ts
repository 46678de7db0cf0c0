export { bootError, bootStatus, restartApp } from "./calls";
