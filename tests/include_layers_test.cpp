// The folders of src/ are layers, each using only itself and the layers it builds on:
// domain ← storage ← app ← desktop, and domain ← sheets ← app (storage and sheets know nothing
// of each other). Every file of a layer (sources, headers and tests) is read for what it
// includes. Test code may also use tests/test_support, as long as the support headers it takes
// reach only layers its own may use.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

namespace fs = std::filesystem;

// In an order where every layer comes after those it builds on.
constexpr std::array<std::string_view, 5> kLayers{"domain", "storage", "sheets", "app", "desktop"};
// kUses[a][b]: a file of layer a may include one of layer b.
constexpr bool kUses[5][5] = {
    // domain storage sheets app   desktop
    {true, false, false, false, false},  // domain
    {true, true, false, false, false},   // storage
    {true, false, true, false, false},   // sheets
    {true, true, true, true, false},     // app
    {true, true, false, true, true},     // desktop
};
constexpr std::string_view kTestSupport = "test_support";

std::optional<int> layer_rank(std::string_view name) {
  const auto found = std::ranges::find(kLayers, name);
  if (found == kLayers.end()) return std::nullopt;
  return static_cast<int>(found - kLayers.begin());
}

// Whether layer `to` builds on `from`, directly or through others, so that `from` using it
// would turn the order around.
bool is_above(int to, int from) {
  for (int via = 0; via < to; ++via) {
    if (kUses[to][via] && (via == from || is_above(via, from))) return true;
  }
  return false;
}

// Why a file of layer `from` may not include one of layer `to`: "app is above storage",
// "storage does not use sheets".
std::string refusal(int from, int to) {
  const std::string upper(kLayers[to]);
  const std::string lower(kLayers[from]);
  return is_above(to, from) ? upper + " is above " + lower : lower + " does not use " + upper;
}

// The same for a test support header that reaches `to`.
std::string support_refusal(int from, int to) {
  const std::string upper(kLayers[to]);
  const std::string lower(kLayers[from]);
  return "it reaches " + upper + ", " +
         (is_above(to, from) ? "above " + lower : "which " + lower + " does not use");
}

bool is_test_code(const fs::path& file) {
  return file.filename().string().find("test") != std::string::npos;
}

struct Include {
  int line = 0;
  bool quoted = false;
  std::string path;
};

std::vector<Include> includes_of(const fs::path& file) {
  static const std::regex directive(R"re(^\s*#\s*include\s*([<"])([^">]+)[">])re");
  std::vector<Include> found;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch match;
    if (std::regex_search(text, match, directive)) found.push_back({line, match[1] == "\"", match[2]});
  }
  return found;
}

// Where an included file lives: a layer's rank, test support, or elsewhere (the standard
// library, third-party headers).
struct Place {
  enum Kind { Layer, TestSupport, Elsewhere } kind = Elsewhere;
  int rank = 0;
};

class LayerCheck {
 public:
  LayerCheck(fs::path src, fs::path tests) : src_(std::move(src)), tests_(std::move(tests)) {}

  // One line per include that runs against the layer order.
  std::vector<std::string> violations() {
    std::vector<std::string> found;
    for (int rank = 0; rank < static_cast<int>(kLayers.size()); ++rank) {
      const fs::path root = src_ / kLayers[rank];
      if (!fs::exists(root)) continue;
      std::vector<fs::path> files;
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".hpp" || ext == ".h")) {
          files.push_back(entry.path());
        }
      }
      std::ranges::sort(files);
      for (const auto& file : files) check_file(file, rank, found);
    }
    return found;
  }

 private:
  void check_file(const fs::path& file, int rank, std::vector<std::string>& found) {
    const std::string name = fs::relative(file, src_.parent_path()).generic_string();
    for (const auto& include : includes_of(file)) {
      const std::string where = name + ":" + std::to_string(include.line) + " includes " + include.path;
      const Place place = locate(file, include);
      if (place.kind == Place::Layer && !kUses[rank][place.rank]) {
        found.push_back(where + " (" + refusal(rank, place.rank) + ")");
      } else if (place.kind == Place::TestSupport) {
        if (!is_test_code(file)) {
          found.push_back(where + " (test support outside test code)");
          continue;
        }
        for (const int reached : support_reach(resolve(file, include))) {
          if (!kUses[rank][reached]) {
            found.push_back(where + " (" + support_refusal(rank, reached) + ")");
          }
        }
      }
    }
  }

  // The file a quoted include names beside the including file, as the compiler looks first.
  std::optional<fs::path> beside(const fs::path& file, const Include& include) const {
    if (!include.quoted) return std::nullopt;
    const fs::path next = file.parent_path() / include.path;
    if (!fs::exists(next)) return std::nullopt;
    return fs::weakly_canonical(next);
  }

  fs::path resolve(const fs::path& file, const Include& include) const {
    if (auto near = beside(file, include)) return *near;
    return fs::weakly_canonical(tests_ / include.path);
  }

  Place place_of(const fs::path& resolved) const {
    const auto inside = [](const fs::path& root, const fs::path& path) {
      const auto rel = path.lexically_relative(fs::weakly_canonical(root));
      return !rel.empty() && *rel.begin() != "..";
    };
    if (inside(tests_ / kTestSupport, resolved)) return {Place::TestSupport, 0};
    if (inside(src_, resolved)) {
      const auto rel = resolved.lexically_relative(fs::weakly_canonical(src_));
      if (auto rank = layer_rank(rel.begin()->string())) return {Place::Layer, *rank};
    }
    return {};
  }

  Place locate(const fs::path& file, const Include& include) const {
    if (auto near = beside(file, include)) return place_of(*near);
    const std::string first = fs::path(include.path).begin()->string();
    if (first == kTestSupport) return {Place::TestSupport, 0};
    if (auto rank = layer_rank(first)) return {Place::Layer, *rank};
    return {};
  }

  // The layers a test support header reaches through its own includes, in layer order.
  std::set<int> support_reach(const fs::path& header) {
    if (auto known = reach_.find(header); known != reach_.end()) return known->second;
    reach_[header] = {};  // a cycle adds nothing
    std::set<int> reach;
    for (const auto& include : includes_of(header)) {
      const Place place = locate(header, include);
      if (place.kind == Place::Layer) reach.insert(place.rank);
      if (place.kind == Place::TestSupport) reach.merge(support_reach(resolve(header, include)));
    }
    return reach_[header] = reach;
  }

  fs::path src_;
  fs::path tests_;
  std::map<fs::path, std::set<int>> reach_;
};

