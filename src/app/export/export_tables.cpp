/*
 * Fixes what the all-data export reads: which tables, in which order, and which columns of each. A
 * table's own column names stand in a constant array, and kTables ties the table name to that
 * array and to a flag that says whether the nine shared columns come first. list_export_tables
 * hands out the whole list, and export_columns joins the two parts for one table. A column is
 * listed for export only by being named here.
 */
#include "app/export/export_tables.hpp"

#include <array>

namespace rv::app {
namespace {

using Cols = std::string_view;

// Goes in front of a table's own columns, in this order. Own column i of such a table therefore
// lands at position 9 + i, and adding a name here shifts every table whose flag is true.
constexpr std::array<Cols, 9> kScaleReady{"id",         "org_id",  "branch_id",  "device_id", "created_at",
                                          "created_by", "updated_at", "version", "deleted_at"};

// Columns are named one by one, which keeps password_hash, must_change_pw, failed_attempts and
// locked_until of the same table out. A new column is likewise absent until it is added here.
constexpr Cols kUsers[]{"username", "display_name", "role", "extra_roles", "active",
                        "is_owner", "qualification", "registration_no", "signature_png"};
// The table's name_key and manufacturer_key are search keys and stay out; name and manufacturer
// are read instead.
constexpr Cols kMedicines[]{"name",        "manufacturer", "salt",      "category",  "product_type",
                            "storage",     "schedule",     "pack_unit", "pack_label", "pack_size",
                            "loose_unit",  "sell_loose",   "hsn",       "gst_rate_bp", "barcode",
                            "sku",         "rack",         "reorder_units", "active", "import_id"};
// Names have to match the database exactly, and the spelling differs between tables: mrp_paise
// here, but mrp in kSaleLines and kPurchaseLines.
constexpr Cols kBatches[]{"medicine_id", "batch_no",   "expiry",    "mfg_date", "mrp_paise",
                          "sale_paise",  "cost_paise", "qty_units", "import_id"};
constexpr Cols kImports[]{"file_name", "file_sha256", "source", "rows",     "new_medicines",
                          "batches",   "units",       "undone_at", "undone_by"};
constexpr Cols kStockMoves[]{"batch_id", "medicine_id", "kind",       "qty_units",
                             "balance_after", "reason", "ref_entity", "ref_id"};
constexpr Cols kCustomers[]{"name", "phone", "address", "gstin", "state_code", "credit_limit", "notes", "active"};
constexpr Cols kPrescribers[]{"name", "reg_no", "clinic", "phone", "active"};
// Customer and prescriber details are read from the sale row itself, beside customer_id and
// prescriber_id, so listing a sale needs no join. These 34 names and the nine shared ones make 43.
constexpr Cols kSales[]{"request_id",      "bill_no",          "fy",             "bill_date",     "status",
                        "customer_id",     "customer_name",    "customer_phone", "customer_address",
                        "customer_gstin",  "customer_state",   "patient_name",   "patient_address",
                        "prescriber_id",   "prescriber_name",  "prescriber_reg", "rx_note",       "supply",
                        "gross",           "discount",         "taxable",        "cgst",          "sgst",
                        "igst",            "round_off",        "grand_total",    "paid",          "credit",
                        "pharmacist_name", "pharmacist_reg",   "schedule_reason", "cancel_reason",
                        "cancelled_at",    "cancelled_by"};
// The line number is called position in this table, but line_position in the other line tables
// that have one.
constexpr Cols kSaleLines[]{"sale_id",  "position",   "medicine_id", "batch_id",  "name",     "manufacturer",
                            "hsn",      "schedule",   "pack_size",   "pack_unit", "loose_unit", "batch_no",
                            "expiry",   "units",      "mrp",         "rate",      "cost",     "discount_bp",
                            "gst_bp",   "gross",      "discount",    "taxable",   "cgst",     "sgst",
                            "igst",     "total",      "returned_units"};
constexpr Cols kSalePayments[]{"sale_id", "mode", "amount", "reference"};
constexpr Cols kKhata[]{"customer_id", "entry_date", "kind",   "amount",     "mode",
                        "note",        "ref_entity", "ref_id", "request_id", "receipt_no"};
constexpr Cols kSaleReturns[]{"request_id", "return_no", "fy",    "return_date", "sale_id",  "credit_note",
                              "reason",     "gross",     "discount", "taxable",  "cgst",     "sgst",
                              "igst",       "round_off", "total", "to_khata",    "refunded", "refund_mode"};
// There is no sale_id here: return_id leads to the row in sale_returns, and that row has the
// sale_id.
constexpr Cols kSaleReturnLines[]{"return_id", "line_position", "medicine_id", "batch_id", "name",
                                  "batch_no",  "units",         "restock",     "gross",    "discount",
                                  "taxable",   "cgst",          "sgst",        "igst",     "total"};
constexpr Cols kKhataReminders[]{"customer_id", "balance"};
constexpr Cols kSuppliers[]{"name",  "contact_person", "phone", "email",      "address", "gstin",
                            "state_code", "dl_no",     "credit_days", "notes", "active"};
constexpr Cols kPurchases[]{"request_id", "grn_no",         "fy",           "received_date", "supplier_id",
                            "supplier_name", "supplier_gstin", "supplier_state", "invoice_no", "invoice_date",
                            "supply",     "gross",          "discount",     "taxable",       "cgst",
                            "sgst",       "igst",           "round_off",    "total",         "note",
                            "status",     "cancel_reason",  "cancelled_at", "cancelled_by",  "po_id"};
constexpr Cols kPurchaseLines[]{"purchase_id", "line_position", "medicine_id", "batch_id", "name",
                                "hsn",         "pack_size",     "batch_no",    "expiry",   "mrp",
                                "qty",         "free",          "units",       "rate",     "discount_bp",
                                "gst_bp",      "gross",         "discount",    "taxable",  "cgst",
                                "sgst",        "igst",          "total",       "cost",     "returned_units"};
// Close to kKhata but not the same: supplier_id replaces customer_id, voucher_no replaces
// receipt_no, and pay_ref is extra. The two lists are separate, so a column added to both tables
// must be added twice.
constexpr Cols kSupplierLedger[]{"supplier_id", "entry_date", "kind",   "amount",     "mode",    "pay_ref",
                                 "note",        "ref_entity", "ref_id", "request_id", "voucher_no"};
constexpr Cols kPurchaseReturns[]{"request_id",     "dn_no",          "fy",       "return_date", "supplier_id",
                                  "supplier_name",  "supplier_gstin", "supplier_state", "supply", "reason",
                                  "gross",          "discount",       "taxable",  "cgst",        "sgst",
                                  "igst",           "round_off",      "total",    "note",        "credit_at",
                                  "credit_ref"};
// purchase_id and purchase_line_id are on the line because kPurchaseReturns has neither; for sale
// returns the link to the sale is on the parent instead.
constexpr Cols kPurchaseReturnLines[]{"return_id", "line_position", "purchase_line_id", "purchase_id", "medicine_id",
                                      "batch_id",  "name",          "hsn",              "batch_no",    "expiry",
                                      "pack_size", "units",         "rate",             "gst_bp",      "gross",
                                      "discount",  "taxable",       "cgst",             "sgst",        "igst",
                                      "total"};
constexpr Cols kPurchaseOrders[]{"request_id",    "po_no",  "fy",        "order_date", "supplier_id", "supplier_name",
                                 "status",        "est_total", "note",   "sent_at",    "closed_reason"};
constexpr Cols kPurchaseOrderLines[]{"po_id", "line_position", "medicine_id", "name", "pack_label", "qty", "rate", "received"};
constexpr Cols kStockCounts[]{"count_no", "fy", "title", "scope", "rack", "status", "posted_at", "posted_by", "note"};
constexpr Cols kStockCountLines[]{"count_id",   "batch_id",   "medicine_id", "expected_units",
                                  "counted_units", "counted_at", "counted_by", "posted_delta"};
constexpr Cols kRxOrders[]{"request_id",   "order_no",    "fy",            "bill_request_id", "source",
                           "status",       "status_at",   "customer_id",   "customer_name",   "customer_phone",
                           "address",      "patient_name", "prescriber_name", "delivery",      "due_by",
                           "note",         "hold_reason", "cancel_reason", "sale_id"};
constexpr Cols kRxOrderLines[]{"order_id", "line_position", "medicine_id", "name", "units", "packed", "note"};
constexpr Cols kKhataPromises[]{"customer_id", "promised_on", "amount", "note"};
constexpr Cols kDayCloses[]{"close_date",    "opening_cash",  "bills",        "sales_total", "cash",
                            "upi",           "card",          "credit_given", "collected",   "collected_cash",
                            "refunded",      "refunded_cash", "paid_out_cash", "expected_cash", "counted_cash",
                            "variance",      "kept_cash",     "note",         "closed_by",   "closed_at",
                            "reclosed"};
// This table has none of the nine shared columns, so its flag in kTables is false and a row is
// just these two values.
constexpr Cols kCounters[]{"scope", "value"};
// Names its own id, at position 1 after seq. With the flag set, id would be asked for twice, along
// with columns such as org_id that this table lacks.
constexpr Cols kAuditLog[]{"seq",       "id",     "at",        "user_id", "action",
                           "entity",    "entity_id", "detail", "prev_hash", "hash"};

// users has to stay first and audit_log last. Parents do not always come before the rows that name
// them: batches has import_id, yet imports follows it, and purchases has po_id, yet
// purchase_orders comes later. A new table needs its array above, a row here with the right flag,
// and a higher table count in the export test. own_columns only views the arrays, which live as
// long as the program.
const ExportTable kTables[]{
    {"users", true, kUsers},
    {"medicines", true, kMedicines},
    {"batches", true, kBatches},
    {"imports", true, kImports},
    {"stock_moves", true, kStockMoves},
    {"customers", true, kCustomers},
    {"prescribers", true, kPrescribers},
    {"sales", true, kSales},
    {"sale_lines", true, kSaleLines},
    {"sale_payments", true, kSalePayments},
    {"khata", true, kKhata},
    {"sale_returns", true, kSaleReturns},
    {"sale_return_lines", true, kSaleReturnLines},
    {"khata_reminders", true, kKhataReminders},
    {"suppliers", true, kSuppliers},
    {"purchases", true, kPurchases},
    {"purchase_lines", true, kPurchaseLines},
    {"supplier_ledger", true, kSupplierLedger},
    {"purchase_returns", true, kPurchaseReturns},
    {"purchase_return_lines", true, kPurchaseReturnLines},
    {"purchase_orders", true, kPurchaseOrders},
    {"purchase_order_lines", true, kPurchaseOrderLines},
    {"stock_counts", true, kStockCounts},
    {"stock_count_lines", true, kStockCountLines},
    {"rx_orders", true, kRxOrders},
    {"rx_order_lines", true, kRxOrderLines},
    {"khata_promises", true, kKhataPromises},
    {"day_closes", true, kDayCloses},
    {"counters", false, kCounters},
    {"audit_log", false, kAuditLog},
};

}  // namespace

// Returns a view of the constant array, valid for the whole run; the caller owns nothing.
std::span<const ExportTable> list_export_tables() { return kTables; }

// Builds a new vector on each call. For users it holds 9 + 9 = 18 names, from id to signature_png;
// for counters the shared part is skipped and it holds 2. The views point at string literals, so
// they stay valid after the vector is gone.
std::vector<std::string_view> export_columns(const ExportTable& table) {
  std::vector<std::string_view> columns;
  if (table.scale_ready) columns.assign(kScaleReady.begin(), kScaleReady.end());
  columns.insert(columns.end(), table.own_columns.begin(), table.own_columns.end());
  return columns;
}

}  // namespace rv::app
