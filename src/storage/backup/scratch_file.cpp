/*
 * Adds an SQLite VFS that encrypts what it writes and decrypts what it reads, and leaves the rest
 * to the platform's default VFS. Engine calls on a file reach the real one through a wrapper
 * record; reads and writes also pass through scratch_crypt, which code outside the engine can call
 * with the same offsets. The key is made once per process, so a file cannot be read back after the
 * process ends.
 */
#include "storage/backup/scratch_file.hpp"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace {

constexpr const char* kVfsName = "rvscratch";

struct ProcessKey {
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 8> nonce{};
  ProcessKey() {
    fill_random_or_abort(key);
    fill_random_or_abort(nonce);
  }
};

const ProcessKey& process_key() {
  static const ProcessKey made;
  return made;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The file as the engine sees it: the real file follows this record in the same allocation.
struct ScratchFile {
  // Has to stay the first member: the engine's sqlite3_file pointer is cast to this record.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_vfs* underlying() { return sqlite3_vfs_find(nullptr); }
sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<ScratchFile*>(file)->real; }

int scratch_close(sqlite3_file* file) { return real_of(file)->pMethods->xClose(real_of(file)); }

int scratch_read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(file);
  const int rc = real->pMethods->xRead(real, out, amount, offset);
  std::size_t got = static_cast<std::size_t>(amount);
  if (rc == SQLITE_IOERR_SHORT_READ) {
    // The engine wants the missing tail as zeros, so only the bytes the file has are decrypted.
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK) return SQLITE_IOERR_READ;
    // With 10000 bytes in the file, a read of 4096 at 8192 decrypts 1808 and leaves 2288 zeros; at
    // or past the end nothing is decrypted. Decrypting the zeros would turn them into noise.
    got = size > offset ? static_cast<std::size_t>(std::min<sqlite3_int64>(size - offset, amount)) : 0;
  } else if (rc != SQLITE_OK) {
    return rc;
  }
  scratch_crypt(static_cast<std::uint64_t>(offset), {static_cast<std::uint8_t*>(out), got});
  return rc;
}

int scratch_write(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset) {
  // The engine keeps using its page after the write, so the encryption works on a copy; the buffer
  // is kept per thread to save an allocation per write.
  thread_local std::vector<std::uint8_t> buffer;
  buffer.assign(static_cast<const std::uint8_t*>(in), static_cast<const std::uint8_t*>(in) + amount);
  scratch_crypt(static_cast<std::uint64_t>(offset), buffer);
  sqlite3_file* real = real_of(file);
  return real->pMethods->xWrite(real, buffer.data(), amount, offset);
}

// The cipher keeps lengths and offsets unchanged, so this and the calls below pass straight
// through.
int scratch_truncate(sqlite3_file* file, sqlite3_int64 size) {
  return real_of(file)->pMethods->xTruncate(real_of(file), size);
}
int scratch_sync(sqlite3_file* file, int flags) { return real_of(file)->pMethods->xSync(real_of(file), flags); }
int scratch_file_size(sqlite3_file* file, sqlite3_int64* size) {
  return real_of(file)->pMethods->xFileSize(real_of(file), size);
}
int scratch_lock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xLock(real_of(file), level); }
int scratch_unlock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xUnlock(real_of(file), level); }
int scratch_check_reserved(sqlite3_file* file, int* out) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int scratch_file_control(sqlite3_file* file, int op, void* arg) {
  return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}
int scratch_sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }
int scratch_device(sqlite3_file* file) { return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file)); }

// Version 1: no shared memory (so no WAL) and no memory mapping, which would bypass the cipher.
const sqlite3_io_methods kMethods = {
    1,
    scratch_close,
    scratch_read,
    scratch_write,
    scratch_truncate,
    scratch_sync,
    scratch_file_size,
    scratch_lock,
    scratch_unlock,
    scratch_check_reserved,
    scratch_file_control,
    scratch_sector_size,
    scratch_device,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int scratch_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* scratch = reinterpret_cast<ScratchFile*>(file);
  // SQLite calls xClose even after a failed open when pMethods is set, so it stays null until the
  // real file is open.
  scratch->base.pMethods = nullptr;
  scratch->real = reinterpret_cast<sqlite3_file*>(scratch + 1);
  sqlite3_vfs* base = underlying();
  const int rc = base->xOpen(base, name, scratch->real, flags, out_flags);
  if (rc != SQLITE_OK) return rc;
  scratch->base.pMethods = &kMethods;
  return SQLITE_OK;
}

sqlite3_vfs* make_vfs() {
  static sqlite3_vfs vfs = [] {
    sqlite3_vfs made = *underlying();
    // The engine allocates szOsFile bytes per file: a 16-byte record and 120 bytes for the real
    // file would make 136, with the real file at byte 16.
    made.szOsFile = static_cast<int>(sizeof(ScratchFile)) + underlying()->szOsFile;
    made.pNext = nullptr;
    made.zName = kVfsName;
    made.xOpen = scratch_open;
    return made;
  }();
  return &vfs;
}

}  // namespace

const char* scratch_vfs_name() {
  static const bool registered = [] {
    (void)process_key();
    sqlite3_initialize();
    // The 0 keeps the platform's VFS the default, so databases opened without the vfs parameter
    // bypass this cipher.
    return sqlite3_vfs_register(make_vfs(), 0) == SQLITE_OK;
  }();
  if (!registered) std::abort();
  return kVfsName;
}

void scratch_crypt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const ProcessKey& k = process_key();
  std::array<std::uint8_t, 16> counter{};
  std::memcpy(counter.data(), k.nonce.data(), k.nonce.size());
  // The counter is the nonce in bytes 0 to 7 and the block number, high byte first, in bytes 8 to
  // 15. Offset 100 is block 6 (counter[15] = 6) and 4 bytes into it, so 4 dummy bytes are
  // encrypted and dropped before the data.
  const std::uint64_t block = offset / 16;
  for (int i = 0; i < 8; ++i) counter[15 - i] = static_cast<std::uint8_t>(block >> (8 * i));
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  std::array<std::uint8_t, 16> skip{};
  const int into_block = static_cast<int>(offset % 16);
  // A failing cipher would leave the image readable on disk: never go on without it.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, k.key.data(), counter.data()) != 1 ||
      (into_block > 0 && EVP_EncryptUpdate(ctx.get(), skip.data(), &len, skip.data(), into_block) != 1)) {
    std::abort();
  }
  while (!bytes.empty()) {
    // EVP takes an int length, hence pieces of at most 1 GiB; the context carries its position
    // over from one piece to the next.
    const int take = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (EVP_EncryptUpdate(ctx.get(), bytes.data(), &len, bytes.data(), take) != 1) std::abort();
    bytes = bytes.subspan(static_cast<std::size_t>(take));
  }
}

std::string scratch_uri(const std::filesystem::path& path, std::string_view extra) {
  std::string uri = "file:";
  // unsigned keeps bytes from 0x80 up positive, so that each becomes two hex digits: a space gives
  // %20, a UTF-8 é gives %C3%A9.
  for (const unsigned char c : path.native()) {
    if (c == '%' || c == '?' || c == '#' || c <= 0x20 || c >= 0x7f) {
      uri += fmt::format("%{:02X}", c);
    } else {
      uri += static_cast<char>(c);
    }
  }
  // extra is appended unescaped, so when given it has to start with & and be escaped already.
  return fmt::format("{}?vfs={}{}", uri, scratch_vfs_name(), extra);
}

}  // namespace rv::storage
