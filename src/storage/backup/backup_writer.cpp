/*
 * Turns a live database into one checked backup file in three steps: the database is copied into a
 * temporary file, the copy becomes a payload file with its digest, and the payload is written
 * behind a manifest, renamed into place and read back. Temporary files pass from step to step by
 * moves that empty the source's path, so each has one owner to delete it. Format 2 exports into an
 * attached scratch database; format 1, also the fallback for an oversized export, makes an
 * encrypted copy. ImageReader does the first step on a connection of its own, in the order
 * prepare_image_reader, begin, take.
 */
#include "storage/backup/backup_writer.hpp"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include <fmt/core.h>

#include "storage/backup/database_pages.hpp"
#include "storage/backup/image_reader.hpp"
#include "storage/backup/payload_stream.hpp"
#include "storage/backup/restored_database.hpp"
#include "storage/backup/scratch_file.hpp"
#include "storage/connection.hpp"
#include "storage/digest.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

// Wipes the master key however the write ends.
struct KeyWipe {
  // A reference, so the wipe reaches the caller's own variable; declare the guard after the key,
  // so that it runs while the key still exists.
  Key32& key;
  ~KeyWipe() { wipe(key); }
};

// RVBAK2: the export goes into an attached scratch file (plain pages, encrypted at rest under
// the process's own key), so the image never has to fit in memory.
BackupOr<void> attach_scratch(Db& db, const fs::path& scratch) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(scratch, ec);
  if (ec) return std::unexpected(BackupError::io(ec.message()));
  auto attach = db.prepare_uncached("ATTACH DATABASE ?1 AS tqimg KEY ''");
  if (!attach) return std::unexpected(BackupError::from_storage(attach.error()));
  // Bound as a parameter, so a quote in the folder's path cannot break the statement.
  attach->bind(1, scratch_uri(absolute));
  if (auto attached = attach->run(); !attached) {
    remove_wal_files(scratch);
    return std::unexpected(BackupError::from_storage(attached.error()));
  }
  // Nothing to recover: a failed image is thrown away whole.
  if (auto set = db.exec("PRAGMA tqimg.journal_mode = OFF; PRAGMA tqimg.synchronous = OFF;"); !set) {
    (void)db.exec("DETACH DATABASE tqimg;");
    remove_wal_files(scratch);
    return std::unexpected(BackupError::from_storage(set.error()));
  }
  return {};
}

// The export into the attached scratch file, the reader's transaction (if any) ended and the
// scratch detached; on a failure the scratch file is removed.
BackupOr<void> export_and_detach(Db& db, const fs::path& scratch) {
  // Starts as success and keeps the first error: a failed detach is reported only when the export
  // worked.
  BackupOr<void> result;
  if (auto exported = db.exec("SELECT sqlcipher_export('tqimg');"); !exported) {
    result = std::unexpected(BackupError::from_storage(exported.error()));
  }
  // Autocommit reads 0 inside the transaction that begin opened. It must end first, as SQLite
  // refuses DETACH within a transaction.
  if (!sqlite3_get_autocommit(db.raw())) (void)db.exec(result ? "COMMIT" : "ROLLBACK");
  if (auto detached = db.exec("DETACH DATABASE tqimg;"); !detached && result) {
    result = std::unexpected(BackupError::from_storage(detached.error()));
  }
  if (!result) remove_wal_files(scratch);
  return result;
}

// The image on `db`: the export into `attached_scratch` when there is one (RVBAK2), else, or
// when the image came out larger than `largest_image`, the encrypted copy (RVBAK1).
BackupOr<BackupImage> image_on(Db& db, const fs::path& folder, const Key32& master_key,
                               const fs::path& attached_scratch, std::uint64_t largest_image) {
  if (!attached_scratch.empty()) {
    if (auto taken = export_and_detach(db, attached_scratch); !taken) return std::unexpected(taken.error());
    std::error_code ec;
    const std::uint64_t plain_len = fs::file_size(attached_scratch, ec);
    // The image owns the scratch file before the size is checked, so an error and an oversized
    // export both delete it on leaving this block, before the copy below is started.
    BackupImage image(2, attached_scratch, plain_len);
    if (ec) return std::unexpected(BackupError::io(ec.message()));
    // An image can come out larger than the file it was made from; readers refuse an image
    // past the limit, and such a database goes out as a copy.
    if (plain_len <= largest_image) return image;
  }
  const fs::path temp = make_run_temp_path(folder);
  if (auto copied = export_encrypted(db, temp, master_key); !copied) {
    remove_wal_files(temp);
    return std::unexpected(BackupError::from_storage(copied.error()));
  }
  return BackupImage(1, temp, 0);
}

}  // namespace

