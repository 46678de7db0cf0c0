#pragma once
// The shop's one settings record: identity, registrations, GST, billing rules, bill design,
// printing, labels, UPI and the backup hour. Stored whole as compact JSON under the meta key
// "settings"; the same JSON is the record's wire form. A key missing from a stored or sent
// object takes its default, so older stored texts keep reading after keys are added.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/wire/reader.hpp"
#include "storage/sqlite.hpp"
#include "storage/storage_error.hpp"

namespace rv::app {

// The shop's GST registration. Wire and stored names: "unregistered", "regular",
// "composition".
enum class GstMode : std::uint8_t { Unregistered, Regular, Composition };
// Billing of a scheduled drug without prescription details: "warn" or "block".
enum class SchedulePolicy : std::uint8_t { Warn, Block };

// The 65 keys in declaration order: the order of the stored JSON, the wire JSON and the
// array form. Member initialisers are the defaults.
struct ShopSettings {
  // shop identity
  std::string shop_name;
  std::string address;
  std::string phone;
  std::string email;
  // GST
  GstMode gst_mode = GstMode::Unregistered;
  std::string gstin;
  std::string state_code = "32";
  // statutory registrations
  std::string drug_licence_20b;
  std::string drug_licence_21b;
  std::string drug_licence_other;
  std::string pharmacist_name;
  std::string pharmacist_reg_no;
  // billing
  std::string invoice_prefix = "PH";
  SchedulePolicy schedule_policy = SchedulePolicy::Warn;
  bool round_off = true;
  // UPI
  std::string upi_vpa;
  std::string upi_payee_name;
  bool show_upi_qr = false;
  // bill header and footer
  std::string logo_data_url;
  std::uint32_t logo_size_px = 56;
  double name_size_pt = 20.0;
  double header_right_size_pt = 9.5;
  std::string header_right_text;
  std::string bill_footer = "Thank you \u00B7 Get well soon";
  // bill paper and layout
  std::string bill_paper = "thermal_80";
  std::string bill_orientation = "portrait";
  std::uint32_t bill_custom_width_mm = 105;
  std::uint32_t bill_custom_height_mm = 148;
  std::string bill_placement = "physical";
  bool bill_hide_header = false;
  bool bill_hide_footer = false;
  std::uint32_t bill_content_offset_mm = 0;
  std::uint32_t bill_content_bottom_offset_mm = 0;
  std::uint32_t bill_logo_scale = 100;
  std::uint32_t bill_name_scale = 100;
  std::uint32_t bill_address_scale = 100;
  // thermal roll
  std::string thermal_header_lines;
  std::string thermal_footer_text = "Thank you \u00B7 Get well soon";
  bool thermal_show_logo = false;
  // dot matrix
  std::uint32_t dot_matrix_copies = 1;
  bool dot_matrix_hide_header = true;
  std::string dot_matrix_header_lines;
  std::string dot_matrix_footer_text;
  // bill content
  std::string bill_accent = "green";
  bool bill_show_hsn = true;
  bool bill_show_gst_rate = true;
  bool bill_show_discount = true;
  bool bill_show_words = true;
  bool bill_show_savings = true;
  bool bill_show_printed_by = true;
  std::string bill_terms =
      "Medicines once sold are taken back only as per the shop's return policy.";
  // labels
  std::uint32_t label_width_mm = 50;
  std::uint32_t label_height_mm = 25;
  std::uint32_t label_columns = 1;
  std::uint32_t label_gap_mm = 2;
  std::string label_paper = "roll";
  std::uint32_t label_sheet_columns = 4;
  bool label_show_shop = true;
  bool label_show_mrp = true;
  bool label_show_batch = true;
  // printer correction
  double printer_shift_mm = 0.0;
  double printer_scale_pct = 100.0;
  // session
  std::uint32_t idle_minutes = 5;
  // backup
  std::string backup_dir;
  std::uint32_t backup_hour = 20;

  bool operator==(const ShopSettings&) const = default;
};

inline constexpr std::size_t kShopSettingsKeyCount = 65;

// The meta key the record is stored under.
inline constexpr std::string_view kSettingsMetaKey = "settings";

ShopSettings shop_settings_defaults();

// Reads the stored text: an object (unknown keys skipped, a known key twice refused, absent
// keys defaulted, null refused everywhere) or an array in declaration order (defaults for a
// short array, more than 65 values refused); only white space may follow. The error text
// ends with " at line {} column {}" of the fault.
std::expected<ShopSettings, storage::JsonError> parse_shop_settings(std::string_view text);

// Appends one compact object of all 65 keys in declaration order. Numbers are written in
// the shortest form that reads back equal, keeping ".0" on whole values.
void serialize_shop_settings(std::string& out, const ShopSettings& settings);
std::string shop_settings_json(const ShopSettings& settings);

// The stored record (defaults for missing keys, all defaults when none is stored), read under
// the database lock and released before answering; never cached. A stored text that does not
// read is Internal "json: {}".
AppResult<ShopSettings> load_settings(AppState& app);

// Upserts the record's JSON text under "settings". Opens no transaction: the caller's
// transaction covers it together with its audit entry.
storage::StorageResult<void> save_shop_settings(storage::Db& db, const ShopSettings& settings);

}  // namespace rv::app

namespace rv::app::wire {
// The 65 keys, every one Defaulted (its absence keeps the default).
template <> const RecordSpec<ShopSettings>& WireRecord<ShopSettings>::layout();
}  // namespace rv::app::wire
