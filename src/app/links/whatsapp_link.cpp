/*
 * Builds chat links, recognises them by their form and passes recognised ones to the installed
 * launcher. The check reads a link in the order the builder writes it, with the same prefix, text
 * mark and kept characters, so a change to one side must be made to the other.
 */
#include "app/links/whatsapp_link.hpp"

#include <fmt/format.h>

#include "app/links/link_launcher.hpp"

namespace rv::app {
namespace {

constexpr std::string_view kTextMark = "?text=";

bool is_kept(char c) { return is_percent_kept(c, kUnreservedMarks); }

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_upper_hex(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string build_whatsapp_link(std::string_view number, std::string_view message) {
  // The number goes in as given: with a leading plus sign, the link would fail is_whatsapp_link.
  return fmt::format("{}{}{}{}", kWhatsAppLinkPrefix, number, kTextMark, percent_encode(message));
}

bool is_whatsapp_link(std::string_view link) {
  if (!link.starts_with(kWhatsAppLinkPrefix)) return false;
  link.remove_prefix(kWhatsAppLinkPrefix.size());
  std::size_t digits = 0;
  while (digits < link.size() && is_digit(link[digits])) ++digits;
  if (digits == 0) return false;
  link.remove_prefix(digits);
  if (!link.starts_with(kTextMark)) return false;
  link.remove_prefix(kTextMark.size());
  for (std::size_t i = 0; i < link.size(); ++i) {
    if (is_kept(link[i])) continue;
    // In "100%" the sign is at index 3 of 4 characters, so 5 >= 4 refuses it before any digit is
    // read.
    if (link[i] != '%' || i + 2 >= link.size() || !is_upper_hex(link[i + 1]) ||
        !is_upper_hex(link[i + 2])) {
      return false;
    }
    i += 2;
  }
  return true;
}

AppResult<void> open_whatsapp_link(std::string_view link) {
  if (!is_whatsapp_link(link)) return std::unexpected(validation_error("Not a WhatsApp link"));
  auto launched = launch_link(std::string(link));
  if (!launched) {
    return std::unexpected(
        validation_error(fmt::format("Could not open WhatsApp: {}", launched.error())));
  }
  return {};
}

}  // namespace rv::app
