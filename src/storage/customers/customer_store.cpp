#include "storage/customers/customer_store.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {
namespace {

// The shop's dues: the sum of the positive balances and how many owe, deleted customers
// included.
struct KhataDues {
  domain::Paise total_due = 0;
  std::int64_t with_dues = 0;
};

// The counter search's page, before its customers are read: a customer's rowid and the moment
// it is ordered by.
struct CounterVisit {
  std::int64_t rowid = 0;
  std::int64_t at = 0;
};

// A bill as the walk over the newest bills meets it.
struct CounterBill {
  std::optional<std::string> customer_id;
  std::int64_t at = 0;
};

// The counter's order: a customer's newest bill of any status (when added, for one without a
// bill), newest first; of two at the same moment, the one added later.
constexpr std::string_view kCounterVisitSql =
    "coalesce((SELECT max(s.created_at) FROM sales s WHERE s.customer_id = c.id), c.created_at)";

// The customers who owe but are switched off or deleted, from the few such customers.
constexpr std::string_view kGoneOwingSql =
    "SELECT count(*) FROM customers c INDEXED BY customers_gone CROSS JOIN customer_balances b ON b.customer_id = c.id "
    "WHERE (c.deleted_at IS NOT NULL OR c.active = 0) AND b.balance > 0";

}  // namespace

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace customer_rows {
using namespace row;

// Over customers c: the record with its balance, latest posted bill and latest reminder.
constexpr auto kCustomer = row_layout(
    col<Id>("c.id", &Customer::id),
    col<Text>("c.name", &Customer::name),
    col<Text>("c.phone", &Customer::phone),
    col<Text>("c.address", &Customer::address),
    col<Text>("c.gstin", &Customer::gstin),
    col<Text>("c.state_code", &Customer::state_code),
    col<I64>("c.credit_limit", &Customer::credit_limit),
    col<Text>("c.notes", &Customer::notes),
    col<Bool>("c.active", &Customer::active),
    col<I64>("c.version", &Customer::version),
    col<I64>(kCustomerBalanceSql, &Customer::balance),
    col<OptI64>("(SELECT max(s.created_at) FROM sales s WHERE s.customer_id = c.id AND s.status = 'posted')",
                &Customer::last_bill_at),
    col<OptI64>("(SELECT max(r.created_at) FROM khata_reminders r WHERE r.customer_id = c.id)",
                &Customer::last_reminded_at));

// Over customer_balances.
constexpr auto kDues = row_layout(
    col<I64>("coalesce(sum(balance), 0)", &KhataDues::total_due),
    col<I64>("count(*)", &KhataDues::with_dues));

// Over customers c: each match by its last visit, and one added with no bill by when.
constexpr auto kVisit = row_layout(
    col<I64>("c.rowid", &CounterVisit::rowid),
    col<I64>(kCounterVisitSql, &CounterVisit::at));
constexpr auto kAdded = row_layout(
    col<I64>("c.rowid", &CounterVisit::rowid),
    col<I64>("c.created_at", &CounterVisit::at));
// The rowid of a bill's customer; the visit's moment is the bill's.
constexpr auto kMatched = row_layout(col<I64>("c.rowid", &CounterVisit::rowid));

// Over sales.
constexpr auto kBill = row_layout(
    col<OptText>("customer_id", &CounterBill::customer_id),
    col<I64>("created_at", &CounterBill::at));

}  // namespace customer_rows

