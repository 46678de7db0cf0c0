#pragma once
// The rows of the purchase reports over a range of days: the register of supplier bills, the
// buying per supplier and per medicine, the debit notes. Each only reads; the caller holds a
// read connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

// A live supplier bill; a cancelled one has its amounts as 0.
struct PurchaseRegisterRow {
  std::string purchase_id;
  std::string grn_no;
  std::string received_date;
  std::string invoice_no;
  std::string invoice_date;
  std::string supplier_name;
  std::string supplier_gstin;
  std::int64_t taxable = 0;
  std::int64_t gst = 0;
  std::int64_t total = 0;
  bool cancelled = false;
};

// A supplier with posted bills or debit notes in the range.
struct SupplierPurchases {
  std::string supplier_id;
  std::optional<std::string> name;  // none when the supplier row is gone
  std::int64_t bills = 0;
  std::int64_t taxable = 0;
  std::int64_t gst = 0;
  std::int64_t bought = 0;
  std::int64_t returned = 0;
  std::int64_t net = 0;
};

// A medicine on posted bills in the range.
struct MedicinePurchases {
  std::string name;
  std::int64_t bills = 0;
  std::int64_t packs = 0;
  std::int64_t free_packs = 0;
  std::int64_t units = 0;
  std::int64_t taxable = 0;
};

// A live debit note.
struct DebitNoteRow {
  std::string return_id;
  std::string dn_no;
  std::string return_date;
  std::string supplier_name;
  std::string reason;
  std::int64_t items = 0;
  std::int64_t total = 0;
  bool credited = false;
  std::string credit_ref;
};

// By received date, then as made.
StorageResult<std::vector<PurchaseRegisterRow>> load_purchase_register(Db& db, std::string_view from,
                                                                      std::string_view to);
// Highest net first.
StorageResult<std::vector<SupplierPurchases>> load_purchases_by_supplier(Db& db, std::string_view from,
                                                                        std::string_view to);
// Highest value first.
StorageResult<std::vector<MedicinePurchases>> load_purchases_by_medicine(Db& db, std::string_view from,
                                                                        std::string_view to);
// By date, then as made.
StorageResult<std::vector<DebitNoteRow>> load_debit_notes(Db& db, std::string_view from, std::string_view to);

}  // namespace rv::storage
