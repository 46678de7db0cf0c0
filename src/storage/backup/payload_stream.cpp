/*
 * Seals a database image into an encrypted payload and checks that a finished backup can be read
 * back. Sealing takes each chunk through scratch_crypt, raw deflate and AES-GCM, then into the
 * output file and its SHA-256. Checking hashes the payload first, then, by the manifest's format,
 * either decrypts and inflates it into a scratch image or copies it out as an encrypted database,
 * and has check_restored_database judge the opened result. Reads take absolute offsets, so steps
 * that share an InFile do not disturb each other.
 */
#include "storage/backup/payload_stream.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/backup/restored_database.hpp"
#include "storage/backup/scratch_file.hpp"
#include "storage/digest.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

BackupError io_error(const std::error_code& error) { return BackupError::io(error.message()); }

BackupError image_failure(std::string text) {
  return BackupError::from_storage(StorageError::backup_image(std::move(text)));
}

BackupError damaged_image(std::string text) {
  return BackupError::damaged(describe_storage_error(SqliteError{SQLITE_CORRUPT, std::move(text), std::nullopt}));
}

class InFile {
 public:
  explicit InFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  ~InFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // Up to out.size() bytes at `offset`; fewer only at the end of the file.
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t got = 0;
    // pread may return less than asked, so the loop goes on until the buffer is full or a read
    // gives 0. Asking for 8 bytes at offset 6 of a 10-byte file returns 4.
    while (got < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(last_error());
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

 private:
  int fd_;
};

// Plain bytes of the database never stay behind in freed memory.
struct WipedBuffer {
  // Must keep this size: growing the vector would free the old block unwiped. As the wipe sits in
  // the destructor, early returns are covered too.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kStreamChunk);
  ~WipedBuffer() { wipe(bytes); }
};

// zlib's state points back at its z_stream, so this must not be copied or moved once started.
// `started` is set only after a successful init.
struct Deflater {
  z_stream zs{};
  bool started = false;
  ~Deflater() {
    if (started) deflateEnd(&zs);
  }
};

struct Inflater {
  z_stream zs{};
  bool started = false;
  ~Inflater() {
    if (started) inflateEnd(&zs);
  }
};

// The sealed bytes go to the file and into the digest.
struct SealedOut {
  OutFile file;
  Sha256Stream digest;
  std::uint64_t length = 0;
  // Digest and length run from nonce to tag, the same span verify_backup_stream hashes. They
  // advance before the write, so after a failed one they are ahead of the file.
  std::error_code write(std::span<const std::uint8_t> bytes) {
    digest.update(bytes);
    length += bytes.size();
    return file.write(bytes);
  }
};

BackupOr<void> verify_image(const InFile& in, const BackupHeader& header, const Key32& master_key,
                            const fs::path& folder) {
  const Manifest& m = header.manifest;
  if (!plausible_image_size(m.plain_len, m.payload_len)) {
    return std::unexpected(BackupError::damaged("implausible image size"));
  }
  // Below 28 bytes nonce and tag would overlap: with 20, tag_at would land 4 bytes into the nonce.
  if (m.payload_len < kGcmNonceSize + kGcmTagSize) return std::unexpected(BackupError::damaged("payload does not decrypt"));
  GcmNonce nonce{};
  GcmTag tag{};
  const std::uint64_t tag_at = header.payload_offset + m.payload_len - kGcmTagSize;
  auto got_nonce = in.read_at(header.payload_offset, nonce);
  auto got_tag = in.read_at(tag_at, tag);
  if (!got_nonce) return std::unexpected(io_error(got_nonce.error()));
  if (!got_tag) return std::unexpected(io_error(got_tag.error()));
  Key32 payload_key = derive_payload_key(master_key);
  auto gcm = GcmStream::open(payload_key, nonce, as_bytes(kPayloadAad));
  wipe(payload_key);
  if (!gcm) return std::unexpected(BackupError::damaged("payload does not decrypt"));

  const fs::path scratch = make_temp_backup_path(folder);
  // Declared before the OutFile and the database, so it is destroyed after both and removes the
  // scratch file on each return below.
  struct Remove {
    const fs::path& path;
    ~Remove() { remove_wal_files(path); }
  } remove{scratch};
  OutFile image;
  if (auto failed = OutFile::create_new(scratch, 0600, image)) return std::unexpected(io_error(failed));

  Inflater inflater;
  // Negative window bits mean raw deflate, as seal_image_file writes it: no zlib header or
  // checksum, which leaves the GCM tag to catch corruption.
  if (inflateInit2(&inflater.zs, -MAX_WBITS) != Z_OK) return std::unexpected(damaged_image("cannot start inflating"));
  inflater.started = true;
  WipedBuffer sealed, plain;
  std::uint64_t at = header.payload_offset + kGcmNonceSize;
  std::uint64_t filled = 0;
  bool full = false;
  // Kept rather than returned, so the remaining sealed bytes still reach gcm->update and a bad tag
  // is reported ahead of an inflate error it may have caused.
  std::optional<std::string> inflate_error;
  while (at < tag_at) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kStreamChunk, tag_at - at));
    auto got = in.read_at(at, std::span(sealed.bytes.data(), want));
    if (!got) return std::unexpected(io_error(got.error()));
    if (*got != want) return std::unexpected(BackupError::damaged("checksum mismatch"));
    at += want;
    if (!gcm->update(std::span(sealed.bytes.data(), want), sealed.bytes.data())) {
      return std::unexpected(BackupError::damaged("payload does not decrypt"));
    }
    // The whole body passes through the tag check; inflating stops once the image is full.
    inflater.zs.next_in = sealed.bytes.data();
    inflater.zs.avail_in = static_cast<uInt>(want);
    while (!full && !inflate_error && inflater.zs.avail_in > 0) {
      // Capped by what plain_len still allows, so the image cannot outgrow the manifest: with
      // 99,000 of 100,000 bytes filled, one call yields at most 1,000.
      const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(kStreamChunk, m.plain_len - filled));
      inflater.zs.next_out = plain.bytes.data();
      inflater.zs.avail_out = static_cast<uInt>(room);
      const int rc = inflate(&inflater.zs, Z_NO_FLUSH);
      const std::size_t made = room - inflater.zs.avail_out;
      // Takes the file offset of the piece's first byte, so it must run before `filled` moves on.
      scratch_crypt(filled, std::span(plain.bytes.data(), made));
      if (auto failed = image.write(std::span(plain.bytes.data(), made))) return std::unexpected(io_error(failed));
      filled += made;
      // Tested before rc because a complete stream may report Z_STREAM_END along with its last
      // byte; the same code with only 900 of 1,000 bytes made is an error.
      if (filled == m.plain_len) {
        full = true;
      } else if (rc == Z_STREAM_END) {
        inflate_error = "failed to fill whole buffer";
      } else if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
        inflate_error = "corrupt deflate stream";
      } else if (rc == Z_MEM_ERROR) {
        inflate_error = "out of memory";
      } else if (rc == Z_BUF_ERROR && made == 0) {
        // Nothing could move, and repeating the same call would loop forever.
        break;
      }
    }
  }
  if (!gcm->finish_open(tag)) return std::unexpected(BackupError::damaged("payload does not decrypt"));
  if (inflate_error) return std::unexpected(damaged_image(*inflate_error));
  if (!full) return std::unexpected(damaged_image("incomplete deflate stream"));
  if (auto failed = image.close()) return std::unexpected(io_error(failed));

  auto db = Db::open(scratch_uri(scratch, "&mode=ro"));
  if (!db) return std::unexpected(BackupError::damaged(describe_storage_error(db.error())));
  RestoredDatabase restored{std::nullopt, std::move(*db)};
  auto checked = check_restored_database(restored);
  // Closed by hand before the Remove guard runs; `restored` was given no path because that guard
  // deletes the file.
  restored.db.close();
  return checked;
}

