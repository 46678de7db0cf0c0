import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { applyAppearance, loadAppearance } from "./lib/appearance";
import { installErrorCapture } from "./lib/fatal";
import { installRouteGuard } from "./lib/route";
import { ToastProvider } from "./lib/kit/toast";
import { BootGate } from "./app/BootGate";

// Order matters: the route guard must see hash changes before any screen does, and the
// last appearance shows before sign-in.
installErrorCapture();
installRouteGuard();
applyAppearance(loadAppearance(null));

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ToastProvider>
      <BootGate />
    </ToastProvider>
  </StrictMode>,
);