namespace {

constexpr std::int64_t kMaxPageRows = 500;
constexpr std::int64_t kCounterSearchRows = 30;

// Which of the two searches a filter is for: they differ only in the SQL they make.
enum class SearchFor { List, Counter };

struct SearchFilter {
  std::string condition;
  std::string param;  // bound as ?1
  // For a name: the row ids of every customer whose name matches, live or not, read from the
  // name index alone; a scan of the index is far cheaper than one of the table.
  std::string named_rowids;
};

SearchFilter customer_search_filter(std::string_view q, SearchFor use) {
  const std::string_view text = domain::trim_unicode(q);
  if (text.empty()) return {use == SearchFor::List ? "?1 = ''" : "1", "", ""};
  std::string digits = keep_digits(text);
  std::size_t visible = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const domain::CodePoint cp = domain::decode_utf8_at(text, pos);
    if (!domain::is_unicode_white_space(cp.value)) ++visible;
    pos += cp.size;
  }
  if (!digits.empty() && digits.size() == visible) {
    // Phones hold digits only, so the ones beginning with the digits lie between them and the
    // digits followed by ':' (the character after '9'): the range lets the phone index serve.
    if (use == SearchFor::List) {
      return {"c.phone <> '' AND c.phone >= ?1 AND c.phone < ?1 || ':' AND c.phone LIKE ?1 || '%'",
              std::move(digits), ""};
    }
    return {"c.phone <> '' AND c.phone >= rtrim(?1, '*') AND c.phone < rtrim(?1, '*') || ':' "
            "AND c.phone GLOB ?1",
            digits + "*", ""};
  }
  return {"c.name LIKE '%' || ?1 || '%' ESCAPE '\\'", escape_like(text),
          "SELECT n.rowid FROM customers n INDEXED BY customers_name WHERE n.name LIKE '%' || ?1 || '%' ESCAPE '\\'"};
}

// The customers of these rowids, in this order, each row's balance, latest bill and latest
// reminder worked out for it alone.
StorageResult<std::vector<Customer>> read_customers_in_order(Db& db, const std::vector<std::int64_t>& rowids) {
  static const std::string sql =
      fmt::format("SELECT {} JOIN json_each(?1) AS p ON c.rowid = p.value ORDER BY p.key", customer_columns());
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, fmt::format("[{}]", fmt::join(rowids, ",")));
  return collect_customer_rows(stmt);
}

}  // namespace

AuditEntity customer_entity(const RowId& id) {
  return {std::string(kCustomersTable), id};
}

std::string_view customer_columns() {
  static const std::string columns =
      fmt::format("{} FROM customers c", row::select_list(customer_rows::kCustomer));
  return columns;
}

StorageResult<Customer> map_customer_row(const Stmt& stmt) {
  return row::read_row(customer_rows::kCustomer, stmt);
}

StorageResult<std::optional<Customer>> next_customer_row(Stmt& stmt) {
  return next_row(stmt, map_customer_row);
}

StorageResult<std::vector<Customer>> collect_customer_rows(Stmt& stmt) {
  return collect_rows(stmt, map_customer_row);
}

StorageResult<Customer> load_customer(Db& db, const RowId& id) {
  static const std::string sql =
      fmt::format("SELECT {} WHERE c.id = ?1 AND c.deleted_at IS NULL", customer_columns());
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  RV_ASSIGN(std::optional<Customer> row, next_customer_row(stmt));
  if (!row) return std::unexpected(StorageError::not_found("customer"));
  return std::move(*row);
}