// Here the payload is itself a database that opens with the master key, so it is copied out
// unchanged, with no payload key and no inflating.
BackupOr<void> verify_copy(const fs::path& path, const BackupHeader& header, const Key32& master_key,
                           const fs::path& folder) {
  const fs::path temp = make_temp_backup_path(folder);
  {
    OutFile file;
    // Each step runs only if those before it succeeded, so one branch cleans up for all three. The
    // enclosing block also ends the OutFile before SQLite opens the path.
    std::error_code failed = OutFile::create_new(temp, 0600, file);
    if (!failed) failed = append_file(file, path, header.payload_offset);
    if (!failed) failed = file.close();
    if (failed) {
      remove_wal_files(temp);
      return std::unexpected(io_error(failed));
    }
  }
  auto db = open_database(temp, master_key);
  if (!db) {
    remove_wal_files(temp);
    return std::unexpected(BackupError::from_storage(db.error()));
  }
  RestoredDatabase restored{temp, std::move(*db)};
  auto checked = check_restored_database(restored);
  discard_restored_database(restored);
  return checked;
}

}  // namespace

BackupOr<PayloadDigest> seal_image_file(const fs::path& image, const Key32& payload_key, const fs::path& out) {
  InFile in(image);
  if (!in.ok()) return std::unexpected(io_error(last_error()));
  SealedOut sealed;
  if (auto failed = OutFile::create_new(out, 0600, sealed.file)) return std::unexpected(io_error(failed));
  auto gcm = GcmStream::seal(payload_key, as_bytes(kPayloadAad));
  if (!gcm) return std::unexpected(image_failure(describe_crypto_error(gcm.error())));
  if (auto failed = sealed.write(gcm->nonce())) return std::unexpected(io_error(failed));

  Deflater deflater;
  if (deflateInit2(&deflater.zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::unexpected(image_failure("cannot start compressing"));
  }
  deflater.started = true;
  WipedBuffer plain, packed;
  std::uint64_t at = 0;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    auto got = in.read_at(at, plain.bytes);
    if (!got) return std::unexpected(io_error(got.error()));
    scratch_crypt(at, std::span(plain.bytes.data(), *got));
    at += *got;
    // A short read marks the end. An image of exactly two chunks needs a third read, which gives 0
    // bytes and brings Z_FINISH with no input.
    flush = *got < plain.bytes.size() ? Z_FINISH : Z_NO_FLUSH;
    deflater.zs.next_in = plain.bytes.data();
    deflater.zs.avail_in = static_cast<uInt>(*got);
    do {
      deflater.zs.next_out = packed.bytes.data();
      deflater.zs.avail_out = static_cast<uInt>(packed.bytes.size());
      // Z_BUF_ERROR is let through: when the last call filled the buffer exactly and left nothing
      // pending, the next can return it with `made` at 0, and the loop ends because avail_out is
      // no longer 0.
      if (deflate(&deflater.zs, flush) == Z_STREAM_ERROR) return std::unexpected(image_failure("compression failed"));
      const std::size_t made = packed.bytes.size() - deflater.zs.avail_out;
      if (!gcm->update(std::span(packed.bytes.data(), made), packed.bytes.data())) {
        return std::unexpected(image_failure("sealing failed"));
      }
      if (auto failed = sealed.write(std::span(packed.bytes.data(), made))) return std::unexpected(io_error(failed));
    } while (deflater.zs.avail_out == 0);
  }
  auto tag = gcm->finish_seal();
  if (!tag) return std::unexpected(image_failure(describe_crypto_error(tag.error())));
  if (auto failed = sealed.write(*tag)) return std::unexpected(io_error(failed));
  // Closed by hand so that a late write error is returned in place of a digest.
  if (auto failed = sealed.file.close()) return std::unexpected(io_error(failed));
  return PayloadDigest{sealed.length, hex_encode(sealed.digest.finish())};
}

