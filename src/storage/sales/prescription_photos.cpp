#include "storage/sales/prescription_photos.hpp"

#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

StorageResult<RxImage> map_rx_image_row(const Stmt& stmt) {
  RxImage image;
  RV_ASSIGN(image.id, column_row_id(stmt, 0));
  image.created_at = stmt.int64(1);
  image.by_name = stmt.opt_text(2);
  image.size = stmt.int64(3);
  return image;
}

}  // namespace

StorageResult<RowId> insert_rx_image(Db& db, const InstallIdentity& identity,
                                     const RowId& request_id, std::string_view mime,
                                     const std::vector<std::uint8_t>& bytes) {
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kRxImagesTable, identity, id,
                    {{"request_id", request_id}, {"mime", mime}, {"bytes", bytes}}));
  return id;
}

StorageResult<std::vector<RxImage>> list_rx_images(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto stmt,
            db.prepare("SELECT x.id, x.created_at, u.display_name, length(x.bytes) "
                       "FROM rx_images x LEFT JOIN users u ON u.id = x.created_by "
                       "WHERE x.request_id = ?1 AND x.deleted_at IS NULL "
                       "ORDER BY x.created_at, x.rowid"));
  stmt.bind(1, request_id.text());
  return collect_rows(stmt, map_rx_image_row);
}

StorageResult<void> move_rx_images(Db& db, const InstallIdentity& identity, const RowId& from,
                                   const RowId& to) {
  RV_ASSIGN(const std::vector<RxImage> images, list_rx_images(db, from));
  for (const RxImage& image : images) {
    RV_TRY(update_row(db, kRxImagesTable, identity, image.id, std::nullopt, {{"request_id", to}}));
  }
  return {};
}

StorageResult<StoredRxImage> read_rx_image(Db& db, const RowId& id) {
  RV_ASSIGN(auto row, db.query_row("SELECT request_id, mime, bytes FROM rx_images "
                                   "WHERE id = ?1 AND deleted_at IS NULL",
                                   id.text()));
  if (!row) return std::unexpected(StorageError::not_found("prescription photo"));
  StoredRxImage image;
  RV_ASSIGN(image.request_id, column_row_id(*row, 0));
  image.mime = row->text(1);
  image.bytes = row->blob(2);
  return image;
}

StorageResult<int> delete_rx_image(Db& db, const RowId& id) {
  return execute_with_param(db, "DELETE FROM rx_images WHERE id = ?1", id.text());
}

StorageResult<int> delete_unattached_rx_images(Db& db, const RowId& request_id) {
  return execute_with_param(
      db,
      "DELETE FROM rx_images WHERE request_id = ?1 "
      "AND NOT EXISTS (SELECT 1 FROM sales s WHERE s.request_id = ?1) "
      "AND NOT EXISTS (SELECT 1 FROM rx_orders o WHERE o.bill_request_id = ?1 "
      "AND o.deleted_at IS NULL AND o.status <> 'cancelled')",
      request_id.text());
}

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
