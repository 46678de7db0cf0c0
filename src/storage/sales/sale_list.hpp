#pragma once
// The bill list: the filtered count and sum, and one page of bills newest first. The caller
// holds the database lock, so the count and the page agree. A range of dates walks only the
// bills made between the first and last moments kept for its dates (sale_days), and a filter of
// dates and status alone is counted from the figures kept for them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

struct SaleQuery {
  std::string from;  // first bill date "%Y-%m-%d"; empty: no lower bound
  std::string to;    // last bill date; empty: no upper bound
  std::string q;     // bill number, customer or patient name anywhere, or the phone's start
  std::optional<RowId> customer_id;
  std::optional<domain::DocStatus> status;  // none: posted and cancelled
  std::int64_t limit = 0;   // clamped to 1..500
  std::int64_t offset = 0;  // below 0 counts as 0
};

struct SaleListRow {
  RowId id;
  std::string bill_no;
  std::string bill_date;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  domain::DocStatus status = domain::DocStatus::Posted;
  std::string customer_name;
  std::string customer_phone;
  std::int64_t items = 0;  // line rows of the bill
  domain::Paise grand_total = 0;
  domain::Paise credit = 0;
  domain::Paise returned = 0;  // totals of its live returns
};

struct SaleListPage {
  std::vector<SaleListRow> rows;
  std::int64_t total = 0;     // matching bills of every status, all pages
  domain::Paise amount = 0;   // grand totals of the matching posted bills, all pages
};

StorageResult<SaleListPage> query_sale_page(Db& db, const SaleQuery& query);

}  // namespace rv::storage
