#include "desktop/shell/links.hpp"

#include <gio/gio.h>

namespace rv::desktop {

std::expected<void, std::string> open_web_address(std::string_view address) {
  if (!address.starts_with("https://")) return std::unexpected(std::string{"not an https address"});
  const std::string uri(address);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string text = error != nullptr ? error->message : "no program opens this address";
    g_clear_error(&error);
    return std::unexpected(std::move(text));
  }
  return {};
}

}  // namespace rv::desktop
