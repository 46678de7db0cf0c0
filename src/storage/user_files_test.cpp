/*
 * Checks write_file_atomically and read_picked_file against real files, a symlink, a pipe and a
 * device.
 */
#include "storage/user_files.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

std::string file_contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The span borrows the text, so the text must outlive it; the string literals passed here do.
std::span<const std::uint8_t> span_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WriteFileAtomically, ReplacesALinkInsteadOfWritingThroughIt) {
  rv::testing::TempDir dir;
  const fs::path kept = dir.path() / "rivano.db";
  std::ofstream(kept) << "the database";
  const fs::path link = dir.path() / "list.csv";
  fs::create_symlink(kept, link);
  // An empty error_code converts to false, so ASSERT_FALSE means the write succeeded.
  ASSERT_FALSE(write_file_atomically(link, span_of("a,b\r\n"), 0600));
  EXPECT_EQ(file_contents(kept), "the database");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(file_contents(link), "a,b\r\n");
  // The new file gets its own mode, 0600, not that of the file the link pointed to.
  EXPECT_EQ(fs::status(link).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ReadPickedFile, ReadsOnlyARegularFileWithinItsBound) {
  rv::testing::TempDir dir;
  const fs::path file = dir.path() / "update.rvupd";
  std::ofstream(file) << "0123456789";
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  // Ten bytes against a limit of ten: the bound itself is allowed, and the table below tries nine.
  auto read = read_picked_file(file, 10);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 10u);
  // An open that waited for a writer would hang on the pipe, and reading /dev/zero would never
  // reach an end, so both must be refused by type.
  const struct {
    const char* name;
    fs::path path;
    std::uint64_t limit;
    std::errc error;
  } refused[] = {
      {"a folder", dir.path(), 100, std::errc::is_a_directory},
      {"an endless device", "/dev/zero", 100, std::errc::invalid_argument},
      {"a pipe nobody writes to", pipe, 100, std::errc::invalid_argument},
      {"one byte too many", file, 9, std::errc::file_too_large},
      {"missing", dir.path() / "none", 100, std::errc::no_such_file_or_directory},
  };
  for (const auto& c : refused) {
    auto answer = read_picked_file(c.path, c.limit);
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), std::make_error_code(c.error)) << c.name;
  }
}

}  // namespace
}  // namespace rv::storage
