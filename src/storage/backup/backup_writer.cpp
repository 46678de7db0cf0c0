#include "storage/backup/backup_writer.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <system_error>
#include <utility>

#include <fmt/core.h>

#include "storage/backup/restored_database.hpp"
#include "storage/connection.hpp"
#include "storage/digest.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDeflateChunk = 32 * 1024;

std::atomic<std::uint64_t> image_counter{0};

// Wipes the master key however the write ends.
struct KeyWipe {
  Key32& key;
  ~KeyWipe() { wipe(key); }
};

BackupError image_failure(std::string text) {
  return BackupError::from_storage(StorageError::backup_image(std::move(text)));
}

BackupOr<std::vector<std::uint8_t>> deflate_image(std::span<const std::uint8_t> image) {
  z_stream zs{};
  if (deflateInit2(&zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::unexpected(image_failure("cannot start compressing"));
  }
  std::vector<std::uint8_t> out(std::max<std::size_t>(image.size() / 3, 4096));
  std::size_t fed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0 && fed < image.size()) {
      const std::size_t take = std::min(kDeflateChunk, image.size() - fed);
      zs.next_in = const_cast<Bytef*>(image.data() + fed);
      zs.avail_in = static_cast<uInt>(take);
      fed += take;
    }
    if (zs.total_out == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min<std::size_t>(out.size() - zs.total_out, 1u << 30);
    zs.next_out = out.data() + zs.total_out;
    zs.avail_out = static_cast<uInt>(room);
    rc = deflate(&zs, fed == image.size() && zs.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&zs);
      return std::unexpected(image_failure("compression failed"));
    }
  }
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

bool is_full(const BackupError& error) {
  return error.kind == BackupErrorKind::Storage && error.storage.kind == StorageErrorKind::Sqlite &&
         (error.storage.sqlite_code & 0xff) == SQLITE_FULL;
}

// RVBAK2: the export into an attached in-memory database, copied out so that the
// compression can run after the lock is released.
BackupOr<void> take_plain_image(Db& db, unsigned char*& bytes, std::uint64_t& size) {
  const std::string name =
      fmt::format("tqimg{}x{}", static_cast<long>(::getpid()), image_counter.fetch_add(1));
  {
    auto attach = db.prepare_uncached("ATTACH DATABASE ?1 AS tqimg KEY ''");
    if (!attach) return std::unexpected(BackupError::from_storage(attach.error()));
    attach->bind(1, fmt::format("file:{}?vfs=memdb", name));
    if (auto attached = attach->run(); !attached) {
      return std::unexpected(BackupError::from_storage(attached.error()));
    }
  }
  BackupOr<void> result;
  if (auto exported = db.exec("SELECT sqlcipher_export('tqimg');"); !exported) {
    result = std::unexpected(BackupError::from_storage(exported.error()));
  } else {
    sqlite3_int64 serialized = 0;
    bytes = sqlite3_serialize(db.raw(), "tqimg", &serialized, 0);
    if (bytes == nullptr) {
      result = std::unexpected(BackupError::from_storage(
          SqliteError{SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM), std::nullopt}));
    } else {
      size = static_cast<std::uint64_t>(serialized);
    }
  }
  (void)db.exec("DETACH DATABASE tqimg;");
  return result;
}

BackupOr<std::vector<std::uint8_t>> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code size_ec;
  const auto size = fs::file_size(path, size_ec);
  std::vector<std::uint8_t> bytes;
  if (!size_ec && in) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  if (size_ec || !in) {
    return std::unexpected(
        BackupError::io((size_ec ? size_ec : std::make_error_code(std::errc::io_error)).message()));
  }
  return bytes;
}

}  // namespace

std::uint32_t backup_format_for(std::uint64_t database_bytes, std::uint64_t largest_image) {
  return database_bytes > largest_image ? 1 : 2;
}

BackupImage::BackupImage(BackupImage&& other) noexcept
    : plain_(std::exchange(other.plain_, nullptr)),
      plain_len_(std::exchange(other.plain_len_, 0)),
      copy_(std::exchange(other.copy_, {})) {}

BackupImage& BackupImage::operator=(BackupImage&& other) noexcept {
  if (this != &other) {
    release();
    plain_ = std::exchange(other.plain_, nullptr);
    plain_len_ = std::exchange(other.plain_len_, 0);
    copy_ = std::exchange(other.copy_, {});
  }
  return *this;
}

BackupImage::~BackupImage() { release(); }

void BackupImage::release() {
  sqlite3_free(std::exchange(plain_, nullptr));
  plain_len_ = 0;
  if (!copy_.empty()) remove_wal_files(std::exchange(copy_, {}));
}

BackupOr<BackupImage> take_backup_image(Db& db, const BackupKeys& keys, const fs::path& folder,
                                        std::uint64_t largest_image) {
  auto page_count = db.query_int("PRAGMA page_count");
  if (!page_count) return std::unexpected(BackupError::from_storage(page_count.error()));
  auto page_size = db.query_int("PRAGMA page_size");
  if (!page_size) return std::unexpected(BackupError::from_storage(page_size.error()));

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(BackupError::io(ec.message()));

  auto decoded = decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(decoded.error());
  Key32 master_key = *decoded;
  wipe(*decoded);
  KeyWipe wipe_key{master_key};

  if (auto checkpoint = db.exec("PRAGMA wal_checkpoint(TRUNCATE);"); !checkpoint) {
    return std::unexpected(BackupError::from_storage(checkpoint.error()));
  }
  BackupImage image;
  const auto bytes = static_cast<std::uint64_t>(*page_count) * static_cast<std::uint64_t>(*page_size);
  if (backup_format_for(bytes, largest_image) == 2) {
    auto taken = take_plain_image(db, image.plain_, image.plain_len_);
    if (taken) return image;
    // An image can come out larger than the file it was made from; the in-memory database
    // refuses to grow past the readers' limit, and such a database goes out as a copy.
    if (!is_full(taken.error())) return std::unexpected(taken.error());
  }
  const fs::path temp = make_temp_backup_path(folder);
  if (auto copied = export_encrypted(db, temp, master_key); !copied) {
    remove_wal_files(temp);
    return std::unexpected(BackupError::from_storage(copied.error()));
  }
  image.copy_ = temp;
  return image;
}

