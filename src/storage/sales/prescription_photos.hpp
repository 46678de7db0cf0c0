#pragma once
// The `rx_images` table: prescription photos, kept inside the encrypted database and keyed by
// the bill request they were taken for (not by a bill), so a photo can be added while the bill
// is open, held or already saved. Rows are inserted once and deleted outright; no deletion
// writes a change-log or audit entry. Every read still skips rows whose deleted_at is set.
//
// Every function runs on the caller's connection under the caller's database lock, the writes
// inside the caller's transaction; none locks, begins, commits or audits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

inline constexpr std::string_view kRxImagesTable = "rx_images";

// One photo as listed: never its bytes.
struct RxImage {
  RowId id;
  std::int64_t created_at = 0;         // UTC ms
  std::optional<std::string> by_name;  // the adding user's display name
  std::int64_t size = 0;               // bytes
};

// One photo as stored.
struct StoredRxImage {
  RowId request_id;
  std::string mime;  // "image/jpeg" or "image/png"
  std::vector<std::uint8_t> bytes;
};

// A new row (a new UUIDv7, stamped with the identity) with its change-log entry; answers its
// id. A mime other than the two the table allows breaks its CHECK rule.
StorageResult<RowId> insert_rx_image(Db& db, const InstallIdentity& identity,
                                     const RowId& request_id, std::string_view mime,
                                     const std::vector<std::uint8_t>& bytes);

// The request's photos, oldest first (then in the order they were added); empty when none.
StorageResult<std::vector<RxImage>> list_rx_images(Db& db, const RowId& request_id);

// One photo with its bytes; NotFound "prescription photo" when no live row has the id.
StorageResult<StoredRxImage> read_rx_image(Db& db, const RowId& id);

// Files the request's live photos under another request id (each an update with its
// change-log entry): a prescription order whose bill was cancelled takes its photos along to
// the request id of its next bill.
StorageResult<void> move_rx_images(Db& db, const InstallIdentity& identity, const RowId& from,
                                   const RowId& to);

// Deletes the photo; the number deleted (0 or 1). Whether it may go is the caller's decision.
StorageResult<int> delete_rx_image(Db& db, const RowId& id);

// Deletes every photo of the request unless a bill (of any status) carries the request id or
// a live prescription order (not deleted, not cancelled) will be billed under it: dropping a
// held bill that was started from an order must not take the order's photos with it. The
// number deleted.
StorageResult<int> delete_unattached_rx_images(Db& db, const RowId& request_id);

// Deletes the photos nobody can reach any more: added strictly before `cutoff_ms`, and whose
// request id belongs to no bill, no held bill and no live prescription order (not deleted,
// not cancelled). The number deleted.
StorageResult<int> delete_abandoned_rx_images(Db& db, std::int64_t cutoff_ms);

}  // namespace rv::storage
