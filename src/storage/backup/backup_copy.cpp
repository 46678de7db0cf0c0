#include "storage/backup/backup_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

std::error_code copy_through_buffer(const fs::path& source, OutFile& out) {
  int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, std::generic_category()};
  std::array<std::uint8_t, 8192> buffer{};
  std::error_code result;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = {errno, std::generic_category()};
      break;
    }
    if (n == 0) break;
    if ((result = out.write(std::span(buffer.data(), static_cast<std::size_t>(n))))) break;
  }
  ::close(fd);
  return result;
}

}  // namespace

BackupOr<BackupResult> copy_backup_to_folder(const fs::path& source, const fs::path& target_folder,
                                             std::string_view bmk) {
  std::error_code ec;
  fs::create_directories(target_folder, ec);
  if (ec) return std::unexpected(BackupError::io(ec.message()));
  if (!source.has_filename()) return std::unexpected(BackupError::not_backup_file());

  const fs::path copy = target_folder / source.filename();
  const fs::path part = part_path_for(copy);
  {
    OutFile out;
    std::error_code failed = OutFile::open(part, 0666, out);
    if (!failed) failed = copy_through_buffer(source, out);
    if (!failed) failed = out.sync();
    if (!failed) failed = out.close();
    if (!failed) failed = rename_durably(part, copy);
    if (failed) return std::unexpected(BackupError::io(failed.message()));
  }

  auto key = decode_master_key_hex(bmk);
  if (!key) return std::unexpected(key.error());
  auto verified = verify_backup_file(copy, *key);
  wipe(*key);
  if (!verified) {
    fs::remove(copy, ec);
    return std::unexpected(verified.error());
  }
  const auto size = fs::file_size(copy, ec);
  if (ec) return std::unexpected(BackupError::io(ec.message()));
  return BackupResult{copy.string(), size, true};
}

}  // namespace rv::storage
