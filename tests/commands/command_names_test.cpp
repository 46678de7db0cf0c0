// The front end's list of the commands it may call (ui/src/lib/commandNames.ts) against the
// core's table: a name the front end thinks is built must be in the table, every row of the
// table must be listed, and a pending name must not be built already.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "desktop/frame/command_table.hpp"

namespace rv {
namespace {

// The names of `export const {list} = [` … `] as const;`, one `"name",` per line; a line of
// any other shape fails the test, so the check can't silently read nothing.
std::set<std::string> names_of(const std::string& text, const std::string& list) {
  const std::string opening = "export const " + list + " = [";
  const auto start = text.find(opening);
  EXPECT_NE(start, std::string::npos) << "no " << list;
  if (start == std::string::npos) return {};
  static const std::regex entry(R"re(^\s*"([a-z0-9_]+)",\s*$)re");
  std::set<std::string> names;
  std::istringstream lines(text.substr(start + opening.size()));
  std::string line;
  std::getline(lines, line);  // the rest of the opening line
  EXPECT_TRUE(line.find_first_not_of(" \t\r") == std::string::npos) << list << ": " << line;
  while (std::getline(lines, line)) {
    if (line.starts_with("] as const;")) return names;
    std::smatch match;
    if (!std::regex_match(line, match, entry)) {
      ADD_FAILURE() << list << ": unexpected line " << line;
      continue;
    }
    EXPECT_TRUE(names.insert(match[1]).second) << list << " repeats " << match[1];
  }
  ADD_FAILURE() << list << " has no closing `] as const;`";
  return names;
}

TEST(CommandNames, TheFrontEndListsExactlyTheCoreTable) {
  const char* source = std::getenv("RV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream file(std::filesystem::path(source) / "ui/src/lib/commandNames.ts");
  ASSERT_TRUE(file);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  const std::set<std::string> core = names_of(text, "CORE_COMMANDS");
  const std::set<std::string> pending = names_of(text, "PENDING_COMMANDS");

  std::set<std::string> table;
  for (const auto& row : desktop::command_table()) table.emplace(row.name);
  for (const auto& name : core) EXPECT_TRUE(table.contains(name)) << name << " is not a core command";
  for (const auto& name : table) EXPECT_TRUE(core.contains(name)) << name << " is missing from CORE_COMMANDS";
  for (const auto& name : pending) EXPECT_FALSE(core.contains(name)) << name << " is both core and pending";
}

}  // namespace
}  // namespace rv
