#pragma once
// The bills list and the purchase board's bills: the filtered count and sum, one page of bills
// newest first, and the posted bills the board shows. The caller holds the database lock, so
// the count and the page agree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

struct PurchaseListQuery {
  std::string from{};  // first received date "%Y-%m-%d"; empty: no lower bound
  std::string to{};    // last received date; empty: no upper bound
  std::string q{};     // GRN number, invoice number or supplier name anywhere
  std::optional<RowId> supplier_id{};
  std::optional<RowId> po_id{};
  std::optional<domain::DocStatus> status{};  // none: posted and cancelled
  std::int64_t limit = 0;   // clamped to 1..500
  std::int64_t offset = 0;  // below 0 counts as 0
};

struct PurchaseListRow {
  RowId id;
  std::string grn_no;
  std::string received_date;
  RowId supplier_id;
  std::string supplier_name;
  std::string invoice_no;
  std::string invoice_date;
  std::int64_t items = 0;
  domain::Paise total = 0;
  domain::DocStatus status = domain::DocStatus::Posted;
  std::optional<std::string> by_name;
  domain::Paise due = 0;  // left 0 here: what is owed comes from the supplier's dues
  std::string due_date;   // '' when the invoice date can't be read
};

struct PurchaseListPage {
  std::vector<PurchaseListRow> rows;
  std::int64_t total = 0;    // bills matching, all pages
  domain::Paise amount = 0;  // their posted totals, all pages
};

struct PurchaseBoardRow {
  RowId id;
  std::string grn_no;
  std::string invoice_no;
  std::string received_date;
  RowId supplier_id;
  std::string supplier_name;
  domain::Paise total = 0;
  std::int64_t items = 0;
  std::string due_date;  // '' when the invoice date can't be read
};

// Live bills newest received first; the count and the posted amount cover every match.
StorageResult<PurchaseListPage> query_purchase_page(Db& db, const PurchaseListQuery& query);

// The purchase board's posted bills: received on or after `since`, or of a supplier still owed
// money; newest first, at most 2000.
StorageResult<std::vector<PurchaseBoardRow>> load_purchase_board_rows(Db& db, std::string_view since);

}  // namespace rv::storage
