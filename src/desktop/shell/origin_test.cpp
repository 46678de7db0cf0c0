/*
 * Runs tables of URIs through the origin check and the asset lookup, each row naming its URI when
 * it fails.
 */
#include "desktop/shell/origin.hpp"

#include <gtest/gtest.h>

namespace rv::desktop {
namespace {

TEST(Origin, OnlyTheAppsOwnOriginCounts) {
  struct Case {
    const char* uri;
    bool app;
  };
  const Case cases[] = {
      {"rivano://app/index.html", true},
      {"rivano://app", true},
      {"rivano://app/#/counter", true},
      {"RIVANO://APP/index.html", true},
      {"rivano://app.evil/index.html", false},
      {"rivano://app:8080/index.html", false},
      {"rivano://user@app/index.html", false},
      {"rivano://other/index.html", false},
      {"https://app/index.html", false},
      {"http://localhost:5173/", false},
      {"about:blank", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_uri(c.uri), c.app) << c.uri;
}

TEST(Origin, AssetPathsDropQueryAndFragmentAndRefuseEscapes) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"rivano://app/", "/index.html"},
      {"rivano://app", "/index.html"},
      {"rivano://app/#/sales/1", "/index.html"},
      {"rivano://app/assets/index-a1.js", "/assets/index-a1.js"},
      {"rivano://app/assets/x.css?v=2#top", "/assets/x.css"},
      {"rivano://app/assets/../../etc/passwd", std::nullopt},
      {"rivano://app/assets/%2e%2e/x", std::nullopt},
      {"rivano://app/a\\b", std::nullopt},
      {"https://app/index.html", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_path_of(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace rv::desktop
