// The command table: the areas' rows joined, with the checks that hold across all of them
// made by the compiler (2 to 25 bytes of lower snake_case, each name once). To add a command,
// add its row to its area's file; a new area adds its file here.
#include "desktop/frame/command_table.hpp"

#include <array>
#include <cstdint>
#include <algorithm>
#include <iterator>

#include "desktop/commands/audit_commands.hpp"
#include "desktop/commands/bill_commands.hpp"
#include "desktop/commands/board_commands.hpp"
#include "desktop/commands/auth_commands.hpp"
#include "desktop/commands/backup_commands.hpp"
#include "desktop/commands/boot_commands.hpp"
#include "desktop/commands/counter_batch_commands.hpp"
#include "desktop/commands/customer_commands.hpp"
#include "desktop/commands/day_close_commands.hpp"
#include "desktop/commands/held_bill_commands.hpp"
#include "desktop/commands/import_commands.hpp"
#include "desktop/commands/medicine_commands.hpp"
#include "desktop/commands/prescriber_commands.hpp"
#include "desktop/commands/prescription_photo_commands.hpp"
#include "desktop/commands/print_commands.hpp"
#include "desktop/commands/purchase_commands.hpp"
#include "desktop/commands/purchase_return_commands.hpp"
#include "desktop/commands/report_commands.hpp"
#include "desktop/commands/return_commands.hpp"
#include "desktop/commands/rx_order_commands.hpp"
#include "desktop/commands/settings_commands.hpp"
#include "desktop/commands/shell_commands.hpp"
#include "desktop/commands/signature_commands.hpp"
#include "desktop/commands/stock_count_commands.hpp"
#include "desktop/commands/support_commands.hpp"
#include "desktop/commands/update_commands.hpp"
#include "desktop/commands/system_commands.hpp"
#include "desktop/commands/user_commands.hpp"

namespace rv::desktop {

namespace {

// Each area is taken by reference to its array, so its row count is deduced and the joined size
// follows when a row is added. An area passed as a pointer would not compile.
template <std::size_t... N>
consteval auto join_rows(const CommandRow (&... areas)[N]) {
  std::array<CommandRow, (N + ...)> all{};
  // The comma fold below runs left to right, so at is the start of each area in turn: areas of 3
  // and 2 rows are copied to 0 and 3, and at ends at 5.
  std::size_t at = 0;
  ((std::ranges::copy(areas, all.begin() + at), at += N), ...);
  return all;
}

constexpr auto kCommands = join_rows(commands::kBootCommands, commands::kSettingsCommands,
                                     commands::kAuthCommands, commands::kUserCommands,
                                     commands::kSignatureCommands, commands::kAuditCommands,
                                     commands::kSystemCommands, commands::kImportCommands,
                                     commands::kCustomerCommands, commands::kMedicineCommands,
                                     commands::kBackupCommands, commands::kBillCommands,
                                     commands::kShellCommands, commands::kPrescriberCommands,
                                     commands::kHeldBillCommands,
                                     commands::kPrescriptionPhotoCommands,
                                     commands::kCounterBatchCommands,
                                     commands::kPurchaseCommands, commands::kBoardCommands,
                                     commands::kSupportCommands, commands::kUpdateCommands,
                                     commands::kStockCountCommands, commands::kReturnCommands,
                                     commands::kDayCloseCommands, commands::kPrintCommands,
                                     commands::kReportCommands, commands::kRxOrderCommands,
                                     commands::kPurchaseReturnCommands);

constexpr std::size_t kCount = kCommands.size();

// The length index relies on this check, because it uses a name's size directly as an array
// position.
consteval bool names_are_valid() {
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::string_view name = kCommands[i].name;
    if (name.size() < kMinCommandName || name.size() > kMaxCommandName) return false;
    for (char c : name) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    // Comparing with earlier rows only still covers each pair once.
    for (std::size_t j = 0; j < i; ++j) {
      if (kCommands[j].name == name) return false;
    }
  }
  return true;
}
static_assert(names_are_valid(), "command names: 2-25 bytes of [a-z0-9_], each name once");

// Entries grouped by name length, built by the compiler: group `len` is
// order[start[len] .. start[len + 1]).
struct LengthIndex {
  // Two slots more than the longest name, so that start[len + 1] exists even for len 25, where it
  // reads slot 26.
  std::array<std::uint16_t, kMaxCommandName + 2> start{};
  // Row numbers are kept in 16 bits, which bounds how many rows the table can have.
  std::array<std::uint16_t, kCount> order{};
};

// A counting sort that keeps table order within a length. With names of length 4, 2 and 4,
// count[2] is 1 and count[4] is 2, so start[2] is 0, start[4] is 1 and start[5] is 3, and order
// becomes 1, 0, 2.
consteval LengthIndex build_length_index() {
  LengthIndex index;
  std::array<std::uint16_t, kMaxCommandName + 2> count{};
  for (const auto& entry : kCommands) ++count[entry.name.size()];
  std::uint16_t at = 0;
  for (std::size_t len = 0; len <= kMaxCommandName; ++len) {
    index.start[len] = at;
    at = static_cast<std::uint16_t>(at + count[len]);
  }
  // Closes the last group; it equals the number of rows.
  index.start[kMaxCommandName + 1] = at;
  // The write positions are a copy because they advance as rows are placed, while start must keep
  // the group beginnings for lookups.
  std::array<std::uint16_t, kMaxCommandName + 2> next = index.start;
  for (std::size_t i = 0; i < kCount; ++i) {
    index.order[next[kCommands[i].name.size()]++] = static_cast<std::uint16_t>(i);
  }
  return index;
}

constexpr LengthIndex kByLength = build_length_index();

}  // namespace

// The span refers to an array with static storage, so it and pointers to its rows stay valid
// throughout the run.
std::span<const CommandRow> command_table() { return kCommands; }

const CommandRow* find_command(std::string_view name) {
  const std::size_t len = name.size();
  // Must come before the index is used: a longer name would read past start. The empty name also
  // ends here.
  if (len < kMinCommandName || len > kMaxCommandName) return nullptr;
  // A length that no command has gives an empty range, so the loop ends without comparing any
  // name.
  for (std::uint16_t i = kByLength.start[len]; i < kByLength.start[len + 1]; ++i) {
    const CommandRow& entry = kCommands[kByLength.order[i]];
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace rv::desktop
