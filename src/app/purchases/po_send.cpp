/*
 * Builds the supplier's copy of an order, records that it was sent and, when asked, opens it as a
 * chat. send_po calls send_purchase_order, which does its database work under the app lock and
 * hands back a link or none, and only then opens the link. The number and the message are worked
 * out before the write, so a refusal leaves nothing marked as sent.
 */
#include "app/purchases/po_send.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/base/transaction.hpp"
#include "app/links/whatsapp_link.hpp"
#include "app/purchases/po_receipts.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/purchases/purchase_order_store.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {

std::string build_po_message(const PoDetail& detail, const ShopSettings& shop) {
  std::string message = fmt::format("Purchase order {} from {}\n", detail.po.po_no,
                                    shop.shop_name.empty() ? "our pharmacy" : shop.shop_name);
  int n = 0;
  for (const storage::PurchaseOrderLine& line : detail.lines) {
    // The label brings its own leading space, so a line without one reads "2. Pan 40 — 3" with no
    // gap left over.
    const std::string label = line.pack_label.empty() ? "" : fmt::format(" ({})", line.pack_label);
    message += fmt::format("{}. {}{} — {}\n", ++n, line.name, label, line.qty);
  }
  if (!detail.po.note.empty()) message += fmt::format("Note: {}\n", detail.po.note);
  message += "Please send with the bill. Thank you.";
  if (!shop.phone.empty()) message += fmt::format(" – {}", shop.phone);
  return message;
}

std::optional<std::string> po_whatsapp_number(std::string_view phone) {
  // Spaces, dashes or a "+" in the saved phone would otherwise go into the link as they are.
  std::string digits;
  for (char c : phone) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() < 10) return std::nullopt;
  // Ten digits are taken as a number without its country code: "98765-43210" becomes 919876543210,
  // while 919876543210 has twelve and stays as it is.
  return digits.size() == 10 ? "91" + digits : digits;
}

AppResult<std::optional<std::string>> send_purchase_order(AppState& app, const Actor& actor,
                                                          const SendPoArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Early returns inside the lambda leave only the lambda, so unlock_db below is reached on
  // refusals too.
  auto sent = [&]() -> AppResult<std::optional<std::string>> {
    // The message takes its shop from settings, so the defaults are enough here.
    RV_ASSIGN(PoDetail detail, load_po_detail(*db, in.id, shop_settings_defaults()));
    if (detail.po.status == PoStatus::Cancelled) {
      return std::unexpected(validation_error("This order is cancelled"));
    }
    std::optional<std::string> link;
    if (in.whatsapp) {
      auto number = po_whatsapp_number(detail.supplier.phone);
      if (!number) return std::unexpected(validation_error("Save the supplier's mobile number first"));
      link = build_whatsapp_link(*number, build_po_message(detail, settings));
    }
    // Filed against the supplier; po_no in the data tells which order it was.
    AuditNote note{actor.user_id, "purchases.po_send", storage::supplier_entity(detail.po.supplier_id),
                   nlohmann::json{{"po_no", detail.po.po_no}, {"whatsapp", in.whatsapp}}};
    RV_TRY(in_transaction(*db, std::move(note), [&](storage::Db& tx) {
      return storage::mark_po_sent(tx, actor.identity, in.id, domain::now_ms());
    }));
    return link;
  }();
  unlock_db(std::move(db));
  return sent;
}

AppResult<void> send_po(AppState& app, const Actor& actor, const SendPoArgs& in) {
  RV_ASSIGN(std::optional<std::string> link, send_purchase_order(app, actor, in));
  if (link) return open_whatsapp_link(*link);
  return {};
}

}  // namespace rv::app
