#include "storage/customers/customer_store.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {
namespace {

constexpr std::int64_t kMaxPageRows = 500;
constexpr std::int64_t kCounterSearchRows = 30;

// Which of the two searches a filter is for: they differ only in the SQL they make.
enum class SearchFor { List, Counter };

struct SearchFilter {
  std::string condition;
  std::string param;  // bound as ?1
};

SearchFilter customer_search_filter(std::string_view q, SearchFor use) {
  const std::string_view text = domain::trim_unicode(q);
  if (text.empty()) return {use == SearchFor::List ? "?1 = ''" : "1", ""};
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
              std::move(digits)};
    }
    return {"c.phone <> '' AND c.phone >= rtrim(?1, '*') AND c.phone < rtrim(?1, '*') || ':' "
            "AND c.phone GLOB ?1",
            digits + "*"};
  }
  return {"c.name LIKE '%' || ?1 || '%' ESCAPE '\\'", escape_like(text)};
}

}  // namespace

AuditEntity customer_entity(const RowId& id) {
  return {std::string(kCustomersTable), id};
}

std::string_view customer_columns() {
  static const std::string columns = fmt::format(
      "c.id, c.name, c.phone, c.address, c.gstin, c.state_code, c.credit_limit, c.notes, "
      "c.active, c.version, {}, "
      "(SELECT max(s.created_at) FROM sales s WHERE s.customer_id = c.id AND s.status = 'posted'), "
      "(SELECT max(r.created_at) FROM khata_reminders r WHERE r.customer_id = c.id) "
      "FROM customers c",
      kCustomerBalanceSql);
  return columns;
}

StorageResult<Customer> map_customer_row(const Stmt& stmt) {
  Customer c;
  RV_ASSIGN(c.id, column_row_id(stmt, 0));
  c.name = stmt.text(1);
  c.phone = stmt.text(2);
  c.address = stmt.text(3);
  c.gstin = stmt.text(4);
  c.state_code = stmt.text(5);
  c.credit_limit = stmt.int64(6);
  c.notes = stmt.text(7);
  c.active = stmt.int64(8) != 0;
  c.version = stmt.int64(9);
  c.balance = stmt.int64(10);
  c.last_bill_at = stmt.opt_int64(11);
  c.last_reminded_at = stmt.opt_int64(12);
  return c;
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

Columns build_customer_values(const CustomerFields& f) {
  return {{"name", f.name},   {"phone", f.phone},           {"address", f.address},
          {"gstin", f.gstin}, {"state_code", f.state_code}, {"credit_limit", f.credit_limit},
          {"notes", f.notes}};
}

namespace {

StorageResult<KhataDues> read_khata_dues(Db& db, std::optional<KhataDues>& known) {
  RV_ASSIGN(const std::int64_t newest, db.query_int("SELECT coalesce(max(rowid), 0) FROM khata"));
  if (known && known->as_of_rowid == newest) return *known;
  RV_ASSIGN(auto row, db.query_row("SELECT coalesce(sum(b), 0), count(*) FROM "
                                   "(SELECT sum(amount) AS b FROM khata GROUP BY customer_id "
                                   "HAVING sum(amount) > 0)"));
  if (!row) return std::unexpected(Db::no_row_error());
  known = KhataDues{newest, row->int64(0), row->int64(1)};
  return *known;
}

}  // namespace

StorageResult<CustomerPage> query_customer_page(Db& db, const CustomerQuery& query) {
  std::optional<KhataDues> fresh;
  return query_customer_page(db, query, fresh);
}

StorageResult<CustomerPage> query_customer_page(Db& db, const CustomerQuery& query,
                                                std::optional<KhataDues>& known) {
  const SearchFilter filter = customer_search_filter(query.q, SearchFor::List);
  const std::string where = fmt::format("c.deleted_at IS NULL AND c.active = 1 AND {}", filter.condition);
  CustomerPage page;
  RV_ASSIGN(const KhataDues shop_dues, read_khata_dues(db, known));
  page.total_due = shop_dues.total_due;
  page.with_dues = shop_dues.with_dues;
  std::string sql;
  if (query.dues_only) {
    // Every balance in one pass over the khata index, rather than one look-up per customer;
    // the page is chosen first, so that its columns are worked out for its rows only.
    constexpr std::string_view kOwing =
        "customers c JOIN (SELECT customer_id, sum(amount) AS due FROM khata GROUP BY customer_id "
        "HAVING sum(amount) > 0) b ON b.customer_id = c.id";
    RV_ASSIGN(page.total, db.query_int(fmt::format("SELECT count(*) FROM {} WHERE {}", kOwing, where),
                                       filter.param));
    sql = fmt::format(
        "SELECT {} WHERE c.rowid IN (SELECT c.rowid FROM {} WHERE {} ORDER BY b.due DESC, c.name COLLATE NOCASE "
        "LIMIT ?2 OFFSET ?3) ORDER BY {} DESC, c.name COLLATE NOCASE",
        customer_columns(), kOwing, where, kCustomerBalanceSql);
  } else {
    RV_ASSIGN(page.total,
              db.query_int(fmt::format("SELECT count(*) FROM customers c WHERE {}", where), filter.param));
    sql = fmt::format("SELECT {} WHERE {} ORDER BY c.name COLLATE NOCASE, c.phone LIMIT ?2 OFFSET ?3",
                      customer_columns(), where);
  }
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(filter.param, std::clamp<std::int64_t>(query.limit, 1, kMaxPageRows),
                std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_customer_rows(stmt));
  return page;
}

StorageResult<std::vector<Customer>> search_counter_customers(Db& db, std::string_view q) {
  const SearchFilter filter = customer_search_filter(q, SearchFor::Counter);
  // The page is chosen first, so that balances and reminders are worked out for its rows only.
  constexpr std::string_view kLastVisit =
      "coalesce((SELECT max(s.created_at) FROM sales s WHERE s.customer_id = c.id), c.created_at) DESC";
  RV_ASSIGN(
      auto stmt,
      db.prepare(fmt::format(
          "SELECT {}\nWHERE c.rowid IN (SELECT c.rowid FROM customers c\n"
          "WHERE c.deleted_at IS NULL AND c.active = 1 AND {}\nORDER BY {}\nLIMIT ?2)\nORDER BY {}",
          customer_columns(), filter.condition, kLastVisit, kLastVisit)));
  stmt.bind_all(filter.param, kCounterSearchRows);
  return collect_customer_rows(stmt);
}

}  // namespace rv::storage
