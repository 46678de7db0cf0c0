/*
 * Splits a URI by hand into scheme, host and rest, and accepts it only when the first two match
 * the app's own. Both public functions go through after_origin, so the origin check and the asset
 * lookup cannot disagree about which URIs belong to the app.
 */
#include "desktop/shell/origin.hpp"

#include <algorithm>
#include <cctype>

namespace rv::desktop {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII
           // byte can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The part after "rivano://app", or nullopt when the URI names another origin.
std::optional<std::string_view> after_origin(std::string_view uri) {
  const std::size_t scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  if (!iequals(uri.substr(0, scheme_end), kAppScheme)) return std::nullopt;
  std::string_view rest = uri.substr(scheme_end + 3);
  // The host runs up to the first delimiter, so "app:8080/index.html" gives "app:8080", which
  // differs from "app".
  const std::size_t host_end = rest.find_first_of("/?#");
  const std::string_view host = rest.substr(0, host_end);
  if (!iequals(host, kAppHost)) return std::nullopt;  // also refuses ports and user info
  // An empty view means the right origin with nothing after it; nullopt means another origin.
  return host_end == std::string_view::npos ? std::string_view{} : rest.substr(host_end);
}

}  // namespace

bool is_app_uri(std::string_view uri) { return after_origin(uri).has_value(); }

std::optional<std::string> asset_path_of(std::string_view uri) {
  const auto rest = after_origin(uri);
  if (!rest) return std::nullopt;
  std::string_view path = rest->substr(0, rest->find_first_of("?#"));
  if (path.empty() || path == "/") return std::string{"/index.html"};
  // Escapes are refused, not decoded, and ".." is refused even inside a name such as "a..b".
  if (path.find("..") != std::string_view::npos || path.find('\\') != std::string_view::npos ||
      path.find('%') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string{path};
}

}  // namespace rv::desktop
