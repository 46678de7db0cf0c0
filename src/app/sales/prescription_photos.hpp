#pragma once
// Prescription photos at the counter: add one to a bill request, list a request's photos,
// show one, remove one. A photo belongs to the request id the counter made when the bill was
// started, so it can be added while the bill is open, held or already saved; once a bill is
// saved under the request its photos stay with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/sales/prescription_photos.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxPhotoText = 2'000'008;   // base64 characters
inline constexpr std::size_t kMaxPhotoBytes = 1'500'000;  // decoded
inline constexpr std::size_t kMaxPhotosPerBill = 4;

struct RxAddArgs {
  storage::RowId request_id;
  std::string image_b64;
};
struct RxListArgs {
  storage::RowId request_id;
};
struct RxPhotoArgs {
  storage::RowId id;
};

// A photo as sent, checked and decoded.
struct PhotoFile {
  std::string mime;  // "image/jpeg" or "image/png"
  std::vector<std::uint8_t> bytes;
};

// Refuses, in this order (Validation): a text over kMaxPhotoText ("This photo is too large",
// before any decoding); a text that, trimmed of white space at both ends, is not padded
// standard base64 in canonical form ("This is not a photo": no data-URL prefix, no white
// space inside, no stray bits in the last character); a file that starts neither FF D8 FF
// (JPEG) nor 89 50 4E 47 0D 0A 1A 0A (PNG) ("Use a JPEG or PNG photo"); a file over
// kMaxPhotoBytes ("This photo is too large").
AppResult<PhotoFile> check_photo_text(std::string_view image_b64);

// The body of rx_add (sales_write). check_photo_text before the lock; then under one hold of
// it: the request's fourth photo is the last ("A bill keeps at most 4 prescription photos"),
// the row is inserted, with the audit entry "sales.rx_add" {size} on the bill only when a bill
// was already saved under the request, and the new photo is answered as listed ("Photo not
// saved" when it is not there).
AppResult<storage::RxImage> attach_rx_photo(AppState& app, const Actor& actor, const RxAddArgs& in);

// The body of rx_list (the sales view): the request's photos, oldest first.
AppResult<std::vector<storage::RxImage>> list_rx_photos(AppState& app, const Actor& actor,
                                                        const RxListArgs& in);

// The body of rx_image (the sales view): the photo as "data:{mime};base64,{bytes}". Viewing a
// saved bill's photo appends "sales.rx_view" {} on the bill first; a failed entry answers the
// error, not the photo. NotFound "prescription photo not found".
AppResult<std::string> show_rx_photo(AppState& app, const Actor& actor, const RxPhotoArgs& in);

// The body of rx_remove (sales_write): deletes a photo of a request that no bill was saved
// under, whoever added it; a saved bill's photo is refused ("This bill is saved; its
// prescription photos stay with it"). No audit entry. NotFound "prescription photo not found".
AppResult<void> remove_rx_photo(AppState& app, const Actor& actor, const RxPhotoArgs& in);

}  // namespace rv::app