StorageResult<std::optional<RowId>> find_duplicate_customer(
    Db& db, std::string_view name, std::string_view phone,
    const std::optional<RowId>& own) {
  const std::string own_text = own ? own->text() : std::string();
  RV_ASSIGN(auto row,
            db.query_row("SELECT id FROM customers WHERE deleted_at IS NULL AND active = 1 "
                         "AND lower(name) = lower(?1) AND phone = ?2 AND id <> ?3 LIMIT 1",
                         name, phone, own_text));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

std::string keep_digits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

namespace {

Columns customer_values(const CustomerFields& f) {
  return {{"name", f.name},   {"phone", f.phone},           {"address", f.address},
          {"gstin", f.gstin}, {"state_code", f.state_code}, {"credit_limit", f.credit_limit},
          {"notes", f.notes}};
}

}  // namespace

StorageResult<void> insert_customer(Db& db, const InstallIdentity& identity, const RowId& id,
                                    const CustomerFields& fields) {
  return insert_row(db, kCustomersTable, identity, id, customer_values(fields));
}

StorageResult<void> update_customer(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                    const CustomerFields& fields) {
  return update_row(db, kCustomersTable, identity, id, version, customer_values(fields));
}

namespace {

// From the kept balances of those who owe: a walk of their index, no sum over the khata.
StorageResult<KhataDues> read_khata_dues(Db& db) {
  static const std::string sql = fmt::format("SELECT {} FROM customer_balances WHERE balance > 0",
                                             row::select_list(customer_rows::kDues));
  RV_ASSIGN(auto row, db.query_row(sql));
  if (!row) return std::unexpected(Db::no_row_error());
  return row::read_row(customer_rows::kDues, *row);
}

}  // namespace

StorageResult<CustomerPage> query_customer_page(Db& db, const CustomerQuery& query) {
  const SearchFilter filter = customer_search_filter(query.q, SearchFor::List);
  const std::string where = fmt::format("c.deleted_at IS NULL AND c.active = 1 AND {}", filter.condition);
  CustomerPage page;
  RV_ASSIGN(const KhataDues shop_dues, read_khata_dues(db));
  page.total_due = shop_dues.total_due;
  page.with_dues = shop_dues.with_dues;
  const std::int64_t limit = std::clamp<std::int64_t>(query.limit, 1, kMaxPageRows);
  const std::int64_t offset = std::max<std::int64_t>(query.offset, 0);
  if (query.dues_only) {
    // Only the customers who owe are visited, newest largest balance first from the index of
    // the positive balances, each looked up by id in the live customers' index, which holds the
    // name that breaks a tie: the walk stops at the page, and no customer's row is read but the
    // page's. (Left to itself the planner takes the id's unique index and reads every owing
    // customer's row.)
    constexpr std::string_view kOwing =
        "customer_balances b CROSS JOIN customers c INDEXED BY customers_live_name ON c.id = b.customer_id";
    const std::string owing_where = fmt::format("b.balance > 0 AND {}", where);
    if (domain::trim_unicode(query.q).empty()) {
      // Without a search, those who owe less the few who owe and are switched off or deleted.
      RV_ASSIGN(const std::int64_t gone, db.query_int(kGoneOwingSql));
      page.total = shop_dues.with_dues - gone;
    } else {
      RV_ASSIGN(page.total, db.query_int(fmt::format("SELECT count(*) FROM {} WHERE {}", kOwing, owing_where),
                                         filter.param));
    }
    RV_ASSIGN(auto chosen, db.prepare(fmt::format("SELECT c.rowid FROM {} WHERE {} "
                                                  "ORDER BY b.balance DESC, c.name COLLATE NOCASE LIMIT ?2 OFFSET ?3",
                                                  kOwing, owing_where)));
    chosen.bind_all(filter.param, limit, offset);
    RV_ASSIGN(const std::vector<std::int64_t> rowids,
              collect_rows(chosen, [](const Stmt& row) -> StorageResult<std::int64_t> { return row.int64(0); }));
    if (!rowids.empty()) {
      RV_ASSIGN(page.rows, read_customers_in_order(db, rowids));
    }
    return page;
  }
  RV_ASSIGN(page.total,
            db.query_int(fmt::format("SELECT count(*) FROM customers c WHERE {}", where), filter.param));
  RV_ASSIGN(auto stmt, db.prepare(fmt::format("SELECT {} WHERE {} ORDER BY c.name COLLATE NOCASE, c.phone LIMIT ?2 OFFSET ?3",
                                              customer_columns(), where)));
  stmt.bind_all(filter.param, limit, offset);
  RV_ASSIGN(page.rows, collect_customer_rows(stmt));
  return page;
}

namespace {

// Below this many matches each one's last visit is looked up; from it on the newest bills are
// walked instead, where the matches are met soon.
constexpr std::int64_t kCounterVisitLookups = 2000;
// How many customers a walk over the newest bills checks before it gives way to the lookups.
constexpr std::size_t kCounterWalkCustomers = 4000;

bool visited_later(const CounterVisit& a, const CounterVisit& b) {
  return a.at != b.at ? a.at > b.at : a.rowid > b.rowid;
}

// The first page of the matches by their last visit, each match's visit looked up.
StorageResult<std::vector<CounterVisit>> counter_visits_by_lookup(Db& db, const SearchFilter& filter) {
  RV_ASSIGN(auto stmt, db.prepare(fmt::format("SELECT {4} FROM customers c\n"
                                              "WHERE c.deleted_at IS NULL AND c.active = 1 AND {1}{2}{3}\n"
                                              "ORDER BY {0} DESC, c.rowid DESC LIMIT ?2",
                                              kCounterVisitSql, filter.condition,
                                              filter.named_rowids.empty() ? "" : " AND c.rowid IN ",
                                              filter.named_rowids.empty() ? "" : "(" + filter.named_rowids + ")",
                                              row::select_list(customer_rows::kVisit))));
  stmt.bind_all(filter.param, kCounterSearchRows);
  return collect_rows(stmt, row::row_reader(customer_rows::kVisit));
}

// The same page from the newest bills backwards: a customer's first bill met is its last
// visit. Once a page of matches is found, the bills of the same moment as its last are still
// read, so every customer who visited later is among those met, or has no bill at all and was
// added since. None when the walk meets too many customers or runs out of bills first.
StorageResult<std::optional<std::vector<CounterVisit>>> counter_visits_by_walk(Db& db, const SearchFilter& filter) {
  static const std::string bills_sql =
      fmt::format("SELECT {} FROM sales ORDER BY created_at DESC", row::select_list(customer_rows::kBill));
  RV_ASSIGN(auto bills, db.prepare(bills_sql));
  RV_ASSIGN(auto match, db.prepare(fmt::format("SELECT {} FROM customers c\n"
                                               "WHERE c.id = ?2 AND c.deleted_at IS NULL AND c.active = 1 AND {}",
                                               row::select_list(customer_rows::kMatched), filter.condition)));
  std::unordered_set<std::string> met;
  std::vector<CounterVisit> found;
  const auto page_full = [&] { return std::ssize(found) >= kCounterSearchRows; };
  while (true) {
    RV_ASSIGN(std::optional<CounterBill> bill, next_row(bills, row::row_reader(customer_rows::kBill)));
    if (!bill) break;
    const std::int64_t at = bill->at;
    if (page_full() && at < found.back().at) break;
    if (!bill->customer_id) continue;
    const auto [customer, first_met] = met.insert(std::move(*bill->customer_id));
    if (!first_met) continue;
    if (met.size() > kCounterWalkCustomers) return std::nullopt;
    match.reset();
    match.bind_all(filter.param, *customer);
    RV_ASSIGN(std::optional<CounterVisit> matched, next_row(match, row::row_reader(customer_rows::kMatched)));
    if (matched && (!page_full() || at == found.back().at)) found.push_back({matched->rowid, at});
  }
  if (!page_full()) return std::nullopt;
  RV_ASSIGN(auto added, db.prepare(fmt::format("SELECT {} FROM customers c\n"
                                               "WHERE c.deleted_at IS NULL AND c.active = 1 AND c.created_at >= ?2 "
                                               "AND {}\nAND NOT EXISTS (SELECT 1 FROM sales s WHERE s.customer_id = c.id)",
                                               row::select_list(customer_rows::kAdded), filter.condition)));
  added.bind_all(filter.param, found.back().at);
  RV_ASSIGN(std::vector<CounterVisit> new_ones, collect_rows(added, row::row_reader(customer_rows::kAdded)));
  found.insert(found.end(), new_ones.begin(), new_ones.end());
  std::ranges::sort(found, visited_later);
  found.resize(static_cast<std::size_t>(kCounterSearchRows));
  return found;
}

}  // namespace

StorageResult<std::vector<Customer>> search_counter_customers(Db& db, std::string_view q) {
  const SearchFilter filter = customer_search_filter(q, SearchFor::Counter);
  // Past a handful the count need not be exact: it only chooses the way to the page.
  const std::string counted =
      filter.named_rowids.empty()
          ? fmt::format("SELECT 1 FROM customers c WHERE c.deleted_at IS NULL AND c.active = 1 AND {}", filter.condition)
          : filter.named_rowids;
  RV_ASSIGN(const std::int64_t matches,
            db.query_int(fmt::format("SELECT count(*) FROM ({} LIMIT ?2)", counted), filter.param,
                         kCounterVisitLookups));
  std::optional<std::vector<CounterVisit>> page;
  if (matches >= kCounterVisitLookups) {
    RV_ASSIGN(page, counter_visits_by_walk(db, filter));
  }
  if (!page) {
    RV_ASSIGN(page, counter_visits_by_lookup(db, filter));
  }
  // Balances and reminders are worked out for the page's rows only.
  std::vector<std::int64_t> rowids;
  for (const CounterVisit& visit : *page) rowids.push_back(visit.rowid);
  return read_customers_in_order(db, rowids);
}

}  // namespace rv::storage
