#pragma once
// The owner's copy of all the shop's data: thirty tables, the settings and the installation
// identity as one JSON document, gzip-compressed and sealed with AES-256-GCM under a key
// derived (Argon2id) from a password typed for this file alone. Nothing in the program reads
// it back.
//
// The file: "RVEXPORT", the header's length (u32 little-endian), the header (compact JSON in
// the clear), then nonce (12) + ciphertext of the gzip stream + tag (16). The magic, length
// and header are the associated data, so a changed header fails to open.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/named_counts.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

inline constexpr std::int64_t kExportFormatVersion = 1;
inline constexpr std::size_t kMinExportPasswordChars = 8;

using TableCounts = wire::NamedCountList;

// The typed password is wiped when the record ends.
struct ExportArgs {
  ExportArgs() = default;
  ExportArgs(std::string password, std::string dest) : password(std::move(password)), dest(std::move(dest)) {}
  ExportArgs(const ExportArgs&) = default;
  ExportArgs(ExportArgs&&) = default;
  ExportArgs& operator=(const ExportArgs&) = default;
  ExportArgs& operator=(ExportArgs&&) = default;
  ~ExportArgs();

  std::string password;
  std::string dest;
};

struct ExportResult {
  std::string file;
  std::uint64_t bytes = 0;
  std::int64_t format_version = kExportFormatVersion;
  TableCounts counts;  // in the export table list's order
  std::int64_t exported_at = 0;
};

// The row guard has checked backup_manage. Refuses, before the database is touched: a user
// who is not the owner (Forbidden "Only the owner can download all the shop's data"); a
// password of fewer than 8 characters, counted as Unicode scalar values and never trimmed
// (Validation "Use a password of at least 8 characters for the export file"); a `dest` that
// refuse_private_target refuses.
//
// Holds the database lock from the row counts until the document is compressed, so the file
// describes one state of the data; derives, seals and writes without it. The file (0600) is
// written through write_file_atomically; a failed write or
// rename is Validation "Could not save the export file: {}". Then the audit entry
// "export.all" in its own transaction; its failure leaves the file in place.
AppResult<ExportResult> export_all_data(AppState& app, const Actor& actor, const ExportArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<ExportArgs>& WireRecord<ExportArgs>::layout();
template <> const RecordSpec<ExportResult>& WireRecord<ExportResult>::layout();
}  // namespace rv::app::wire