TEST(IncludeLayers, EveryFileOfSrcIncludesOnlyItsOwnLayerAndThoseBelow) {
  const char* source = std::getenv("RV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path root(source);
  ASSERT_TRUE(fs::exists(root / "src/app"));
  const auto found = LayerCheck(root / "src", root / "tests").violations();
  for (const auto& line : found) ADD_FAILURE() << line;
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(IncludeLayers, TheCheckFindsEachWayAroundTheOrder) {
  rv::testing::TempDir dir;
  const fs::path src = dir.path() / "src";
  const fs::path tests = dir.path() / "tests";
  write(tests / "test_support/temp_dir.hpp", "#include <string>\n");
  write(tests / "test_support/client.hpp", "#include \"temp_dir.hpp\"\n#include \"desktop/frame/call.hpp\"\n");
  write(src / "domain/money.hpp", "#include <cstdint>\n");
  write(src / "domain/money_test.cpp", "#include \"domain/money.hpp\"\n#include \"test_support/temp_dir.hpp\"\n");
  write(src / "domain/dates.cpp", "// #include \"app/old.hpp\"\n#include <storage/sqlite.hpp>\n");
  write(src / "storage/store.cpp", "#include \"domain/money.hpp\"\n  #  include \"app/customer.hpp\"\n");
  write(src / "storage/near.cpp", "#include \"../app/customer.hpp\"\n");
  write(src / "storage/store_test.cpp", "#include \"test_support/client.hpp\"\n");
  write(src / "app/customer.hpp", "#include \"storage/store.hpp\"\n#include \"test_support/temp_dir.hpp\"\n");
  write(src / "desktop/main.cpp", "#include \"app/customer.hpp\"\n#include \"domain/money.hpp\"\n");
  write(src / "desktop/call_test.cpp", "#include \"test_support/client.hpp\"\n");
  // sheets and storage both build on domain only, and neither knows the other.
  write(tests / "test_support/db.hpp", "#include \"storage/sqlite.hpp\"\n");
  write(src / "sheets/grid.cpp", "#include \"domain/money.hpp\"\n#include \"storage/sqlite.hpp\"\n");
  write(src / "sheets/zip.cpp", "#include \"app/customer.hpp\"\n");
  write(src / "sheets/grid_test.cpp", "#include \"test_support/db.hpp\"\n#include \"test_support/client.hpp\"\n");
  write(src / "storage/rows.cpp", "#include \"sheets/grid.hpp\"\n");
  write(src / "app/import.cpp", "#include \"sheets/grid.hpp\"\n#include \"storage/store.hpp\"\n");
  write(src / "desktop/open.cpp", "#include \"sheets/grid.hpp\"\n");

  const auto found = LayerCheck(src, tests).violations();
  const std::vector<std::string> expected{
      "src/domain/dates.cpp:2 includes storage/sqlite.hpp (storage is above domain)",
      "src/storage/near.cpp:1 includes ../app/customer.hpp (app is above storage)",
      "src/storage/rows.cpp:1 includes sheets/grid.hpp (storage does not use sheets)",
      "src/storage/store.cpp:2 includes app/customer.hpp (app is above storage)",
      "src/storage/store_test.cpp:1 includes test_support/client.hpp (it reaches desktop, above storage)",
      "src/sheets/grid.cpp:2 includes storage/sqlite.hpp (sheets does not use storage)",
      "src/sheets/grid_test.cpp:1 includes test_support/db.hpp (it reaches storage, which sheets does not use)",
      "src/sheets/grid_test.cpp:2 includes test_support/client.hpp (it reaches desktop, above sheets)",
      "src/sheets/zip.cpp:1 includes app/customer.hpp (app is above sheets)",
      "src/app/customer.hpp:2 includes test_support/temp_dir.hpp (test support outside test code)",
      "src/desktop/open.cpp:1 includes sheets/grid.hpp (desktop does not use sheets)",
  };
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace rv