std::uint32_t backup_format_for(std::uint64_t database_bytes, std::uint64_t largest_image) {
  return database_bytes > largest_image ? 1 : 2;
}

// The exchange leaves the source without a path; if the path stayed there, both destructors would
// remove the same file.
BackupImage::BackupImage(BackupImage&& other) noexcept
    : plain_len_(std::exchange(other.plain_len_, 0)), file_(std::exchange(other.file_, {})),
      format_(other.format_) {}

BackupImage& BackupImage::operator=(BackupImage&& other) noexcept {
  if (this != &other) {
    // The replaced image's file goes first. Without the self check, assigning an image to itself
    // would delete its own file.
    release();
    plain_len_ = std::exchange(other.plain_len_, 0);
    file_ = std::exchange(other.file_, {});
    format_ = other.format_;
  }
  return *this;
}

BackupImage::~BackupImage() { release(); }

// The path is emptied as the file is removed, so a second call does nothing.
void BackupImage::release() {
  plain_len_ = 0;
  if (!file_.empty()) remove_wal_files(std::exchange(file_, {}));
}

BackupPayload::BackupPayload(BackupPayload&& other) noexcept
    : format(other.format), plain_len(other.plain_len), length(other.length),
      sha256_hex(std::move(other.sha256_hex)), file(std::exchange(other.file, {})) {}

BackupPayload& BackupPayload::operator=(BackupPayload&& other) noexcept {
  if (this != &other) {
    // The payload being replaced loses its path below, so its file has to be removed here.
    if (!file.empty()) remove_wal_files(file);
    format = other.format;
    plain_len = other.plain_len;
    length = other.length;
    sha256_hex = std::move(other.sha256_hex);
    file = std::exchange(other.file, {});
  }
  return *this;
}

BackupPayload::~BackupPayload() {
  if (!file.empty()) remove_wal_files(file);
}

BackupOr<BackupImage> take_backup_image(Db& db, const BackupKeys& keys, const fs::path& folder,
                                        std::uint64_t largest_image) {
  auto bytes = database_bytes(db);
  if (!bytes) return std::unexpected(BackupError::from_storage(bytes.error()));

  if (auto made = create_folders(folder, 0700)) return std::unexpected(BackupError::io(made.message()));

  auto decoded = decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(decoded.error());
  Key32 master_key = *decoded;
  // Clears the copy inside the result at once; the remaining one is cleared by the guard on every
  // return.
  wipe(*decoded);
  KeyWipe wipe_key{master_key};

  if (auto checkpoint = checkpoint_wal(db); !checkpoint) {
    return std::unexpected(BackupError::from_storage(checkpoint.error()));
  }
  // Stays empty for format 1, which tells image_on to go straight to the encrypted copy.
  fs::path scratch;
  if (backup_format_for(*bytes, largest_image) == 2) {
    scratch = make_run_temp_path(folder);
    if (auto attached = attach_scratch(db, scratch); !attached) return std::unexpected(attached.error());
  }
  return image_on(db, folder, master_key, scratch, largest_image);
}

