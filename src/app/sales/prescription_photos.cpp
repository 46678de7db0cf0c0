/*
 * Turns base64 text into a checked image file and keeps it under a bill request's id. Adding
 * decodes first and takes the database lock afterwards, while showing and removing start from the
 * stored row and use its request id to find out whether a bill was saved. That lookup decides the
 * rest: it turns auditing on for adding and viewing, and it blocks removal. Work under the lock
 * ends in a result variable, so unlock_db runs after a refusal as well as after a success.
 */
#include "app/sales/prescription_photos.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/base/locked_read.hpp"
#include "app/base/transaction.hpp"
#include "app/sales/unaudited.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/encoding.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
namespace {

constexpr std::array<std::uint8_t, 3> kJpegMagic = {0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngMagic = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

template <std::size_t N>
bool starts_with(const std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, N>& magic) {
  // The length test must come first, because std::equal reads N bytes from the start of the file.
  // A two-byte file FF D8 is simply no match.
  return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

storage::AuditEntity bill_entity(const storage::RowId& bill) { return {"sales", bill}; }

// The caller must hold the lock. Counting and inserting under one hold keeps two simultaneous adds
// from both seeing three photos and ending up with five.
AppResult<storage::RxImage> attach_locked(storage::Db& db, const Actor& actor, const RxAddArgs& in,
                                          const PhotoFile& photo) {
  RV_ASSIGN(const std::vector<storage::RxImage> listed,
            read_or_map(storage::list_rx_images(db, in.request_id)));
  if (listed.size() >= kMaxPhotosPerBill) {
    return std::unexpected(validation_error(
        fmt::format("A bill keeps at most {} prescription photos", kMaxPhotosPerBill)));
  }
  RV_ASSIGN(const std::optional<storage::RowId> bill,
            read_or_map(storage::find_sale_by_request(db, in.request_id)));
  // A photo taken while the bill is still open is work in progress, not a record.
  AuditNote note{actor.user_id, "sales.rx_add",
                 bill ? std::optional(bill_entity(*bill)) : std::nullopt,
                 nlohmann::json{{"size", photo.bytes.size()}}};
  // With recorded false the insert still goes through write_audited but leaves no audit entry.
  note.recorded = bill.has_value();
  RV_ASSIGN(const storage::RowId id,
            read_or_map(storage::write_audited(db, std::move(note), [&](storage::Db& tx) {
              return storage::insert_rx_image(tx, actor.identity, in.request_id, photo.mime, photo.bytes);
            })));
  // The insert gives back only an id, so the list is read again to answer with the same fields a
  // later listing shows.
  RV_ASSIGN(const std::vector<storage::RxImage> after,
            read_or_map(storage::list_rx_images(db, in.request_id)));
  auto found = std::ranges::find(after, id, &storage::RxImage::id);
  if (found == after.end()) return std::unexpected(validation_error("Photo not saved"));
  return *found;
}

}  // namespace

AppResult<PhotoFile> check_photo_text(std::string_view image_b64) {
  if (image_b64.size() > kMaxPhotoText) return std::unexpected(validation_error("This photo is too large"));
  auto bytes = storage::base64_decode(domain::trim_unicode(image_b64));
  // An empty text is not refused here: it decodes to no bytes and then fails the signature checks
  // below.
  if (!bytes) return std::unexpected(validation_error("This is not a photo"));
  PhotoFile photo;
  if (starts_with(*bytes, kJpegMagic)) {
    photo.mime = "image/jpeg";
  } else if (starts_with(*bytes, kPngMagic)) {
    photo.mime = "image/png";
  } else {
    return std::unexpected(validation_error("Use a JPEG or PNG photo"));
  }
  // The text limit alone does not enforce this one: 1,500,001 bytes encode to 2,000,004
  // characters, which is still within kMaxPhotoText.
  if (bytes->size() > kMaxPhotoBytes) return std::unexpected(validation_error("This photo is too large"));
  photo.bytes = std::move(*bytes);
  return photo;
}

AppResult<storage::RxImage> attach_rx_photo(AppState& app, const Actor& actor, const RxAddArgs& in) {
  // Decoding up to two million characters happens before the lock is taken, so other database work
  // does not wait for it, and a bad photo never takes the lock at all.
  RV_ASSIGN(PhotoFile photo, check_photo_text(in.image_b64));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto attached = attach_locked(*db, actor, in, photo);
  unlock_db(std::move(db));
  return attached;
}

AppResult<std::vector<storage::RxImage>> list_rx_photos(AppState& app, const Actor&,
                                                        const RxListArgs& in) {
  return read_locked(app, [&](storage::Db& db) { return storage::list_rx_images(db, in.request_id); });
}

AppResult<std::string> show_rx_photo(AppState& app, const Actor& actor, const RxPhotoArgs& in) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The early returns inside RV_ASSIGN and RV_TRY leave only this lambda, so control still reaches
  // unlock_db below.
  auto shown = [&]() -> AppResult<std::string> {
    RV_ASSIGN(const storage::StoredRxImage image, read_or_map(storage::read_rx_image(*db, in.id)));
    RV_ASSIGN(const std::optional<storage::RowId> bill,
              read_or_map(storage::find_sale_by_request(*db, image.request_id)));
    if (bill) {
      RV_TRY(read_or_map(
          storage::write_audited(*db, AuditNote{actor.user_id, "sales.rx_view", bill_entity(*bill)})));
    }
    return fmt::format("data:{};base64,{}", image.mime, storage::base64_encode(image.bytes));
  }();
  unlock_db(std::move(db));
  return shown;
}

AppResult<void> remove_rx_photo(AppState& app, const Actor&, const RxPhotoArgs& in) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto removed = [&]() -> AppResult<void> {
    RV_ASSIGN(const storage::StoredRxImage image, read_or_map(storage::read_rx_image(*db, in.id)));
    // The request id comes from the stored photo, not from the caller, so a client cannot name
    // another request to get past the bill check.
    RV_ASSIGN(const std::optional<storage::RowId> bill,
              read_or_map(storage::find_sale_by_request(*db, image.request_id)));
    if (bill) {
      return std::unexpected(
          validation_error("This bill is saved; its prescription photos stay with it"));
    }
    // The bill lookup and the delete share one hold of the lock, so no bill can be posted through
    // this lock between them.
    RV_TRY(read_or_map(unaudited_transaction(*db, [&](storage::Db& tx) {
      return storage::delete_rx_image(tx, in.id);
    })));
    return {};
  }();
  unlock_db(std::move(db));
  return removed;
}

}  // namespace rv::app
