#pragma once
// The small closed sets that run through the program, with their stored text forms (the
// database columns and imported sheets). Declaration order is the order every table, list
// and comparison uses; Role order is seniority.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/domain_error.hpp"

namespace rv::domain {

enum class Role : std::uint8_t { Admin, Pharmacist, Store, Cashier };
enum class Supply : std::uint8_t { Intra, Inter, NoTax };
enum class Schedule : std::uint8_t { None, H, H1, X };
enum class PaymentMode : std::uint8_t { Cash, Upi, Card, Credit };
enum class SupplierPayMode : std::uint8_t { Cash, Upi, Bank, Cheque };
// A posted document (bill, return) stands until it is cancelled.
enum class DocStatus : std::uint8_t { Posted, Cancelled };
// A purchase order from made to done with.
enum class PoStatus : std::uint8_t { Open, Partial, Received, Closed, Cancelled };
// A prescription order: where it came from, how it leaves, and where it stands.
enum class RxSource : std::uint8_t { Phone, Whatsapp, Counter, Other };
enum class Delivery : std::uint8_t { Pickup, Home };
enum class RxStatus : std::uint8_t { OnHold, Queue, Packing, Ready, Delivered, Cancelled };
// What moved a customer's khata.
enum class KhataKind : std::uint8_t { Opening, Sale, Payment, Return, Cancel, Adjust };

inline constexpr std::array kAllRoles{Role::Admin, Role::Pharmacist, Role::Store, Role::Cashier};
inline constexpr std::array kAllSupplies{Supply::Intra, Supply::Inter, Supply::NoTax};
inline constexpr std::array kAllSchedules{Schedule::None, Schedule::H, Schedule::H1, Schedule::X};
inline constexpr std::array kAllPaymentModes{PaymentMode::Cash, PaymentMode::Upi, PaymentMode::Card,
                                             PaymentMode::Credit};
inline constexpr std::array kAllSupplierPayModes{SupplierPayMode::Cash, SupplierPayMode::Upi,
                                                 SupplierPayMode::Bank, SupplierPayMode::Cheque};

// The one name table of each enumeration, in declaration order: its stored text, and its wire
// name too (app/wire/wire_enums.hpp takes these tables), except Schedule, whose stored "H1"
// travels as h1 and has a wire table of its own.
template <class E>
struct EnumNames;
template <>
struct EnumNames<Role> {
  static constexpr std::array<std::string_view, 4> names{"admin", "pharmacist", "store", "cashier"};
};
template <>
struct EnumNames<Supply> {
  static constexpr std::array<std::string_view, 3> names{"intra", "inter", "no_tax"};
};
template <>
struct EnumNames<Schedule> {
  static constexpr std::array<std::string_view, 4> names{"", "H", "H1", "X"};
};
template <>
struct EnumNames<PaymentMode> {
  static constexpr std::array<std::string_view, 4> names{"cash", "upi", "card", "credit"};
};
template <>
struct EnumNames<SupplierPayMode> {
  static constexpr std::array<std::string_view, 4> names{"cash", "upi", "bank", "cheque"};
};

template <>
struct EnumNames<PoStatus> {
  static constexpr std::array<std::string_view, 5> names{"open", "partial", "received", "closed",
                                                         "cancelled"};
};

template <>
struct EnumNames<RxSource> {
  static constexpr std::array<std::string_view, 4> names{"phone", "whatsapp", "counter", "other"};
};

template <>
struct EnumNames<Delivery> {
  static constexpr std::array<std::string_view, 2> names{"pickup", "home"};
};

template <>
struct EnumNames<RxStatus> {
  static constexpr std::array<std::string_view, 6> names{"on_hold", "queue",     "packing",
                                                         "ready",   "delivered", "cancelled"};
};

template <>
struct EnumNames<KhataKind> {
  static constexpr std::array<std::string_view, 6> names{"opening", "sale",   "payment",
                                                         "return",  "cancel", "adjust"};
};

template <class E>
constexpr std::string_view enum_text(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// Stored texts, from the tables above.
std::string_view role_text(Role role);
std::string_view supply_text(Supply supply);
std::string_view schedule_text(Schedule schedule);
std::string_view payment_mode_text(PaymentMode mode);
std::string_view supplier_pay_mode_text(SupplierPayMode mode);

// Exact stored text only (no trimming, no case folding). Refusals are Invalid
// "role {}", "supply {}", "payment mode {}" (both payment parsers) with the text as given.
DomainResult<Role> parse_role(std::string_view text);
DomainResult<Supply> parse_supply(std::string_view text);
DomainResult<PaymentMode> parse_payment_mode(std::string_view text);
DomainResult<SupplierPayMode> parse_supplier_pay_mode(std::string_view text);
// Refusal: Invalid "order status {}".
DomainResult<PoStatus> parse_po_status(std::string_view text);
// Refusals: Invalid "order status {}" / "order source {}".
DomainResult<RxStatus> parse_rx_status(std::string_view text);
DomainResult<RxSource> parse_rx_source(std::string_view text);
// Refusal: Invalid "khata kind {}".
DomainResult<KhataKind> parse_khata_kind(std::string_view text);
// "home" is home delivery; every other text is pickup.
Delivery parse_rx_delivery(std::string_view text);

// Lenient, for hand-typed lists and imported sheets: trims Unicode white space, upper-cases
// ASCII letters; "", "OTC" and "NONE" are None. Refusal: Invalid "Unknown schedule “{}”"
// with the trimmed, upper-cased text.
DomainResult<Schedule> parse_schedule(std::string_view text);

// Comma-joined stored texts without spaces (the `extra_roles` column); {} gives "".
std::string join_roles(const std::vector<Role>& roles);
// Inverse of join_roles: empty pieces are skipped, each other piece must be an exact role
// text (no trimming); the first bad piece's parse_role error is the answer.
DomainResult<std::vector<Role>> parse_role_list(std::string_view text);

}  // namespace rv::domain