// The image comes in by value, so whatever file it still owns is removed once the call ends, on
// success and on failure.
BackupOr<BackupPayload> seal_backup_image(BackupImage image, const BackupKeys& keys) {
  BackupPayload payload;
  payload.format = image.format();
  if (image.format() == 1) {
    auto digest = digest_file(image.file_);
    if (!digest) return std::unexpected(digest.error());
    payload.length = digest->length;
    payload.sha256_hex = std::move(digest->sha256_hex);
    // The copy is already encrypted and becomes the payload as it is; emptying the image's path
    // keeps its destructor from removing it.
    payload.file = std::exchange(image.file_, {});
    return payload;
  }
  auto decoded = decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(decoded.error());
  Key32 master_key = *decoded;
  wipe(*decoded);
  KeyWipe wipe_key{master_key};

  const fs::path sealed = make_run_temp_path(folder_of(image.file_));
  Key32 payload_key = derive_payload_key(master_key);
  auto digest = seal_image_file(image.file_, payload_key, sealed);
  // Wiped before the digest is looked at, so a failed seal clears it as well.
  wipe(payload_key);
  payload.file = sealed;  // removed with the payload, also after a failure
  if (!digest) return std::unexpected(digest.error());
  payload.plain_len = image.plain_len_;
  payload.length = digest->length;
  payload.sha256_hex = std::move(digest->sha256_hex);
  return payload;
}

BackupOr<BackupResult> store_backup_payload(const BackupPayload& payload, const BackupKeys& keys,
                                            const fs::path& folder, const ManifestFacts& facts) {
  // Only the verification at the end uses the key, but a bad one is refused here, before a file is
  // written.
  auto decoded = decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(decoded.error());
  Key32 master_key = *decoded;
  wipe(*decoded);
  KeyWipe wipe_key{master_key};

  // Checksum and lengths describe the payload file; the key goes in only in its two wrapped forms,
  // not as bmk.
  Manifest manifest;
  manifest.format = payload.format;
  manifest.created_at = facts.created_at;
  manifest.app_version = facts.app_version;
  manifest.schema_version = facts.schema_version;
  manifest.shop_name = facts.shop_name;
  manifest.payload_sha256 = payload.sha256_hex;
  manifest.payload_len = payload.length;
  manifest.plain_len = payload.plain_len;
  manifest.kdf = keys.kdf;
  manifest.salt_pw = keys.salt_pw;
  manifest.wrapped_pw = keys.wrapped_pw;
  manifest.salt_rk = keys.salt_rk;
  manifest.wrapped_rk = keys.wrapped_rk;

  // The name stops at seconds: created_at 1736944200000 and 1736944200999 give one path, and the
  // later file replaces the earlier.
  const fs::path final_path = folder / make_backup_file_name(facts.created_at);
  const std::string_view magic = payload.format == 1 ? kBackupMagic1 : kBackupMagic2;
  const auto append_payload = [&](OutFile& out) { return append_file(out, payload.file); };
  auto written = write_backup_lines(make_part_path(final_path), manifest, magic, append_payload, final_path);
  // Once in the file (or failed) the payload's own copy only takes room; it goes now.
  remove_wal_files(payload.file);
  if (!written) return std::unexpected(written.error());
  if (auto verified = verify_backup_file(final_path, master_key); !verified) {
    std::error_code ignored;
    // The removal's own error is dropped so that the caller gets the reason the check failed.
    fs::remove(final_path, ignored);
    return std::unexpected(verified.error());
  }
  std::error_code ec;
  const auto size = fs::file_size(final_path, ec);
  if (ec) return std::unexpected(BackupError::io(ec.message()));
  return BackupResult{final_path.string(), size, true};
}

BackupOr<void> write_backup_lines(const fs::path& part_path, const Manifest& manifest, std::string_view magic,
                                  const std::function<std::error_code(OutFile&)>& write_payload,
                                  const fs::path& final_path) {
  auto fail = [&](BackupError error) -> BackupOr<void> {
    std::error_code ignored;
    fs::remove(part_path, ignored);
    return std::unexpected(std::move(error));
  };
  OutFile file;
  if (auto failed = OutFile::open(part_path, 0600, file)) return fail(BackupError::io(failed.message()));
  auto json = write_manifest_json(manifest);
  if (!json) return fail(json.error());
  const std::string header = fmt::format("{}\n{}\n", magic, *json);
  // The first error stays in failed and skips the steps after it. The data is synced before the
  // rename, so a crash cannot leave the final name on content that did not reach the disk.
  std::error_code failed = file.write(as_bytes(header));
  if (!failed) failed = write_payload(file);
  if (!failed) failed = file.sync();
  if (!failed) failed = file.close();
  if (!failed) fs::rename(part_path, final_path, failed);
  if (failed) return fail(BackupError::io(failed.message()));
  // The rename is a change to the folder, which needs a sync of its own to survive a power cut.
  // The part file is gone by now, so the final name is removed instead.
  if (auto unsynced = sync_folder(folder_of(final_path))) {
    std::error_code ignored;
    fs::remove(final_path, ignored);
    return std::unexpected(BackupError::io(unsynced.message()));
  }
  return {};
}

