#pragma once
// The fixed record the shell is built from: the product's identity, the one window, the page's
// content security policy and the embedded front end. Nothing in it is read from disk or
// changed while the program runs.
#include <expected>
#include <string>
#include <string_view>

#include "desktop/frame/startup.hpp"
#include "desktop/shell/assets.hpp"

namespace rv::desktop {

inline constexpr std::string_view kProductName = "Orvanta Crest";
// The bundle identifier is start-up's kBundleIdentifier.

// Sent as a response header with every page of the app's origin. The command bridge is a
// script message handler, not a network request, so connect-src needs nothing beyond 'self'.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:; connect-src 'self'; object-src 'none'; "
    "frame-src 'none'; base-uri 'none'; form-action 'none'";

struct SemVer {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  bool operator==(const SemVer&) const = default;
};

// "MAJOR.MINOR.PATCH", each a decimal number without leading zeros (a pre-release or build
// suffix is not used by this program and is refused).
std::expected<SemVer, std::string> parse_semver(std::string_view text);

struct WindowConfig {
  std::string label = "main";
  std::string title{kProductName};
  std::string entry_uri;  // the page the window loads
  int width = 1320;       // inner size, logical pixels
  int height = 840;
  int min_width = 1024;
  int min_height = 680;
};

struct AppConfig {
  std::string product_name{kProductName};
  std::string version_text;
  SemVer version;
  std::string identifier{kBundleIdentifier};
  WindowConfig window;
  std::string content_security_policy{kContentSecurityPolicy};
  AssetTable assets;
};

// Builds the record for this build's version and asset table. Fails when the version is no
// semantic version or the table has no "/index.html".
std::expected<AppConfig, std::string> generated_context(std::string_view version_text,
                                                        AssetTable assets);

// generated_context run on its own thread with an 8 MiB stack, waited for. The error is the
// text written to standard error before the program stops with status 101.
std::expected<AppConfig, std::string> prepare_app_config(std::string_view version_text,
                                                         AssetTable assets);

}  // namespace rv::desktop
