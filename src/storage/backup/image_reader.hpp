#pragma once
// The backup's image taken on a second connection to the live file, so that the shared
// connection is held only for a moment: the caller, holding it, calls begin(), which starts
// the reader's read transaction (WAL mode: the reader keeps that committed state
// while the shared connection goes on writing); take() then exports the image without any hold.
#include <cstdint>
#include <filesystem>

#include "storage/backup/backup_writer.hpp"

namespace rv::storage {

class ImageReader {
 public:
  ImageReader(ImageReader&&) noexcept;
  ImageReader& operator=(ImageReader&&) noexcept;
  ~ImageReader();

  // RVBAK2: the read transaction, started by its first read. RVBAK1: nothing; the encrypted
  // copy is made in a transaction of its own and holds the database as it stood when it began.
  BackupOr<void> begin();
  // The image, as take_backup_image makes it; then a passive checkpoint on the reader (the log
  // that grew behind the image's snapshot, moved without any hold) and the reader closed.
  BackupOr<BackupImage> take();

 private:
  friend BackupOr<ImageReader> prepare_image_reader(Db reader, const BackupKeys& keys,
                                                    const std::filesystem::path& folder,
                                                    std::uint64_t largest_image);
  ImageReader() = default;
  Db reader_;
  std::filesystem::path folder_;
  std::filesystem::path scratch_;  // RVBAK2: attached as "tqimg"
  Key32 master_key_{};
  std::uint64_t largest_image_ = kLargestImageBytes;
};

// Page count and size (Storage), the folder (Io, 0700), the master key (NotSetUp), a small
// page cache, a passive checkpoint on the reader, and for RVBAK2 the scratch image attached. On a failure nothing is left behind.
BackupOr<ImageReader> prepare_image_reader(Db reader, const BackupKeys& keys, const std::filesystem::path& folder,
                                           std::uint64_t largest_image = kLargestImageBytes);

}  // namespace rv::storage
