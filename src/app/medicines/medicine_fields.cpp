/*
 * Cleans and checks a medicine's fields, and lists which fields differ between two records. The
 * check works on its own copy and returns at the first problem, so the caller gets a full cleaned
 * record or an error, never a half-cleaned one. The order of its steps decides which message a
 * record with several faults gets.
 */
#include "app/medicines/medicine_fields.hpp"

#include <cstddef>
#include <string_view>

#include "domain/checks.hpp"
#include "domain/text_field.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"

namespace rv::app {
namespace {

AppResult<void> clean(std::string& text, std::size_t max_chars, std::string_view label) {
  auto cleaned = domain::clean_text_field(text, max_chars, label);
  if (!cleaned) return std::unexpected(domain_error_bare(cleaned.error()));
  text = std::move(*cleaned);
  return {};
}

// Steps by whole code points, since white space such as U+00A0 takes two bytes in UTF-8.
std::string without_white_space(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const domain::CodePoint cp = domain::decode_utf8_at(text, pos);
    if (!domain::is_unicode_white_space(cp.value)) out.append(text.substr(pos, cp.size));
    pos += cp.size;
  }
  return out;
}

}  // namespace

AppResult<MedicineFields> check_medicine_fields(MedicineFields f) {
  RV_TRY(clean(f.name, 200, "Name"));
  // Tests the key, not the text: "---" is text but gives an empty key.
  if (domain::make_name_key(f.name).empty()) {
    return std::unexpected(validation_error("Medicine name is required"));
  }
  if (f.pack_size < 1 || f.pack_size > 10000) {
    return std::unexpected(validation_error("Pack size must be between 1 and 10000"));
  }
  if (f.reorder_units < 0) return std::unexpected(validation_error("Reorder level can't be negative"));
  RV_TRY(clean(f.loose_unit, 20, "Loose unit"));
  // Comes before the next check, so a pack of 1 marked loose passes without a unit name.
  if (f.pack_size < 2) f.sell_loose = false;
  if (f.sell_loose && f.loose_unit.empty()) {
    return std::unexpected(validation_error(
        "Say what one loose unit is called (tablet, capsule, ml) to sell loose"));
  }
  f.barcode = without_white_space(f.barcode);
  // size() counts bytes, after the white space is gone; the limits given to clean count
  // characters.
  if (f.barcode.size() > 64) return std::unexpected(validation_error("Barcode is too long"));
  RV_TRY(clean(f.pack_unit, 20, "Pack unit"));
  RV_TRY(clean(f.product_type, 40, "Product type"));
  RV_TRY(clean(f.manufacturer, 200, "Manufacturer"));
  RV_TRY(clean(f.salt, 500, "Composition"));
  RV_TRY(clean(f.category, 100, "Category"));
  // Filled in after cleaning, so a text of spaces gets the default too.
  if (f.product_type.empty()) f.product_type = "medicine";
  RV_TRY(clean(f.storage, 60, "Storage"));
  if (f.pack_unit.empty()) f.pack_unit = "strip";
  RV_TRY(clean(f.pack_label, 100, "Pack"));
  auto hsn = domain::check_hsn(f.hsn);
  if (!hsn) return std::unexpected(domain_error_bare(hsn.error()));
  f.hsn = std::move(*hsn);
  auto rate = domain::check_gst_rate(f.gst_rate_bp);
  if (!rate) return std::unexpected(domain_error_bare(rate.error()));
  RV_TRY(clean(f.sku, 100, "SKU"));
  RV_TRY(clean(f.rack, 100, "Rack"));
  return f;
}

std::vector<std::string> changed_medicine_fields(const MedicineFields& stored,
                                                 const MedicineFields& cleaned) {
  std::vector<std::string> changed;
// #key turns the member's name into text, so a field added to the table is compared and reported
// without a change here.
#define RV_CHANGED(kind, key) \
  if (stored.key != cleaned.key) changed.emplace_back(#key);
  RV_MEDICINE_FIELDS(RV_CHANGED)
#undef RV_CHANGED
  return changed;
}

}  // namespace rv::app
