/** The shop settings, read by the idle lock and by every screen that shows or edits them. */
export const SETTINGS_KEY = ["settings"] as const;
