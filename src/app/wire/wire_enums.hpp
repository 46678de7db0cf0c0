#pragma once
// The wire names of every enumeration that crosses the command bridge, and the enumerations
// that only the commands' inputs and results carry. Each enumeration has one name table:
// the domain's own (domain::EnumNames) serve the wire as they are, but for Schedule.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/settings/shop_settings.hpp"
#include "app/wire/wire_enum.hpp"
#include "domain/enums.hpp"

namespace rv::app {

enum class CountScope : std::uint8_t { All, Rack, Manual };
enum class CountStatus : std::uint8_t { Open, Posted, Cancelled };
enum class StockFilter : std::uint8_t { All, Low, Out, Expiring, Expired, Inactive };
using domain::Delivery;
using domain::RxSource;
using domain::RxStatus;
enum class DateOrder : std::uint8_t { Dmy, Mdy, Ymd };
enum class ColumnField : std::uint8_t {
  Name, Manufacturer, Salt, Category, Pack, Hsn, Gst, Schedule, Barcode, Rack,
  Reorder, Batch, Expiry, Mrp, Sale, Cost, Qty, Loose, Free, Discount
};
enum class AdjustKind : std::uint8_t { Adjust, WriteOff };
using domain::DocStatus;
using domain::PoStatus;
// A list filter on DocStatus: none is every status; read from null or a DocStatus name.
using DocStatusFilter = std::optional<DocStatus>;
using domain::KhataKind;
enum class GstReturnKind : std::uint8_t { Gstr1, Gstr3b };

}  // namespace rv::app

namespace rv::app::wire {

#define RV_WIRE_ENUM(Type, ...)                                                         \
  template <>                                                                          \
  struct WireEnum<Type> {                                                              \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});       \
  }

// The domain's enumerations travel by their one name table, the stored texts…
template <>
struct WireEnum<domain::Role> : domain::EnumNames<domain::Role> {};
template <>
struct WireEnum<domain::Supply> : domain::EnumNames<domain::Supply> {};
template <>
struct WireEnum<domain::PaymentMode> : domain::EnumNames<domain::PaymentMode> {};
template <>
struct WireEnum<domain::SupplierPayMode> : domain::EnumNames<domain::SupplierPayMode> {};
template <>
struct WireEnum<domain::PoStatus> : domain::EnumNames<domain::PoStatus> {};
template <>
struct WireEnum<domain::RxSource> : domain::EnumNames<domain::RxSource> {};
template <>
struct WireEnum<domain::Delivery> : domain::EnumNames<domain::Delivery> {};
template <>
struct WireEnum<domain::RxStatus> : domain::EnumNames<domain::RxStatus> {};
template <>
struct WireEnum<domain::KhataKind> : domain::EnumNames<domain::KhataKind> {};
// …but for Schedule, whose stored "" and "H1" are none and h1 on the wire.
RV_WIRE_ENUM(domain::Schedule, "none", "h", "h1", "x");
RV_WIRE_ENUM(GstMode, "unregistered", "regular", "composition");
RV_WIRE_ENUM(SchedulePolicy, "warn", "block");
RV_WIRE_ENUM(CountScope, "all", "rack", "manual");
RV_WIRE_ENUM(CountStatus, "open", "posted", "cancelled");
RV_WIRE_ENUM(StockFilter, "all", "low", "out", "expiring", "expired", "inactive");
RV_WIRE_ENUM(DateOrder, "dmy", "mdy", "ymd");
RV_WIRE_ENUM(ColumnField, "name", "manufacturer", "salt", "category", "pack", "hsn", "gst",
             "schedule", "barcode", "rack", "reorder", "batch", "expiry", "mrp", "sale", "cost",
             "qty", "loose", "free", "discount");
RV_WIRE_ENUM(AdjustKind, "adjust", "write_off");
RV_WIRE_ENUM(DocStatus, "posted", "cancelled");
RV_WIRE_ENUM(GstReturnKind, "gstr1", "gstr3b");

#undef RV_WIRE_ENUM

}  // namespace rv::app::wire
