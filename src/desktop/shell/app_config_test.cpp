/*
 * Checks the version reader, the finished configuration and its refusals against a one-entry asset
 * table, so the embedded front end is not needed.
 */
#include "desktop/shell/app_config.hpp"

#include <gtest/gtest.h>

namespace rv::desktop {
namespace {

const unsigned char kPage[] = {'<', 'p', '>'};
const UiAsset kAssets[] = {{"/index.html", "text/html", kPage}};

TEST(AppConfig, SemanticVersionsOnly) {
  EXPECT_EQ(parse_semver("0.1.3"), (SemVer{0, 1, 3}));
  EXPECT_EQ(parse_semver("10.20.300"), (SemVer{10, 20, 300}));
  // Covers missing, extra and empty parts, a leading zero, stray characters and a suffix;
  // 99999999999 is there because it does not fit a 32-bit unsigned.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1..3", "1.2.3-rc1",
                          "v1.2.3", " 1.2.3", "1.2.99999999999"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

TEST(AppConfig, TheWindowAndItsPolicy) {
  auto config = prepare_app_config("0.1.3", kAssets);
  ASSERT_TRUE(config) << config.error();
  // The expected values are written out instead of taken from the constants, so changing a
  // constant fails here.
  EXPECT_EQ(config->identifier, "raz.adizide.rarore");
  EXPECT_EQ(config->window.title, "Orvanta Crest");
  EXPECT_EQ(config->window.entry_uri, "rivano://app/index.html");
  EXPECT_EQ(config->window.width, 1320);
  EXPECT_EQ(config->window.height, 840);
  EXPECT_EQ(config->window.min_width, 1024);
  EXPECT_EQ(config->window.min_height, 680);
  const std::string& csp = config->content_security_policy;
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos);
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
  EXPECT_NE(csp.find("object-src 'none'"), std::string::npos);
}

TEST(AppConfig, RefusesABadVersionOrAFrontEndWithoutItsPage) {
  EXPECT_FALSE(prepare_app_config("0.1", kAssets));
  // The version is valid this time, so the refusal can only come from the lookup of the page.
  const UiAsset no_page[] = {{"/app.js", "text/javascript", kPage}};
  EXPECT_FALSE(prepare_app_config("0.1.3", no_page));
  EXPECT_TRUE(find_asset(kAssets, "/index.html"));
  EXPECT_FALSE(find_asset(kAssets, "/INDEX.html"));
}

}  // namespace
}  // namespace rv::desktop
