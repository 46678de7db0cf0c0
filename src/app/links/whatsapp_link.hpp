#pragma once
// WhatsApp click-to-chat links (khata reminders, purchase orders): the fixed prefix, the
// recipient's number, "?text=" and the percent-encoded message. The opener hands a link to
// the system only when it has exactly that form, so nothing else can reach the launcher.
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/links/percent_encode.hpp"

namespace rv::app {

inline constexpr std::string_view kWhatsAppLinkPrefix = "https://wa.me/";

// The prefix, the number, "?text=" and the message percent-encoded with kUnreservedMarks.
std::string build_whatsapp_link(std::string_view number, std::string_view message);

// Exactly what build_whatsapp_link makes: the prefix, one or more ASCII digits, "?text=", then
// only kept characters and "%XX" escapes with upper-case hex digits.
bool is_whatsapp_link(std::string_view link);

// Refuses anything but is_whatsapp_link with Validation "Not a WhatsApp link"; otherwise starts
// the system's default application for the link (as one argument, never through a shell) and
// does not wait for it. Not started: Validation "Could not open WhatsApp: {}" with the reason.
AppResult<void> open_whatsapp_link(std::string_view link);

}  // namespace rv::app