BackupOr<void> verify_backup_file(const fs::path& path, const Key32& master_key, const fs::path& scratch_folder) {
  return verify_backup_stream(path, master_key, scratch_folder.empty() ? folder_of(path) : scratch_folder);
}

ImageReader::ImageReader(ImageReader&&) noexcept = default;
ImageReader& ImageReader::operator=(ImageReader&&) noexcept = default;

// Cleans up when take was not reached; take empties scratch_, which skips the detach here. The
// rollback comes first because DETACH fails inside a transaction.
ImageReader::~ImageReader() {
  wipe(master_key_);
  if (!scratch_.empty() && reader_.is_open()) {
    if (!sqlite3_get_autocommit(reader_.raw())) (void)reader_.exec("ROLLBACK");
    (void)reader_.exec("DETACH DATABASE tqimg;");
    remove_wal_files(scratch_);
  }
}

BackupOr<ImageReader> prepare_image_reader(Db reader, const BackupKeys& keys, const fs::path& folder,
                                           std::uint64_t largest_image) {
  ImageReader prepared;
  prepared.reader_ = std::move(reader);
  prepared.folder_ = folder;
  prepared.largest_image_ = largest_image;
  Db& db = prepared.reader_;
  auto bytes = database_bytes(db);
  if (!bytes) return std::unexpected(BackupError::from_storage(bytes.error()));
  if (auto made = create_folders(folder, 0700)) return std::unexpected(BackupError::io(made.message()));
  auto decoded = decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(decoded.error());
  prepared.master_key_ = *decoded;
  wipe(*decoded);
  // One pass over every page: a large cache would only hold memory.
  if (auto small = db.exec("PRAGMA cache_size = -2048"); !small) {
    return std::unexpected(BackupError::from_storage(small.error()));
  }
  // On this connection and before any hold: it moves the log into the file as far as readers
  // allow, and neither waits nor keeps a writer waiting.
  if (auto checkpoint = checkpoint_wal(db); !checkpoint) {
    return std::unexpected(BackupError::from_storage(checkpoint.error()));
  }
  if (backup_format_for(*bytes, largest_image) == 2) {
    const fs::path scratch = make_run_temp_path(folder);
    if (auto attached = attach_scratch(db, scratch); !attached) return std::unexpected(attached.error());
    // Set only after a successful attach, since the destructor detaches whatever this names and
    // attach_scratch clears up its own failures.
    prepared.scratch_ = scratch;
  }
  return prepared;
}

// Holds the snapshot that take exports; format 1 has no scratch file and starts no transaction.
BackupOr<void> ImageReader::begin() {
  if (scratch_.empty()) return {};
  if (auto begun = reader_.exec("BEGIN DEFERRED"); !begun) return std::unexpected(BackupError::from_storage(begun.error()));
  // BEGIN DEFERRED alone fixes no snapshot; the first read does, so later commits by other
  // connections stay out of the image.
  auto first = reader_.query_int("SELECT count(*) FROM main.sqlite_master");
  if (!first) return std::unexpected(BackupError::from_storage(first.error()));
  return {};
}

BackupOr<BackupImage> ImageReader::take() {
  // Emptied first: from here image_on detaches the scratch and hands on or removes its file, and
  // the destructor must not do so again.
  const fs::path scratch = std::exchange(scratch_, {});
  auto image = image_on(reader_, folder_, master_key_, scratch, largest_image_);
  wipe(master_key_);
  // The log grew behind the image's snapshot for as long as the export took; moved into the
  // file here, under no hold, the next bill's commit does not find all of it to move.
  (void)checkpoint_wal(reader_);
  // A reader serves one image: take closes its connection, also when the export failed.
  reader_.close();
  return image;
}

}  // namespace rv::storage
