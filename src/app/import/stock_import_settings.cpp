/*
 * Decides whether a stock-list import may start and reads its rows. One path turns the session
 * token into an actor with the needed rights; the other checks the settings, then loads the file
 * and compares its hash with the one sent. Each step returns at its first failure, so later steps
 * can rely on what earlier ones established. The wire layout at the end defines how the settings
 * arrive as JSON.
 */
#include "app/import/stock_import_settings.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/core.h>
#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/import/import_file.hpp"
#include "app/import/purchase_file.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"

namespace rv::app {
namespace {

// The order here is the order in which missing columns are named to the user.
constexpr std::array<std::pair<ColumnField, std::string_view>, 4> kStockColumns{{
    {ColumnField::Qty, "quantity"},
    {ColumnField::Batch, "batch number"},
    {ColumnField::Expiry, "expiry"},
    {ColumnField::Mrp, "MRP"},
}};

// An extra role counts as much as the main one: a cashier who also holds Store passes a check for
// Store.
bool has_role(const Actor& actor, std::initializer_list<domain::Role> roles) {
  const auto among = [&](domain::Role role) { return std::ranges::find(roles, role) != roles.end(); };
  return among(actor.role) || std::ranges::any_of(actor.extra_roles, among);
}

AppResult<void> check_settings(const ImportSettings& s) {
  // Indexed by the numeric value of ColumnField, so every enumerator must stay below 20; a larger
  // one would write past the array.
  std::array<bool, 20> seen{};
  bool has_name = false;
  // A pass of its own, so that a missing name column is reported even when another field is also
  // mapped twice.
  for (const ColumnMap& map : s.columns) has_name = has_name || map.field == ColumnField::Name;
  if (!has_name) return std::unexpected(validation_error("Choose which column holds the medicine name"));
  for (const ColumnMap& map : s.columns) {
    bool& taken = seen[static_cast<std::size_t>(map.field)];
    if (taken) return std::unexpected(validation_error("Each field can come from one column only"));
    taken = true;
  }
  if (s.add_stock) {
    std::vector<std::string_view> missing;
    for (const auto& [field, label] : kStockColumns) {
      // Uses the marks left by the loop above. With only name and quantity mapped, the message
      // ends "choose the batch number, expiry, MRP columns"; with one missing it ends in "column".
      if (!seen[static_cast<std::size_t>(field)]) missing.push_back(label);
    }
    if (!missing.empty()) {
      return std::unexpected(validation_error(fmt::format("To add stock, also choose the {} column{}",
                                                          fmt::join(missing, ", "),
                                                          missing.size() > 1 ? "s" : "")));
    }
  }
  // No default rate is allowed and skips the check; a rate of 0 is still a value and is checked.
  if (s.default_gst_bp) {
    if (auto rate = domain::check_gst_rate(*s.default_gst_bp); !rate) {
      return std::unexpected(domain_error_bare(rate.error()));
    }
  }
  if (auto hsn = domain::check_hsn(s.default_hsn); !hsn) {
    return std::unexpected(domain_error_bare(hsn.error()));
  }
  return {};
}

}  // namespace

AppResult<void> require_stock_role(const Actor& actor, bool add_stock) {
  if (add_stock && !has_role(actor, {domain::Role::Admin, domain::Role::Store})) {
    return std::unexpected(AppError::forbidden(
        "Adding stock needs the Store role or Admin. Untick “add stock” to bring in the medicine "
        "list only."));
  }
  return {};
}

AppResult<Actor> require_import_rights(AppState& app, std::string_view token, bool add_stock) {
  // The permission comes first because it yields the actor whose roles the next step looks at.
  RV_ASSIGN(Actor actor, require_permission(app, token, Permission::CatalogWrite));
  RV_TRY(require_stock_role(actor, add_stock));
  return actor;
}

bool actor_sees_costs(const Actor& actor) {
  return has_role(actor, {domain::Role::Admin, domain::Role::Store});
}

AppResult<ImportRows> load_import_rows(const ImportSettings& settings) {
  RV_TRY(check_settings(settings));
  RV_ASSIGN(const auto bytes, open_import_file(settings.path));
  ImportRows out;
  // The hash is taken over the same bytes that are parsed below, so a file replaced on disk after
  // this read cannot slip in rows that were not compared.
  out.file_sha256 = file_sha256_hex(bytes);
  if (out.file_sha256 != settings.file_sha256) {
    return std::unexpected(validation_error("The file changed after it was checked. Open it again."));
  }
  RV_ASSIGN(out.table, read_table_file(settings.path, bytes, settings.sheet));
  return out;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ImportSettings>& WireRecord<ImportSettings>::layout() {
  // Built once, on first use. The order of the fields matters: settings sent as a JSON array are
  // matched by position, so moving or inserting a field changes what such callers mean.
  static const RecordSpec<ImportSettings> s{
      "ImportSettings",
      {field<Text>("path", Presence::Required, &ImportSettings::path),
       field<Text>("file_sha256", Presence::Required, &ImportSettings::file_sha256),
       field<Opt<Text>>("sheet", Presence::Optional, &ImportSettings::sheet),
       field<U32>("header_line", Presence::Required, &ImportSettings::header_line),
       field<ListOf<Rec<ColumnMap>>>("columns", Presence::Required, &ImportSettings::columns),
       field<Enum<DateOrder>>("date_order", Presence::Required, &ImportSettings::date_order),
       field<Flag>("add_stock", Presence::Required, &ImportSettings::add_stock),
       field<Flag>("qty_in_units", Presence::Required, &ImportSettings::qty_in_units),
       field<Opt<U32>>("default_gst_bp", Presence::Optional, &ImportSettings::default_gst_bp),
       field<Text>("default_hsn", Presence::Required, &ImportSettings::default_hsn),
       field<Text>("source", Presence::Required, &ImportSettings::source)}};
  return s;
}

}  // namespace rv::app::wire
