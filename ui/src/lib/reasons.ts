// The common reasons offered as chips wherever a reason is asked for, by list; the chips only
// fill the reason field, typing stays free.
export const REASONS = {
  stockAdjust: ["Counted — shelf had more", "Counted — shelf had less", "Entered wrong at opening", "Found misplaced stock", "Free goods not entered"],
  writeOff: ["Expired", "Damaged or broken", "Lost or missing", "Spoiled — not kept cold", "Recalled by the maker"],
  saleReturn: ["Doctor changed the medicine", "Not needed any more", "Wrong medicine given", "Extra quantity", "Damaged pack"],
  cancel: ["Wrong customer", "Billed twice", "Wrong items — billed again", "Customer left without paying"],
  khataAdjust: ["Settled — balance written off", "Due from before not entered", "Rounded off", "Entered twice by mistake"],
  supplierAdjust: ["Rate difference credited", "Cash discount on payment", "Due from before not entered", "Rounded off"],
  purchaseCancel: ["Entered twice", "Wrong supplier", "Wrong items or rates — entering again", "Goods sent back on delivery"],
  purchaseReturn: ["Expired", "Near expiry", "Damaged or broken", "Wrong item supplied", "Excess supplied", "Recalled by the maker"],
  rxHold: ["Waiting for stock", "Waiting for the doctor's prescription", "Customer will confirm", "Waiting for payment"],
  rxCancel: ["Customer cancelled", "Bought elsewhere", "Not in stock", "Prescription not valid"],
  poClose: ["Out of stock at supplier", "Ordered elsewhere", "Not needed any more", "Rest will come on a new order"],
} as const;

export type ReasonList = keyof typeof REASONS;
