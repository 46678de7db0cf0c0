import type { Caller } from "../../lib/api";
import type { BillPrint } from "./billPayload";

/** The bill as printed; the core records the print. */
export const salePrint = (api: Caller, id: string) => (api("sale_print", { id }) as Promise<BillPrint>);
