/*
 * Gathers one bill and what hangs on it into a SaleDetail. sale_detail opens the read and hands
 * its connection to load_sale_detail, which callers already holding a connection use directly. The
 * bill is read first, as the later steps need its customer and supply.
 */
#include "app/sales/sale_detail.hpp"

#include "app/auth/access.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/base/read_connection.hpp"
#include "app/sales/bill_cancellation.hpp"
#include "app/sales/bill_view_wire.hpp"
#include "app/sales/prescription_photo_wire.hpp"
#include "app/sales/sale_return_wire.hpp"
#include "app/sales/whole_pack_returns.hpp"
#include "app/sales/sale_wire.hpp"
#include "app/wire/result_fields.hpp"
#include "domain/bill_rules.hpp"
#include "domain/dates.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "storage/sales/sale_return_store.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
AppResult<SaleDetail> load_sale_detail(storage::Db& db, const Actor& actor, const storage::RowId& id,
                                       std::string_view today) {
  SaleDetail d;
  RV_ASSIGN(d.sale, read_or_map(storage::get_sale(db, id)));
  // A refusal here is part of the answer, not a failure: its message is kept and loading goes on.
  if (auto cancellable = check_bill_cancellable(db, d.sale, today); !cancellable) {
    d.cancel_blocked = cancellable.error().message;
  }
  // The lambda lets these reads stop at the first storage error, mapped once below. Order matters:
  // photos need request_id, and whole_pack_lines needs the lines.
  auto rest = [&]() -> storage::StorageResult<void> {
    RV_ASSIGN(d.returns, storage::list_bill_returns(db, id));
    RV_ASSIGN(d.request_id, storage::load_sale_request_id(db, id));
    RV_ASSIGN(d.rx, storage::list_rx_images(db, d.request_id));
    RV_ASSIGN(d.lines, storage::list_sale_lines(db, id));
    RV_ASSIGN(d.whole_pack_lines, whole_pack_lines(db, id, d.lines));
    RV_ASSIGN(d.payments, storage::list_sale_payments(db, id));
    if (d.sale.party.customer_id) {
      RV_ASSIGN(d.customer_balance, get_khata_balance(db, *d.sale.party.customer_id));
    }
    return {};
  }();
  RV_TRY(read_or_map(std::move(rest)));
  // Costs are cleared after loading, before the detail leaves this function.
  if (!actor_has_permission(actor, Permission::CostView)) {
    for (auto& line : d.lines) line.cost.reset();
  }
  d.title = std::string(domain::bill_title(d.sale.supply));
  return d;
}

AppResult<SaleDetail> sale_detail(AppState& app, const Actor& actor, const SaleIdArgs& in) {
  const std::string today = domain::today_text();
  RV_ASSIGN(ReadGuard db, read_db(app));
  auto detail = load_sale_detail(*db, actor, in.id, today);
  end_read(std::move(db));
  return detail;
}


}  // namespace rv::app
