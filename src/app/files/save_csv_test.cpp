/*
 * Checks the CSV guard on plain strings, then the whole save on real files in a temporary folder.
 * The fixture makes a data folder for the program and a separate out folder for targets, so
 * refused and allowed paths lie side by side. Tests save through one helper, then read the bytes
 * back or look at what is left on disk.
 */
#include "app/files/save_csv.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/base/test_app_state.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

namespace fs = std::filesystem;

TEST(GuardCsvFormulas, TextThatASpreadsheetWouldRunIsMadePlain) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // The sign cases show where a number ends: -5.00 and +12 pass, but -1e5, -.5 and a lone "-" get
  // an apostrophe. 1-2 passes because its first character is a digit. CR is tested inside quotes,
  // as an unquoted one would end the field.
  const Case cases[] = {
      {"formula", "=SUM(A1:A9),x\r\n", "'=SUM(A1:A9),x\r\n"},
      {"each risky first character", "+cmd,-cmd,@cmd,\tcmd\n", "'+cmd,'-cmd,'@cmd,'\tcmd\n"},
      {"quoted, guarded inside its quotes", "a,\"=1+2\",\"\r=x\"\r\n", "a,\"'=1+2\",\"'\r=x\"\r\n"},
      {"quoted with doubled quotes", "\"-\"\"q\"\"\",\"\"\"=x\"\"\"", "\"'-\"\"q\"\"\",\"\"\"=x\"\"\""},
      {"numbers stay numbers", "-5.00,+12,-0.5,1-2", "-5.00,+12,-0.5,1-2"},
      {"anything else after a sign is text", "-1e5,-.5,+91 98470 12345", "'-1e5,'-.5,'+91 98470 12345"},
      {"a lone sign is text", "-,+,=", "'-,'+,'="},
      {"later characters do not count", "a=b,1+1, =x", "a=b,1+1, =x"},
      {"empty fields and lines", ",,\r\n\r\n,", ",,\r\n\r\n,"},
      {"last field without a line end", "x,=y", "x,'=y"},
      {"a quote that never closes is kept", "\"=a,b", "\"'=a,b"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(guard_csv_formulas(c.in), c.out);
  }
}

std::string saved_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class SaveCsv : public ::testing::Test {
 protected:
  AppResult<void> save(const fs::path& path, std::string contents) {
    return save_csv(*app, Actor{}, SaveCsvArgs{path.string(), std::move(contents)});
  }
  // Sorted because directory_iterator promises no order; capitals come before small letters, so
  // Report.CSV precedes empty.csv.
  std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
  }

  // The order of these members matters: data_dir and out are made inside dir, and app needs
  // data_dir. Destruction runs in reverse, so app is let go before dir.
  rv::testing::TempDir dir;
  fs::path data_dir = [this] {
    fs::create_directories(dir.path() / "data");
    return dir.path() / "data";
  }();
  fs::path out = [this] {
    fs::create_directories(dir.path() / "out");
    return dir.path() / "out";
  }();
  std::shared_ptr<AppState> app = testing::make_test_app_state(data_dir);
};

TEST_F(SaveCsv, WritesTheByteOrderMarkAndTheGuardedTextAnyCaseOfCsv) {
  // The formula does not begin with a quote, so it is an unquoted field and its inner quotes are
  // ordinary characters; -2 is a number and stays.
  ASSERT_TRUE(save(out / "Report.CSV", "name,qty\r\n=HYPERLINK(\"x\"),-2\r\n"));
  EXPECT_EQ(saved_text(out / "Report.CSV"), "\xEF\xBB\xBFname,qty\r\n'=HYPERLINK(\"x\"),-2\r\n");
  ASSERT_TRUE(save(out / "empty.csv", ""));
  EXPECT_EQ(saved_text(out / "empty.csv"), "\xEF\xBB\xBF");
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"Report.CSV", "empty.csv"}));
}

TEST_F(SaveCsv, ReplacesAnExistingFileWhole) {
  // Longer than the new content, so old bytes left at the end would show; the result must be 3 + 1
  // = 4 bytes.
  std::ofstream(out / "list.csv") << "an older and much longer list of many rows";
  ASSERT_TRUE(save(out / "list.csv", "a"));
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(saved_text(out / "list.csv"), "\xEF\xBB\xBF" "a");
}

TEST_F(SaveCsv, RefusesOtherExtensionsAndTheDataFolder) {
  // A link may be made before its target exists; the next line creates the folder it points to.
  fs::create_directory_symlink(data_dir / "logs", out / "link");
  fs::create_directories(data_dir / "logs");
  struct Case {
    const char* name;
    fs::path path;
    const char* message;
  };
  // The data folder cases all end in .csv, so only the folder check can refuse them. The file
  // named csv has no dot: its path ends in "/csv", which is not ".csv".
  const Case cases[] = {
      {"text file", out / "report.txt", "Save as a .csv file"},
      {"no extension", out / "csv", "Save as a .csv file"},
      {"in the data folder", data_dir / "rivano.csv", "Choose a folder outside the program's data and backup folders"},
      {"below it", data_dir / "logs" / "x.csv", "Choose a folder outside the program's data and backup folders"},
      {"through ..", out / ".." / "data" / "x.csv", "Choose a folder outside the program's data and backup folders"},
      {"through a link", out / "link" / "x.csv", "Choose a folder outside the program's data and backup folders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = save(c.path, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Validation);
    EXPECT_EQ(refused.error().message, c.message);
    EXPECT_FALSE(fs::exists(c.path));
  }
  // A sibling folder whose name only begins like the data folder's is outside it.
  fs::create_directories(dir.path() / "data2");
  EXPECT_TRUE(save(dir.path() / "data2" / "x.csv", "x"));
}

TEST_F(SaveCsv, AFailedSaveLeavesWhatWasThereAndNoTemporaryFile) {
  // A folder at the target path cannot be replaced by a file, so the save fails there, and the
  // listing at the end shows that no temporary sibling stayed behind.
  fs::create_directories(out / "taken.csv");
  auto failed = save(out / "taken.csv", "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::Validation);
  EXPECT_TRUE(failed.error().message.starts_with("Could not save: ")) << failed.error().message;
  EXPECT_TRUE(fs::is_directory(out / "taken.csv"));
  auto missing = save(out / "no-such-folder" / "x.csv", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Could not save: No such file or directory");
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"taken.csv"}));
}

}  // namespace
}  // namespace rv::app
