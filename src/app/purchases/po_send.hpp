#pragma once
// Sending an order to its supplier: on paper (the order page prints it, and this only records
// the sending) or as a WhatsApp message to the supplier's number, opened in the system's
// browser. Either way the order's sent_at becomes now; a cancelled order is never sent.
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/po_detail.hpp"
#include "app/settings/shop_settings.hpp"
#include "storage/identity.hpp"

namespace rv::app {

struct SendPoArgs {
  storage::RowId id;
  bool whatsapp = false;
};

// "Purchase order {po_no} from {shop}\n", one "{n}. {name} ({pack label}) — {qty}\n" per line
// (no brackets without a pack label), "Note: {note}\n" when there is a note, then "Please send
// with the bill. Thank you." and " – {shop phone}" when the shop has one; no final line feed.
std::string build_po_message(const PoDetail& detail, const ShopSettings& shop);

// The chat number of a supplier's phone as saved: its digits only, with 91 in front of exactly
// ten; none when fewer than ten digits remain.
std::optional<std::string> po_whatsapp_number(std::string_view phone);

// Under the lock: NotFound "purchase order not found", "This order is cancelled", with whatsapp
// "Save the supplier's mobile number first"; then one transaction stamps sent_at and writes
// the audit entry "purchases.po_send" {po_no, whatsapp} against the supplier. Answers the
// WhatsApp link when asked for one.
AppResult<std::optional<std::string>> send_purchase_order(AppState& app, const Actor& actor,
                                                          const SendPoArgs& in);

// The body of send_po (the guard, purchases_write, is the caller's): send_purchase_order, then
// the link opened through the WhatsApp opener after the lock is given back. A link that can't
// be opened is the answer, and the order stays marked as sent.
AppResult<void> send_po(AppState& app, const Actor& actor, const SendPoArgs& in);

}  // namespace rv::app
