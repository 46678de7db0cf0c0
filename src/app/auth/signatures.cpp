/*
 * Sets, clears and returns the signature image of an account. Raw bytes, base64 text and a file
 * path are three ways into store_signature, which checks the image and writes it together with its
 * audit entry. An absent optional travels the whole way as the request to clear. The access guard
 * runs before a file is opened, but after base64 text is decoded. Reading back takes the same
 * guard and holds the database lock just for the query.
 */
#include "app/auth/signatures.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/encoding.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

using storage::read_user_signature;
using storage::user_entity;

constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";

AppError unreadable_file(std::string_view why) {
  return validation_error(fmt::format("Could not read file: {}", why));
}

// Closes the descriptor on whichever return read_bounded_regular_file takes; -1, a failed open, is
// left alone. Don't copy one: both copies would close the same descriptor.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// The size test stands first so that the four index reads stay inside a short span.
bool is_signature_image(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes.size() <= kMaxSignatureBytes && bytes[0] == 0x89 &&
         bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

AppResult<Actor> require_signature_access(AppState& app, std::string_view token,
                                          const storage::RowId& user_id) {
  RV_ASSIGN(Actor actor, require_settled_session(app, token));
  if (actor.user_id != user_id && !actor_is_admin(actor)) {
    return std::unexpected(permission_error());
  }
  return actor;
}

namespace {

AppResult<void> store_signature(AppState& app, const Actor& actor, const storage::RowId& user_id,
                                std::optional<std::vector<std::uint8_t>> bytes) {
  // Only present bytes are checked. An absent optional passes on to clear the image, while a
  // present but empty vector falls below the four-byte minimum and is refused.
  if (bytes && !is_signature_image(*bytes)) {
    return std::unexpected(validation_error("Signature must be a PNG under 300 KB"));
  }
  return write_in_transaction(
      app, {actor.user_id, "users.signature", user_entity(user_id)},
      [&](storage::Db& db) {
        // bytes is captured by reference and moved from, so the lambda can hand over the image
        // just once.
        return storage::set_user_signature_png(db, actor.identity, user_id, std::move(bytes));
      });
}

}  // namespace

AppResult<void> set_user_signature(AppState& app, std::string_view token,
                                   const storage::RowId& user_id,
                                   std::optional<std::vector<std::uint8_t>> bytes) {
  RV_ASSIGN(Actor actor, require_signature_access(app, token, user_id));
  return store_signature(app, actor, user_id, std::move(bytes));
}

AppResult<void> set_signature_from_base64(AppState& app, std::string_view token,
                                          const storage::RowId& user_id,
                                          const std::optional<std::string>& png_b64) {
  std::optional<std::vector<std::uint8_t>> bytes;
  if (png_b64) {
    std::string_view text = *png_b64;
    while (text.starts_with(kDataUrlPrefix)) text.remove_prefix(kDataUrlPrefix.size());
    bytes = storage::base64_decode(text);
    // A failed decode must stop here: passed on, the empty optional would read as a request to
    // clear and erase the stored image.
    if (!bytes) return std::unexpected(validation_error("Signature image is damaged"));
  }
  return set_user_signature(app, token, user_id, std::move(bytes));
}

AppResult<std::vector<std::uint8_t>> read_bounded_regular_file(const std::filesystem::path& path,
                                                               std::size_t limit) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, O_NOCTTY keeps a terminal
  // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started
  // by exec.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return std::unexpected(unreadable_file(std::strerror(errno)));
  struct stat info {};
  // Asks the open descriptor, not the path again, so the file tested is the file read even if the
  // path is replaced in between.
  if (::fstat(file.fd, &info) != 0) return std::unexpected(unreadable_file(std::strerror(errno)));
  if (S_ISDIR(info.st_mode)) return std::unexpected(unreadable_file(std::strerror(EISDIR)));
  if (!S_ISREG(info.st_mode)) return std::unexpected(unreadable_file("not a regular file"));
  std::vector<std::uint8_t> bytes(limit);
  std::size_t got = 0;
  // One read may return less than asked for, so it is repeated until the limit or the end of the
  // file. With a limit of 307201 and a 1000-byte file, got reaches 1000, the next read gives 0,
  // and the buffer is cut to 1000.
  while (got < limit) {
    const ssize_t n = ::read(file.fd, bytes.data() + got, limit - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(unreadable_file(std::strerror(errno)));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

AppResult<void> set_signature_from_file(AppState& app, std::string_view token,
                                        const storage::RowId& user_id,
                                        const std::optional<std::string>& path) {
  // The guard first: a page may name any path, and only a signed-in caller with the right
  // to this account gets the file opened at all.
  RV_ASSIGN(Actor actor, require_signature_access(app, token, user_id));
  std::optional<std::vector<std::uint8_t>> bytes;
  if (path) {
    // The extra byte is what shows a file to be too big: 307201 bytes fail is_signature_image,
    // whereas stopping at 307200 would store a cut-off image as if it were whole.
    RV_ASSIGN(bytes, read_bounded_regular_file(*path, kMaxSignatureBytes + 1));
  }
  // The guard has already run, so this goes straight to store_signature instead of through
  // set_user_signature, which would check the session a second time.
  return store_signature(app, actor, user_id, std::move(bytes));
}

AppResult<std::optional<std::string>> signature_png_base64(AppState& app, std::string_view token,
                                                           const storage::RowId& user_id) {
  RV_TRY(require_signature_access(app, token, user_id));
  RV_ASSIGN(DbGuard db, lock_db(app));
  RV_ASSIGN(const auto image, read_or_map(read_user_signature(*db, user_id)));
  unlock_db(std::move(db));
  if (!image) return std::optional<std::string>{};
  return std::optional<std::string>{storage::base64_encode(*image)};
}

}  // namespace rv::app
