#include "app/customers/khata_promises.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "app/customers/customer_store.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/frame/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/text_field.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kMaxDaysAhead = 366;

constexpr std::string_view kOpenPromiseSql =
    "SELECT p.id, p.promised_on, p.amount, p.note, p.created_at FROM khata_promises p\n"
    "WHERE p.customer_id = ?1 AND p.deleted_at IS NULL\n"
    "AND NOT EXISTS (SELECT 1 FROM khata k WHERE k.customer_id = p.customer_id\n"
    "AND k.kind = 'payment' AND k.created_at > p.created_at)\n"
    "ORDER BY p.created_at DESC LIMIT 1";

// One step over a statement whose first column is an id: the id, none at the end, or the
// failure of the read (a text that is no UUID among them).
storage::StorageResult<std::optional<storage::RowId>> read_next_id(storage::Stmt& stmt) {
  return storage::next_row(stmt,
                           [](const storage::Stmt& row) { return storage::column_row_id(row, 0); });
}

}  // namespace

storage::StorageResult<std::int64_t> clear_khata_promises(storage::Db& db, const Actor& actor,
                                                          const storage::RowId& customer_id) {
  std::vector<storage::RowId> ids;
  {
    RV_ASSIGN(auto stmt, db.prepare("SELECT id FROM khata_promises WHERE customer_id = ?1 "
                                    "AND deleted_at IS NULL"));
    stmt.bind(1, customer_id.text());
    for (;;) {
      RV_ASSIGN(std::optional<storage::RowId> id, read_next_id(stmt));
      if (!id) break;
      ids.push_back(*id);
    }
  }
  for (const storage::RowId& id : ids) {
    RV_TRY(storage::soft_delete(db, kKhataPromisesTable, actor.identity, id));
  }
  return static_cast<std::int64_t>(ids.size());
}

AppResult<void> write_khata_promise(storage::Db& db, const Actor& actor,
                                    const storage::RowId& customer_id, std::string_view promised_on,
                                    domain::Paise amount, std::string_view note) {
  AuditNote audit{actor.user_id, "khata.promise", customer_entity(customer_id),
                  nlohmann::json{{"amount", amount}, {"promised_on", promised_on}}};
  return in_transaction(db, std::move(audit), [&](storage::Db& tx) -> storage::StorageResult<void> {
    RV_TRY(clear_khata_promises(tx, actor, customer_id));
    return storage::insert_row(tx, kKhataPromisesTable, actor.identity, storage::new_row_id(),
                               {{"customer_id", customer_id},
                                {"promised_on", promised_on},
                                {"amount", amount},
                                {"note", note}});
  });
}

AppResult<void> save_khata_promise_checked(AppState& app, const Actor& actor,
                                           const KhataPromiseArgs& in) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  const auto date = domain::parse_date(domain::trim_unicode(in.promised_on));
  if (!date) return std::unexpected(validation_error("Promise date is not a valid date"));
  const std::int64_t ahead = domain::days_apart(*date, today);
  if (ahead < 0) return std::unexpected(validation_error("The promise date is in the past"));
  if (ahead > kMaxDaysAhead)
    return std::unexpected(validation_error("The promise date is too far ahead"));
  if (in.amount < 0) return std::unexpected(validation_error("Amount can't be negative"));
  if (in.amount > domain::kMaxEnteredAmount)
    return std::unexpected(amount_over_cap_error("Amount"));
  auto note = domain::clean_text_field(in.note, 200, "Note");
  if (!note) return std::unexpected(domain_error_bare(note.error()));

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto customer = load_customer(*db, in.customer_id);
  if (!customer) return std::unexpected(map_storage_error(customer.error()));
  if (customer->balance <= 0)
    return std::unexpected(validation_error("Nothing is due from this customer"));
  auto written =
      write_khata_promise(*db, actor, in.customer_id, domain::format_date(*date), in.amount, *note);
  unlock_db(std::move(db));
  return written;
}

AppResult<void> clear_khata_promise(AppState& app, const Actor& actor, const CustomerIdArgs& in) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto cleared = [&]() -> storage::StorageResult<bool> {
    RV_ASSIGN(auto found,
              db->query_row("SELECT 1 FROM customers WHERE id = ?1 AND deleted_at IS NULL",
                            in.customer_id.text()));
    if (!found) return false;
    RV_TRY(storage::write_audited(
        *db, {actor.user_id, "khata.promise_clear", customer_entity(in.customer_id)},
        [&](storage::Db& tx, storage::AuditNote& note) -> storage::StorageResult<void> {
          RV_ASSIGN(std::int64_t count, clear_khata_promises(tx, actor, in.customer_id));
          note.recorded = count > 0;
          return {};
        }));
    return true;
  }();
  unlock_db(std::move(db));
  if (!cleared) return std::unexpected(map_storage_error(cleared.error()));
  if (!*cleared) return std::unexpected(AppError::not_found("customer not found"));
  return {};
}

storage::StorageResult<storage::Stmt> prepare_open_promise(storage::Db& db) {
  return db.prepare(kOpenPromiseSql);
}

storage::StorageResult<std::optional<KhataPromise>> find_open_promise(
    storage::Stmt& stmt, std::string_view customer_id) {
  stmt.reset();
  stmt.bind(1, customer_id);
  return storage::next_row(stmt,
                           [](const storage::Stmt& row) -> storage::StorageResult<KhataPromise> {
                             KhataPromise p;
                             RV_ASSIGN(p.id, storage::column_row_id(row, 0));
                             p.promised_on = row.text(1);
                             p.amount = row.int64(2);
                             p.note = row.text(3);
                             p.created_at = row.int64(4);
                             return p;
                           });
}

}  // namespace rv::app
