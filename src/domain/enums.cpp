/*
 * Turns enumeration values into their stored texts and back. Both directions rest on the EnumNames
 * tables: enum_text indexes a table by the enumerator's value, and find_by_text searches it and
 * casts the position back. The strict parsers wrap that search and differ in their type and
 * refusal wording. Schedule and delivery texts are matched by hand instead, and role lists are
 * built on role_text and parse_role.
 */
#include "domain/enums.hpp"

#include <fmt/core.h>

#include <optional>

#include "domain/unicode.hpp"

namespace rv::domain {

namespace {

// Linear search for an exact match. The index found becomes the enumerator, so a name table must
// follow the declaration order, with values running from 0 without gaps; "store" sits at index 2
// and gives Role::Store.
template <class E>
std::optional<E> find_by_text(std::string_view text) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

// These wrappers need a declared enumerator, because enum_text uses its value as an index without
// a range check.
std::string_view role_text(Role role) { return enum_text(role); }
std::string_view supply_text(Supply supply) { return enum_text(supply); }
std::string_view schedule_text(Schedule schedule) { return enum_text(schedule); }
std::string_view payment_mode_text(PaymentMode mode) { return enum_text(mode); }
std::string_view supplier_pay_mode_text(SupplierPayMode mode) { return enum_text(mode); }

DomainResult<Role> parse_role(std::string_view text) {
  if (auto found = find_by_text<Role>(text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("role {}", text)));
}

DomainResult<Supply> parse_supply(std::string_view text) {
  if (auto found = find_by_text<Supply>(text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("supply {}", text)));
}

DomainResult<PaymentMode> parse_payment_mode(std::string_view text) {
  if (auto found = find_by_text<PaymentMode>(text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("payment mode {}", text)));
}

DomainResult<SupplierPayMode> parse_supplier_pay_mode(std::string_view text) {
  if (auto found = find_by_text<SupplierPayMode>(text)) return *found;
  // Same wording as parse_payment_mode, so the sentence alone does not tell which of the two sets
  // was meant.
  return std::unexpected(DomainError::invalid(fmt::format("payment mode {}", text)));
}

DomainResult<PoStatus> parse_po_status(std::string_view text) {
  if (auto found = find_by_text<PoStatus>(text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("order status {}", text)));
}

DomainResult<RxStatus> parse_rx_status(std::string_view text) {
  if (auto found = find_by_text<RxStatus>(text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("order status {}", text)));
}

DomainResult<RxSource> parse_rx_source(std::string_view text) {
  if (auto found = find_by_text<RxSource>(text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("order source {}", text)));
}

DomainResult<KhataKind> parse_khata_kind(std::string_view text) {
  if (auto found = find_by_text<KhataKind>(text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("khata kind {}", text)));
}

// Cannot fail: an empty or unknown text, and also "Home" with a capital, gives Pickup.
Delivery parse_rx_delivery(std::string_view text) { return text == "home" ? Delivery::Home : Delivery::Pickup; }

DomainResult<Schedule> parse_schedule(std::string_view text) {
  std::string upper(trim_unicode(text));
  // The bytes of a multi-byte UTF-8 character lie outside 'a' to 'z', so they pass unchanged and
  // the text stays valid for the refusal.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper.empty() || upper == "OTC" || upper == "NONE") return Schedule::None;
  if (upper == "H") return Schedule::H;
  if (upper == "H1") return Schedule::H1;
  if (upper == "X") return Schedule::X;
  return std::unexpected(DomainError::invalid(fmt::format("Unknown schedule “{}”", upper)));
}

std::string join_roles(const std::vector<Role>& roles) {
  std::string out;
  for (const Role role : roles) {
    // No role text is empty, so an empty `out` means that this is the first role.
    if (!out.empty()) out += ',';
    out += role_text(role);
  }
  return out;
}

DomainResult<std::vector<Role>> parse_role_list(std::string_view text) {
  std::vector<Role> roles;
  while (true) {
    // Without a further comma `comma` is npos, and substr then takes the whole rest as the last
    // piece. "store,,cashier," splits into "store", "", "cashier" and "", which gives two roles.
    // Order and duplicates are kept.
    const std::size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    if (!piece.empty()) {
      auto role = parse_role(piece);
      if (!role) return std::unexpected(std::move(role).error());
      roles.push_back(*role);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return roles;
}

}  // namespace rv::domain
