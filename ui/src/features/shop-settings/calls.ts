import type { Caller } from "../../lib/api";
import { SETTINGS_KEY } from "../session";
import { BILLING_MISSING_KEY } from "../../lib/queryKeys";

export { BILLING_MISSING_KEY };

/** The shop's settings record, as the core reads and writes it; it travels whole. */
export type { ShopSettings } from "../../lib/wire.gen";
import type { ShopSettings } from "../../lib/wire.gen";

export type GstMode = ShopSettings["gst_mode"];
export type SchedulePolicy = ShopSettings["schedule_policy"];

export { SETTINGS_KEY };
/** The statutory details still blank, which Today and the counter show before the first bill. */

export const getSettings = (api: Caller) => api("get_settings");
export const saveSettings = (api: Caller, settings: ShopSettings) => api("save_settings", { settings });