BackupOr<BackupPayload> seal_backup_image(BackupImage image, const BackupKeys& keys) {
  if (image.format() == 1) {
    auto bytes = read_whole_file(image.copy_);
    if (!bytes) return std::unexpected(bytes.error());
    return BackupPayload{1, 0, std::move(*bytes)};
  }
  auto decoded = decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(decoded.error());
  Key32 master_key = *decoded;
  wipe(*decoded);
  KeyWipe wipe_key{master_key};

  auto compressed = deflate_image(std::span<const std::uint8_t>(image.plain_, image.plain_len_));
  const std::uint64_t plain_len = image.plain_len_;
  image.release();  // the image is not needed once compressed
  if (!compressed) return std::unexpected(compressed.error());
  Key32 payload_key = derive_payload_key(master_key);
  auto sealed = seal_aes_gcm(payload_key, *compressed, as_bytes(kPayloadAad));
  wipe(payload_key);
  if (!sealed) return std::unexpected(image_failure(describe_crypto_error(sealed.error())));
  return BackupPayload{2, plain_len, std::move(*sealed)};
}

BackupOr<BackupResult> store_backup_payload(const BackupPayload& payload, const BackupKeys& keys,
                                            const fs::path& folder, const ManifestFacts& facts) {
  auto decoded = decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(decoded.error());
  Key32 master_key = *decoded;
  wipe(*decoded);
  KeyWipe wipe_key{master_key};

  Manifest manifest;
  manifest.format = payload.format;
  manifest.created_at = facts.created_at;
  manifest.app_version = facts.app_version;
  manifest.schema_version = facts.schema_version;
  manifest.shop_name = facts.shop_name;
  manifest.payload_sha256 = hex_encode(sha256({payload.bytes}));
  manifest.payload_len = payload.bytes.size();
  manifest.plain_len = payload.plain_len;
  manifest.kdf = keys.kdf;
  manifest.salt_pw = keys.salt_pw;
  manifest.wrapped_pw = keys.wrapped_pw;
  manifest.salt_rk = keys.salt_rk;
  manifest.wrapped_rk = keys.wrapped_rk;

  const fs::path final_path = folder / make_backup_file_name(facts.created_at);
  const std::string_view magic = payload.format == 1 ? kBackupMagic1 : kBackupMagic2;
  if (auto written = write_manifest_lines(part_path_for(final_path), manifest, magic, payload.bytes,
                                          final_path);
      !written) {
    return std::unexpected(written.error());
  }
  if (auto verified = verify_backup_file(final_path, master_key); !verified) {
    std::error_code ignored;
    fs::remove(final_path, ignored);
    return std::unexpected(verified.error());
  }
  std::error_code ec;
  const auto size = fs::file_size(final_path, ec);
  if (ec) return std::unexpected(BackupError::io(ec.message()));
  return BackupResult{final_path.string(), size, true};
}

BackupOr<BackupResult> write_backup_file(Db& db, const BackupKeys& keys, const fs::path& folder,
                                         const ManifestFacts& facts, std::uint64_t largest_image) {
  auto image = take_backup_image(db, keys, folder, largest_image);
  if (!image) return std::unexpected(image.error());
  auto payload = seal_backup_image(std::move(*image), keys);
  if (!payload) return std::unexpected(payload.error());
  return store_backup_payload(*payload, keys, folder, facts);
}

BackupOr<void> write_manifest_lines(const fs::path& part_path, const Manifest& manifest,
                                    std::string_view magic, std::span<const std::uint8_t> payload,
                                    const fs::path& final_path) {
  auto fail = [&](BackupError error) -> BackupOr<void> {
    std::error_code ignored;
    fs::remove(part_path, ignored);
    return std::unexpected(std::move(error));
  };
  OutFile file;
  if (auto failed = OutFile::open(part_path, 0666, file)) return fail(BackupError::io(failed.message()));
  auto json = write_manifest_json(manifest);
  if (!json) return fail(json.error());
  const std::string header = fmt::format("{}\n{}\n", magic, *json);
  std::error_code failed = file.write(as_bytes(header));
  if (!failed) failed = file.write(payload);
  if (!failed) failed = file.sync();
  if (!failed) failed = file.close();
  if (!failed) fs::rename(part_path, final_path, failed);
  if (failed) return fail(BackupError::io(failed.message()));
  if (auto unsynced = sync_folder(folder_of(final_path))) {
    std::error_code ignored;
    fs::remove(final_path, ignored);
    return std::unexpected(BackupError::io(unsynced.message()));
  }
  return {};
}

BackupOr<void> verify_backup_file(const fs::path& path, const Key32& master_key) {
  auto contents = read_backup_header(path);
  if (!contents) return std::unexpected(contents.error());
  auto restored = restore_backup_payload(contents->manifest.plain_len, contents->manifest.format,
                                         contents->payload, master_key, folder_of(path));
  if (!restored) return std::unexpected(restored.error());
  auto checked = check_restored_database(*restored);
  discard_restored_database(*restored);
  return checked;
}

}  // namespace rv::storage