BackupOr<PayloadDigest> digest_file(const fs::path& path) {
  InFile in(path);
  if (!in.ok()) return std::unexpected(io_error(last_error()));
  Sha256Stream digest;
  std::vector<std::uint8_t> buffer(kStreamChunk);
  std::uint64_t at = 0;
  for (;;) {
    auto got = in.read_at(at, buffer);
    if (!got) return std::unexpected(io_error(got.error()));
    digest.update(std::span(buffer.data(), *got));
    at += *got;
    // An empty file takes one read and gives length 0; a file ending on a chunk boundary takes one
    // extra empty read, which leaves the digest unchanged.
    if (*got < buffer.size()) break;
  }
  return PayloadDigest{at, hex_encode(digest.finish())};
}

// Copies from `offset` to the end of `source`: offset 100 of a 1,100-byte file appends 1,000
// bytes, and an offset at the end appends nothing and succeeds. The caller closes `out`.
std::error_code append_file(OutFile& out, const fs::path& source, std::uint64_t offset) {
  InFile in(source);
  if (!in.ok()) return last_error();
  std::vector<std::uint8_t> buffer(kStreamChunk);
  for (;;) {
    auto got = in.read_at(offset, buffer);
    if (!got) return got.error();
    if (auto failed = out.write(std::span(buffer.data(), *got))) return failed;
    offset += *got;
    if (*got < buffer.size()) return {};
  }
}

BackupOr<void> verify_backup_stream(const fs::path& path, const Key32& master_key, const fs::path& scratch_folder) {
  auto header = read_backup_manifest(path);
  if (!header) return std::unexpected(header.error());
  InFile in(path);
  if (!in.ok()) return std::unexpected(io_error(last_error()));
  // The checksum first, as a whole read would: a damaged file is named so before decrypting.
  {
    Sha256Stream digest;
    std::vector<std::uint8_t> buffer(kStreamChunk);
    std::uint64_t at = header->payload_offset;
    const std::uint64_t end = header->payload_offset + header->manifest.payload_len;
    while (at < end) {
      // The last piece is cut to the payload's end. If the manifest promises 1,000 bytes and 600
      // are there, the read comes up short and counts as a checksum mismatch.
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
      auto got = in.read_at(at, std::span(buffer.data(), want));
      if (!got) return std::unexpected(io_error(got.error()));
      if (*got != want) return std::unexpected(BackupError::damaged("checksum mismatch"));
      digest.update(std::span(buffer.data(), want));
      at += want;
    }
    if (hex_encode(digest.finish()) != header->manifest.payload_sha256) {
      return std::unexpected(BackupError::damaged("checksum mismatch"));
    }
  }
  // Format 2 is the compressed image under a derived key; any other value that gets here is
  // handled as an encrypted database copy.
  if (header->manifest.format == 2) return verify_image(in, *header, master_key, scratch_folder);
  return verify_copy(path, *header, master_key, scratch_folder);
}

}  // namespace rv::storage
