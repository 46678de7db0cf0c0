export { BootErrorView } from "./BootErrorView";
export { FirstPasswordScreen } from "./FirstPasswordScreen";
export { SetupScreen } from "./SetupScreen";
export { SignInScreen } from "./SignInScreen";
