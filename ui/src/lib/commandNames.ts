// The core's commands that the front end may call. CORE_COMMANDS must equal the core's
// command table (a C++ test compares them); PENDING_COMMANDS are called by screens whose
// commands are not built yet. One "name", per line.

export const CORE_COMMANDS = [
  "boot_error",
  "boot_status",
  "setup",
  "get_settings",
  "save_settings",
  "billing_missing",
  "login",
  "logout",
  "lock",
  "unlock",
  "me",
  "change_password",
  "list_users",
  "save_user",
  "admin_reset_password",
  "remove_user",
  "transfer_ownership",
  "signature_png",
  "set_signature_file",
  "set_signature_b64",
  "audit_search",
  "audit_people",
  "save_csv",
  "restart_app",
  "open_support",
  "print_page",
  "client_log",
] as const;

export const PENDING_COMMANDS = [
] as const;
