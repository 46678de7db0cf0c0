/*
 * Pins the encoder's output, the exact link form and the way to the launcher. The first two tests
 * are pure. The third swaps the process-wide launcher for a recording one, then a failing one, and
 * leaves none installed, so its steps depend on their order.
 */
#include "app/links/whatsapp_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/links/link_launcher.hpp"

namespace rv::app {
namespace {

TEST(WhatsAppLinkTest, PercentEncodesEveryByteButTheUnreservedOnes) {
  // The rupee sign is three bytes in UTF-8 and so becomes three escapes; the percent sign becomes
  // %25, so it can't be read as the start of an escape.
  EXPECT_EQ(percent_encode("Az09-._~ ₹+\"\n%"), "Az09-._~%20%E2%82%B9%2B%22%0A%25");
  EXPECT_EQ(build_whatsapp_link("919876543210", "Hi there"),
            "https://wa.me/919876543210?text=Hi%20there");
}

TEST(WhatsAppLinkTest, OnlyTheBuildersExactFormIsALink) {
  struct Case {
    const char* link;
    bool ok;
  };
  // An empty message is accepted, an empty number is not. The wa.me.evil row fails because the
  // prefix ends in a slash.
  const std::vector<Case> cases = {
      {"https://wa.me/919876543210?text=Hi%20there%E2%82%B9", true},
      {"https://wa.me/91?text=", true},
      {"https://wa.me/?text=Hi", false},           // no number
      {"https://wa.me/91x?text=Hi", false},        // not only digits
      {"https://wa.me/91?text=Hi there", false},   // white space
      {"https://wa.me/91?text=Hi\"there", false},  // a quote
      {"https://wa.me/91?text=100%", false},       // a cut escape
      {"https://wa.me/91?text=%e2", false},        // lower-case hex is not what we write
      {"https://wa.me/91?text=a&b=c", false},      // a second parameter
      {"https://wa.me/91", false},
      {"http://wa.me/91?text=Hi", false},
      {"https://wa.me.evil/91?text=Hi", false},
      {"file:///etc/passwd", false},
      {"https://wa.me", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_whatsapp_link(c.link), c.ok) << c.link;
}

TEST(WhatsAppLinkTest, OpensThroughTheInstalledLauncherOnly) {
  // The first launcher captures this by reference, so it must be replaced before the test returns.
  std::vector<std::string> opened;
  install_link_launcher([&](const std::string& link) -> std::expected<void, std::string> {
    opened.push_back(link);
    return {};
  });
  EXPECT_EQ(open_whatsapp_link("https://wa.me/91?text=a b"),
            std::unexpected(AppError::validation("Not a WhatsApp link")));
  EXPECT_TRUE(open_whatsapp_link("https://wa.me/91?text=ab").has_value());
  // The single entry shows that the link with a space was stopped before the launcher.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://wa.me/91?text=ab"}));

  install_link_launcher([](const std::string&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("No application is registered"));
  });
  EXPECT_EQ(open_whatsapp_link("https://wa.me/91?text=ab"),
            std::unexpected(
                AppError::validation("Could not open WhatsApp: No application is registered")));
  // nullptr makes an empty std::function, which launch_link reports as an error instead of
  // calling.
  install_link_launcher(nullptr);
  EXPECT_EQ(open_whatsapp_link("https://wa.me/91?text=ab"),
            std::unexpected(
                AppError::validation("Could not open WhatsApp: no link opener is installed")));
}

}  // namespace
}  // namespace rv::app
