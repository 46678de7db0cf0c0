#pragma once
// A record's row described once: the columns a store selects, each with the member it fills and
// how its value is read, in select order. The same declaration gives the SELECT list and the
// mapper, so a column cannot be read from another's place.
//
//   inline constexpr auto kNoteRow = row_layout(
//       col<Id>("r.id", &Note::id),
//       col<Text>("r.dn_no", &Note::dn_no),
//       col<Enum<&domain::parse_supply>>("r.supply", &Note::supply),
//       col<DocTotalsCols>("r.gross, r.discount, r.taxable, r.cgst, r.sgst, r.igst, r.round_off, "
//                          "r.total", &Note::totals));
//   ... fmt::format("SELECT {} FROM purchase_returns r ...", select_list(kNoteRow)) ...
//   collect_rows(stmt, row_reader(kNoteRow));
//
// A kind reads `width` columns (1 unless it says otherwise) starting at its place; its sql is
// that many expressions joined by ", ".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/identity.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage::row {

// ---- kinds of column ---------------------------------------------------------------------

struct Text {
  using value_type = std::string;
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.text(col); }
};
// The text without a copy, valid until the statement steps again: for a record used up before
// the next row, as a report's walk over half a million lines does.
struct TextView {
  using value_type = std::string_view;
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.text_view(col); }
};
// NULL as none.
struct OptText {
  using value_type = std::optional<std::string>;
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.opt_text(col); }
};
// Money in paise, quantities, counts, instants; narrower integer members (basis points) take
// the value as it is stored.
struct I64 {
  using value_type = std::int64_t;
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.int64(col); }
};
struct OptI64 {
  using value_type = std::optional<std::int64_t>;
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.opt_int64(col); }
};
// 0 is false, anything else true.
struct Bool {
  using value_type = bool;
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.int64(col) != 0; }
};
struct Id {
  using value_type = RowId;
  static StorageResult<value_type> read(const Stmt& s, int col) { return column_row_id(s, col); }
};
struct OptId {
  using value_type = std::optional<RowId>;
  static StorageResult<value_type> read(const Stmt& s, int col) { return column_opt_row_id(s, col); }
};
// An enumeration stored as its text, read by its parser (domain::parse_supply, ...); a text the
// parser refuses fails as a conversion of that column.
template <auto Parse>
struct Enum {
  using value_type = typename std::invoke_result_t<decltype(Parse), std::string_view>::value_type;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    auto value = Parse(s.text(col));
    if (!value) return std::unexpected(column_conversion_error(col, std::move(value).error()));
    return *value;
  }
};
// A line's money, seven columns.
struct LineCalcCols {
  using value_type = domain::LineCalc;
  static constexpr int width = 7;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    return value_type{s.int64(col),     s.int64(col + 1), s.int64(col + 2), s.int64(col + 3),
                      s.int64(col + 4), s.int64(col + 5), s.int64(col + 6)};
  }
};
// A stored document's money, eight columns; exact is total - round_off.
struct DocTotalsCols {
  using value_type = domain::DocTotals;
  static constexpr int width = 8;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    value_type t;
    t.gross = s.int64(col);
    t.discount = s.int64(col + 1);
    t.taxable = s.int64(col + 2);
    t.cgst = s.int64(col + 3);
    t.sgst = s.int64(col + 4);
    t.igst = s.int64(col + 5);
    t.round_off = s.int64(col + 6);
    t.grand_total = s.int64(col + 7);
    t.exact = t.grand_total - t.round_off;
    return t;
  }
};
// The writers' side of the two above: the same columns with their values, added to a row's
// columns. A document's total is "total", a bill's "grand_total"; exact is not stored.
inline void add_line_calc(Columns& columns, const domain::LineCalc& c) {
  columns.insert(columns.end(), {{"gross", c.gross},
                                 {"discount", c.discount},
                                 {"taxable", c.taxable},
                                 {"cgst", c.cgst},
                                 {"sgst", c.sgst},
                                 {"igst", c.igst},
                                 {"total", c.total}});
}
inline void add_doc_totals(Columns& columns, const domain::DocTotals& t, std::string_view total_column = "total") {
  columns.insert(columns.end(), {{"gross", t.gross},
                                 {"discount", t.discount},
                                 {"taxable", t.taxable},
                                 {"cgst", t.cgst},
                                 {"sgst", t.sgst},
                                 {"igst", t.igst},
                                 {"round_off", t.round_off},
                                 {std::string(total_column), t.grand_total}});
}

// Bytes as stored; NULL and an empty blob alike as empty.
struct Bytes {
  using value_type = std::vector<std::uint8_t>;
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.blob(col); }
};

// A floating-point value as stored (a rank, a score).
struct Real {
  using value_type = double;
  static StorageResult<value_type> read(const Stmt& s, int col) { return sqlite3_column_double(s.raw(), col); }
};

template <class Kind>
constexpr int width_of() {
  if constexpr (requires { Kind::width; }) {
    return Kind::width;
  } else {
    return 1;
  }
}

// ---- the layout --------------------------------------------------------------------------

template <class Kind, class R, class M>
struct Column {
  using record_type = R;
  std::string_view sql;  // the selected expression(s), constants of the store
  M R::*member;

  StorageResult<void> read(const Stmt& s, int col, R& row) const {
    auto value = Kind::read(s, col);
    if (!value) return std::unexpected(std::move(value).error());
    if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) {
      row.*member = static_cast<M>(*value);
    } else {
      row.*member = std::move(*value);
    }
    return {};
  }
};

template <class Kind, class R, class M>
constexpr Column<Kind, R, M> col(std::string_view sql, M R::*member) {
  return {sql, member};
}

template <class R, class... C>
struct RowLayout {
  std::tuple<C...> columns;
};

template <class First, class... Rest>
constexpr auto row_layout(First first, Rest... rest) {
  using R = typename First::record_type;
  static_assert((std::is_same_v<R, typename Rest::record_type> && ...), "one record per layout");
  return RowLayout<R, First, Rest...>{{first, rest...}};
}

// The columns' expressions joined by ", ", for "SELECT {} FROM ...".
template <class R, class... C>
std::string select_list(const RowLayout<R, C...>& layout) {
  std::string out;
  std::apply([&](const auto&... c) { ((out += out.empty() ? "" : ", ", out += c.sql), ...); },
             layout.columns);
  return out;
}

namespace detail {
template <class C>
struct KindOf;
template <class Kind, class R, class M>
struct KindOf<Column<Kind, R, M>> {
  using type = Kind;
};
}  // namespace detail

// The record in the current row of a statement selecting select_list(layout) first.
template <class R, class... C>
StorageResult<R> read_row(const RowLayout<R, C...>& layout, const Stmt& s) {
  R row{};
  std::optional<StorageError> failed;
  int at = 0;
  const auto read_one = [&](const auto& column) {
    using Kind = typename detail::KindOf<std::remove_cvref_t<decltype(column)>>::type;
    if (!failed) {
      auto read = column.read(s, at, row);
      if (!read) failed = std::move(read).error();
    }
    at += width_of<Kind>();
  };
  std::apply([&](const auto&... c) { (read_one(c), ...); }, layout.columns);
  if (failed) return std::unexpected(std::move(*failed));
  return row;
}

// read_row as a mapper for collect_rows and next_row; the layout must outlive it (layouts are
// constants of their store).
template <class R, class... C>
auto row_reader(const RowLayout<R, C...>& layout) {
  return [&layout](const Stmt& s) { return read_row(layout, s); };
}

}  // namespace rv::storage::row
