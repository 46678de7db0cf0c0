// Query keys that one area reads and others refresh after a save of theirs (a bill changes the
// stock, a khata payment the board): kept below every area, each area's calls file offers them.
export const MEDICINES_KEY = ["medicines"] as const;
export const STOCK_SUMMARY_KEY = ["stock-summary"] as const;
export const SALES_KEY = ["sales"] as const;
export const SALES_TODAY_KEY = ["sales", "today"] as const;
export const saleKey = (id: string) => ["sale", id] as const;
export const CUSTOMERS_KEY = ["customers"] as const;
export const customerKey = (id: string) => ["customer", id] as const;
export const SUPPLIERS_KEY = ["suppliers"] as const;
export const supplierKey = (id: string) => ["supplier", id] as const;
export const PURCHASES_KEY = ["purchases"] as const;
export const PURCHASE_KEY = ["purchase"] as const;
export const purchaseKey = (id: string) => ["purchase", id] as const;
export const PURCHASE_BOARD_KEY = ["board", "purchases"] as const;
export const KHATA_BOARD_KEY = ["board", "khata"] as const;
export const BILLING_MISSING_KEY = ["billing-missing"] as const;
