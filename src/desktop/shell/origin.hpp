#pragma once
// The program's own origin, under which the embedded front end is served. The scheme is
// registered as secure, so the page is a secure context (local storage, crypto.randomUUID).
#include <optional>
#include <string>
#include <string_view>

namespace rv::desktop {

inline constexpr std::string_view kAppScheme = "rivano";
inline constexpr std::string_view kAppHost = "app";
// What the window loads first.
inline constexpr std::string_view kAppEntryUri = "rivano://app/index.html";

// True only for "rivano://app" followed by nothing, "/", "?" or "#": the one origin the web
// view may show and the only one whose messages the bridge accepts. The scheme and host are
// compared case-insensitively (URL parsers lower-case them), nothing else is.
bool is_app_uri(std::string_view uri);

// The asset path an app URI asks for: the path without query or fragment, "/" meaning
// "/index.html". Nullopt for a URI outside the app's origin, or a path holding "..",
// a backslash or a percent escape (asset names never have them).
std::optional<std::string> asset_path_of(std::string_view uri);

}  // namespace rv::desktop
