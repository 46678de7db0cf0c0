#include "domain/enums.hpp"

#include <fmt/core.h>

#include "domain/unicode.hpp"

namespace rv::domain {

namespace {

template <class E, std::size_t N>
const E* find_by_text(const std::array<E, N>& all, std::string_view (*text_of)(E),
                      std::string_view text) {
  for (const E& member : all)
    if (text_of(member) == text) return &member;
  return nullptr;
}

}  // namespace

std::string_view role_text(Role role) {
  switch (role) {
    case Role::Admin: return "admin";
    case Role::Pharmacist: return "pharmacist";
    case Role::Store: return "store";
    case Role::Cashier: return "cashier";
  }
  return {};
}

std::string_view supply_text(Supply supply) {
  switch (supply) {
    case Supply::Intra: return "intra";
    case Supply::Inter: return "inter";
    case Supply::NoTax: return "no_tax";
  }
  return {};
}

std::string_view schedule_text(Schedule schedule) {
  switch (schedule) {
    case Schedule::None: return "";
    case Schedule::H: return "H";
    case Schedule::H1: return "H1";
    case Schedule::X: return "X";
  }
  return {};
}

std::string_view payment_mode_text(PaymentMode mode) {
  switch (mode) {
    case PaymentMode::Cash: return "cash";
    case PaymentMode::Upi: return "upi";
    case PaymentMode::Card: return "card";
    case PaymentMode::Credit: return "credit";
  }
  return {};
}

std::string_view supplier_pay_mode_text(SupplierPayMode mode) {
  switch (mode) {
    case SupplierPayMode::Cash: return "cash";
    case SupplierPayMode::Upi: return "upi";
    case SupplierPayMode::Bank: return "bank";
    case SupplierPayMode::Cheque: return "cheque";
  }
  return {};
}

DomainResult<Role> parse_role(std::string_view text) {
  if (const Role* found = find_by_text(kAllRoles, &role_text, text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("role {}", text)));
}

DomainResult<Supply> parse_supply(std::string_view text) {
  if (const Supply* found = find_by_text(kAllSupplies, &supply_text, text)) return *found;
  return std::unexpected(DomainError::invalid(fmt::format("supply {}", text)));
}

DomainResult<PaymentMode> parse_payment_mode(std::string_view text) {
  if (const PaymentMode* found = find_by_text(kAllPaymentModes, &payment_mode_text, text))
    return *found;
  return std::unexpected(DomainError::invalid(fmt::format("payment mode {}", text)));
}

DomainResult<SupplierPayMode> parse_supplier_pay_mode(std::string_view text) {
  if (const SupplierPayMode* found =
          find_by_text(kAllSupplierPayModes, &supplier_pay_mode_text, text))
    return *found;
  return std::unexpected(DomainError::invalid(fmt::format("payment mode {}", text)));
}

DomainResult<Schedule> parse_schedule(std::string_view text) {
  std::string upper(trim_unicode(text));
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
    if (!out.empty()) out += ',';
    out += role_text(role);
  }
  return out;
}

DomainResult<std::vector<Role>> parse_role_list(std::string_view text) {
  std::vector<Role> roles;
  while (true) {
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
