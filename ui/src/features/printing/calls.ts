import type { Caller } from "../../lib/api";

/** The bill as printed; the core records the print. */
export const salePrint = (api: Caller, id: string) => api("sale_print", { id });
