import { useEffect } from "react";
import { useQuery } from "@tanstack/react-query";
import { idleSettings, lockSession } from "./calls";
import { SETTINGS_KEY } from "./queryKeys";
import { useSession } from "./SessionContext";

const DEFAULT_IDLE_MINUTES = 5;
const ACTIVITY = ["mousemove", "keydown", "mousedown", "wheel"] as const;

/** Locks the screen after the shop's idle minutes without input. */
export function useIdleLock(): void {
  const { api, locked, setLocked } = useSession();
  const settings = useQuery({
    queryKey: SETTINGS_KEY,
    queryFn: () => idleSettings(api),
  });
  const raw = settings.data?.idle_minutes;
  const minutes = typeof raw === "number" && raw > 0 ? raw : DEFAULT_IDLE_MINUTES;

  useEffect(() => {
    if (locked) return;
    let timer: ReturnType<typeof setTimeout>;
    const fire = () => {
      lockSession(api)
        .catch(() => {})
        .finally(() => setLocked(true));
    };
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(fire, minutes * 60_000);
    };
    restart();
    for (const ev of ACTIVITY) window.addEventListener(ev, restart, { passive: true });
    return () => {
      clearTimeout(timer);
      for (const ev of ACTIVITY) window.removeEventListener(ev, restart);
    };
  }, [api, locked, minutes, setLocked]);
}
