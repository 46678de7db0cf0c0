export { getSettings, saveSettings, SETTINGS_KEY, type ShopSettings } from "./calls";
