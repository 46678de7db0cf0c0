/*
 * Stores, lists, moves and deletes prescription photos, which are tied to bills and orders only
 * through a shared request id. Listing answers sizes, and the bytes are fetched for one photo at a
 * time. Deleting by id is unconditional, while the two bulk deletes test inside the statement
 * itself whether a bill or an order still claims the photos.
 */
#include "storage/sales/prescription_photos.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace rx_image_rows {
using namespace row;

// Over rx_images x and the user who added it (u).
constexpr auto kListed = row_layout(
    col<Id>("x.id", &RxImage::id),
    col<I64>("x.created_at", &RxImage::created_at),
    col<OptText>("u.display_name", &RxImage::by_name),
    col<I64>("length(x.bytes)", &RxImage::size));

// The columns carry no alias because read_rx_image selects from rx_images alone.
constexpr auto kStored = row_layout(
    col<Id>("request_id", &StoredRxImage::request_id),
    col<Text>("mime", &StoredRxImage::mime),
    col<Bytes>("bytes", &StoredRxImage::bytes));

}  // namespace rx_image_rows

StorageResult<RowId> insert_rx_image(Db& db, const InstallIdentity& identity,
                                     const RowId& request_id, std::string_view mime,
                                     const std::vector<std::uint8_t>& bytes) {
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kRxImagesTable, identity, id,
                    {{"request_id", request_id}, {"mime", mime}, {"bytes", bytes}}));
  return id;
}

StorageResult<std::vector<RxImage>> list_rx_images(Db& db, const RowId& request_id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM rx_images x LEFT JOIN users u ON u.id = x.created_by "
      "WHERE x.request_id = ?1 AND x.deleted_at IS NULL ORDER BY x.created_at, x.rowid",
      row::select_list(rx_image_rows::kListed));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, request_id.text());
  return collect_rows(stmt, row::row_reader(rx_image_rows::kListed));
}

StorageResult<void> move_rx_images(Db& db, const InstallIdentity& identity, const RowId& from,
                                   const RowId& to) {
  // The list is complete before the first update, so no row changes its request id while a query
  // filtering on that column is still running. Soft-deleted photos are not listed and stay under
  // `from`.
  RV_ASSIGN(const std::vector<RxImage> images, list_rx_images(db, from));
  for (const RxImage& image : images) {
    // A failure here leaves the earlier photos already moved until the caller rolls its
    // transaction back.
    RV_TRY(update_row(db, kRxImagesTable, identity, image.id, std::nullopt, {{"request_id", to}}));
  }
  return {};
}

StorageResult<StoredRxImage> read_rx_image(Db& db, const RowId& id) {
  static const std::string sql = fmt::format("SELECT {} FROM rx_images WHERE id = ?1 AND deleted_at IS NULL",
                                             row::select_list(rx_image_rows::kStored));
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("prescription photo"));
  return row::read_row(rx_image_rows::kStored, *row);
}

StorageResult<int> delete_rx_image(Db& db, const RowId& id) {
  // Has no deleted_at condition, so a soft-deleted row is removed as well.
  return execute_with_param(db, "DELETE FROM rx_images WHERE id = ?1", id.text());
}

// An order in the queue keeps its photos and the answer is 0; once it is cancelled, and no bill
// has the request id, they all go. A delivered order still protects them. Held bills are not
// consulted, so the result is the same before or after the draft itself is deleted.
StorageResult<int> delete_unattached_rx_images(Db& db, const RowId& request_id) {
  return execute_with_param(
      db,
      "DELETE FROM rx_images WHERE request_id = ?1 "
      "AND NOT EXISTS (SELECT 1 FROM sales s WHERE s.request_id = ?1) "
      "AND NOT EXISTS (SELECT 1 FROM rx_orders o WHERE o.bill_request_id = ?1 "
      "AND o.deleted_at IS NULL AND o.status <> 'cancelled')",
      request_id.text());
}

// No request is given, so each photo is judged by its own request id. Here a held bill does
// protect its photos, however old they are. With a cut-off of 1000, a photo added at 999 may go
// and one added at 1000 stays.
StorageResult<int> delete_abandoned_rx_images(Db& db, std::int64_t cutoff_ms) {
  RV_ASSIGN(auto stmt,
            db.prepare("DELETE FROM rx_images WHERE created_at < ?1 "
                       "AND NOT EXISTS (SELECT 1 FROM sales s WHERE s.request_id = rx_images.request_id) "
                       "AND NOT EXISTS (SELECT 1 FROM bill_drafts d "
                       "WHERE d.request_id = rx_images.request_id) "
                       "AND NOT EXISTS (SELECT 1 FROM rx_orders o "
                       "WHERE o.bill_request_id = rx_images.request_id "
                       "AND o.deleted_at IS NULL AND o.status <> 'cancelled')"));
  stmt.bind(1, cutoff_ms);
  return stmt.run();
}

}  // namespace rv::storage
