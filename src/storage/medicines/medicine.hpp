#pragma once
// One product of the medicine master: the fields a user states about it, and the medicine as
// every screen reads it, with its stock and prices worked out from its batches.
#include <cstdint>
#include <optional>
#include <string>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

// What a user states about a product, in the order the wire and the change list use. Checked
// and cleaned by the medicine operations before any store writes it.
struct MedicineFields {
  std::string name;
  std::string manufacturer;
  std::string salt;          // the composition
  std::string category;
  std::string product_type;  // "medicine" when left empty
  std::string storage;
  domain::Schedule schedule = domain::Schedule::None;
  std::string pack_unit;     // "strip" when left empty
  std::string pack_label;
  std::int64_t pack_size = 1;  // loose units in one pack
  std::string loose_unit;
  bool sell_loose = false;
  std::string hsn;
  domain::BasisPoints gst_rate_bp = 0;
  std::string barcode;
  std::string sku;
  std::string rack;
  std::int64_t reorder_units = 0;  // reorder level in loose units

  bool operator==(const MedicineFields&) const = default;
};

// One live medicine as read: its stated fields (the base, so that a Medicine is also the
// MedicineFields it was saved from), then what the store works out. Stock counts every live
// batch with stock, expired ones too; the prices are those of the batch sold first (see
// get_medicine).
struct Medicine : MedicineFields {
  RowId id;
  bool active = true;
  std::int64_t version = 1;
  std::int64_t stock_units = 0;
  std::optional<std::string> nearest_expiry;  // none when no batch holds stock
  std::optional<domain::Paise> mrp;           // none when the medicine has no live batch
  std::optional<domain::Paise> sale;
};

}  // namespace rv::storage
