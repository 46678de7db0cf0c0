/*
 * Gathers what one printed bill shows, records the print, and describes the payload's fields for
 * the wire. The settings are loaded before the database lock is taken; the sale detail, the user's
 * name and the audit entry then go through the one guard. The UPI link, the tax note and the texts
 * are worked out from values already read.
 */
#include "app/sales/bill_print.hpp"

#include "app/base/mapped.hpp"
#include "app/sales/bill_view_wire.hpp"
#include "app/sales/upi_link.hpp"
#include "domain/dates.hpp"
#include "domain/state_codes.hpp"
#include "domain/try.hpp"
#include "domain/words.hpp"
#include "storage/audit.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

std::string state_name_of(std::string_view code) {
  // A blank code and an unknown one both end as empty text, so a caller can't tell them apart.
  if (code.empty()) return {};
  return std::string(domain::gst_state_name(code).value_or(""));
}

}  // namespace

std::optional<std::string> bill_upi_uri(const ShopSettings& shop, const storage::Sale& sale) {
  // The link asks for the credit part, not the grand total: a total of 50000 with 30000 on credit
  // gives a link for 30000.
  if (!shop.show_upi_qr || shop.upi_vpa.empty() || sale.status != domain::DocStatus::Posted || sale.credit <= 0) {
    return std::nullopt;
  }
  return build_upi_uri(shop.shop_name, shop.upi_vpa, shop.upi_payee_name, sale.bill_no, sale.credit);
}

storage::StorageResult<void> audit_bill_print(storage::Db& db, const storage::RowId& user_id,
                                              const storage::RowId& bill_id, const std::string& bill_no) {
  return storage::write_audited(db, storage::AuditNote{user_id, "sales.print",
                                                       storage::AuditEntity{"sales", bill_id},
                                                       nlohmann::json{{"bill_no", bill_no}}});
}

AppResult<BillPrint> sale_print(AppState& app, const Actor& actor, const SaleIdArgs& in) {
  RV_ASSIGN(ShopSettings shop, load_settings(app));
  const std::string today = domain::today_text();
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The macros return early on an error, and the lambda catches that return: the failure lands in
  // printed and unlock_db still runs.
  auto printed = [&]() -> AppResult<BillPrint> {
    BillPrint p;
    RV_ASSIGN(p.detail, load_sale_detail(*db, actor, in.id, today));
    RV_ASSIGN(storage::User user, read_or_map(storage::get_user(*db, actor.user_id)));
    p.printed_by = std::move(user.display_name);
    p.upi_uri = bill_upi_uri(shop, p.detail.sale);
    if (shop.gst_mode == GstMode::Composition) {
      p.tax_note = "Composition taxable person, not eligible to collect tax on supplies";
    }
    // Written after the reads that can fail, so a bill that doesn't load leaves no entry. If the
    // entry fails, its error is returned in place of the payload.
    RV_TRY(read_or_map(audit_bill_print(*db, actor.user_id, p.detail.sale.id, p.detail.sale.bill_no)));
    p.amount_words = domain::amount_in_words(p.detail.sale.totals.grand_total);
    p.state_name = state_name_of(shop.state_code);
    p.customer_state_name = state_name_of(p.detail.sale.party.customer_state);
    // Moved last, because the link, the tax note and the state name above still read from shop.
    p.shop = std::move(shop);
    return p;
  }();
  unlock_db(std::move(db));
  return printed;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<BillPrint>& WireRecord<BillPrint>::layout() {
  using P = BillPrint;
  static const RecordSpec<P> s{"BillPrint",
                               {answer("detail", &P::detail), answer("shop", &P::shop),
                                answer("state_name", &P::state_name),
                                answer("customer_state_name", &P::customer_state_name),
                                answer("amount_words", &P::amount_words), answer("tax_note", &P::tax_note),
                                answer("upi_uri", &P::upi_uri), answer("printed_by", &P::printed_by)}};
  return s;
}

}  // namespace rv::app::wire
