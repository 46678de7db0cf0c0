/*
 * Reads the figures of the GST reports for a period whose two dates are both included. The sales
 * side starts from one common table that lists the lines of posted bills and of returns, with a
 * sign of 1 or -1. Some loaders let SQL group that table, while the B2C small and HSN loaders walk
 * its lines and add them into maps of overflow-checked sums. Purchases, issued number ranges and
 * composition turnover are read from their own tables. Amounts are in paise.
 */
#include "storage/reports/gst_report_rows.hpp"

#include <map>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/reports/report_reads.hpp"

namespace rv::storage {

namespace gst_report_rows {
using namespace row;

// The common table `o` over ?1 = from and ?2 = to: kind ('sale' or 'return'), doc_id, no, d,
// sg, gstin, party, st, supply, doc_total, gst_bp, hsn, name, units, total, taxable, igst, cgst,
// sgst. Written at the head of a query, followed by its SELECT.
constexpr std::string_view kOutwardDocsSql =
    "WITH o AS (\n"
    "  SELECT 'sale' AS kind, s.id AS doc_id, s.bill_no AS no, s.bill_date AS d, 1 AS sg,\n"
    "    s.customer_gstin AS gstin, s.customer_name AS party, s.customer_state AS st, s.supply AS supply,\n"
    "    s.grand_total AS doc_total, l.gst_bp AS gst_bp, l.hsn AS hsn, l.name AS name, l.units AS units,\n"
    "    l.total AS total, l.taxable AS taxable, l.igst AS igst, l.cgst AS cgst, l.sgst AS sgst\n"
    "  FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
    "  WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
    "    AND l.deleted_at IS NULL\n"
    "  UNION ALL\n"
    "  SELECT 'return', r.id, r.return_no, r.return_date, -1, s.customer_gstin, s.customer_name,\n"
    "    s.customer_state, s.supply, r.total,\n"
    "    coalesce((SELECT bl.gst_bp FROM sale_lines bl WHERE bl.sale_id = s.id AND bl.batch_id = rl.batch_id\n"
    "              AND bl.deleted_at IS NULL ORDER BY bl.position LIMIT 1), 0),\n"
    "    coalesce((SELECT bl.hsn FROM sale_lines bl WHERE bl.sale_id = s.id AND bl.batch_id = rl.batch_id\n"
    "              AND bl.deleted_at IS NULL ORDER BY bl.position LIMIT 1), ''),\n"
    "    rl.name, rl.units, rl.total, rl.taxable, rl.igst, rl.cgst, rl.sgst\n"
    "  FROM sale_returns r CROSS JOIN sale_return_lines rl ON rl.return_id = r.id\n"
    "    JOIN sales s ON s.id = r.sale_id\n"
    "  WHERE r.return_date BETWEEN ?1 AND ?2 AND r.deleted_at IS NULL AND rl.deleted_at IS NULL)\n";

// A bill without a buyer GSTIN, inter-state, over ₹1,00,000.00.
constexpr std::string_view kLargeB2c = "o.gstin = '' AND o.supply = 'inter' AND o.doc_total > 10000000";

// Four sums: taxable, igst, cgst, sgst.
struct TaxCols {
  using value_type = TaxSums;
  // One layout entry takes up four result columns, so the select text paired with this type must
  // list exactly four, in the order taxable, igst, cgst, sgst; another order would swap the taxes
  // without an error.
  static constexpr int width = 4;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    return TaxSums{s.int64(col), s.int64(col + 1), s.int64(col + 2), s.int64(col + 3)};
  }
};

// The sums leave out the sign, so a return's figures come out as stored and not negated. The
// columns outside the sums and the group key are the same on every line of a document, which is
// why they can be read without grouping by them.
constexpr auto kDocumentRate = row_layout(
    col<Text>("o.doc_id", &GstDocumentRate::doc_id),
    col<Text>("o.gstin", &GstDocumentRate::gstin),
    col<Text>("o.party", &GstDocumentRate::party),
    col<Text>("o.no", &GstDocumentRate::number),
    col<Text>("o.d", &GstDocumentRate::date),
    col<I64>("o.doc_total", &GstDocumentRate::doc_total),
    col<Text>("o.st", &GstDocumentRate::state),
    col<I64>("o.gst_bp", &GstDocumentRate::gst_bp),
    col<TaxCols>("sum(o.taxable), sum(o.igst), sum(o.cgst), sum(o.sgst)", &GstDocumentRate::sums));

// One line of `o` as the B2C small and HSN tables sum it, their filters applied in SQL.
struct OutwardLine {
  // 1 for a bill's line and -1 for a return's line; units, total and amounts below are unsigned
  // until a tally applies it.
  std::int64_t sg = 1;
  std::string supply;
  std::string state;
  bool registered = false;
  std::string hsn;
  std::string name;
  std::int64_t gst_bp = 0;
  std::int64_t units = 0;
  std::int64_t total = 0;
  TaxSums amounts;
};

constexpr auto kOutwardLine = row_layout(
    col<I64>("o.sg", &OutwardLine::sg),
    col<Text>("o.supply", &OutwardLine::supply),
    col<Text>("o.st", &OutwardLine::state),
    col<Bool>("o.gstin <> ''", &OutwardLine::registered),
    col<Text>("o.hsn", &OutwardLine::hsn),
    col<Text>("o.name", &OutwardLine::name),
    col<I64>("o.gst_bp", &OutwardLine::gst_bp),
    col<I64>("o.units", &OutwardLine::units),
    col<I64>("o.total", &OutwardLine::total),
    col<TaxCols>("o.taxable, o.igst, o.cgst, o.sgst", &OutwardLine::amounts));

// The four tax sums of a group, each line's amounts taken with its sign.
struct TaxTally {
  report_reads::Sum taxable, igst, cgst, sgst;

  // A sale line with a taxable 10000 and a return line with 4000 in the same group leave 10000 -
  // 4000 = 6000.
  void add(std::int64_t sg, const TaxSums& amounts) {
    taxable.add(sg * amounts.taxable);
    igst.add(sg * amounts.igst);
    cgst.add(sg * amounts.cgst);
    sgst.add(sg * amounts.sgst);
  }
  // One overflowed sum spoils the whole group, so callers ask this before they take sums().
  bool overflowed() const {
    return taxable.overflowed() || igst.overflowed() || cgst.overflowed() || sgst.overflowed();
  }
  TaxSums sums() const { return {taxable.value(), igst.value(), cgst.value(), sgst.value()}; }
};

// The loader groups and orders by column numbers 1 and 2, so the two flags must stay the first two
// entries.
constexpr auto kNilRated = row_layout(
    col<Bool>("o.supply = 'inter'", &NilRatedRow::inter_state),
    col<Bool>("o.gstin <> ''", &NilRatedRow::registered),
    col<I64>("sum(o.sg * o.taxable)", &NilRatedRow::taxable));

// The number range counts cancelled documents in its total as well; cancelled is 0 or 1 on each
// row, so its sum is their count. min and max compare the numbers as text.
constexpr auto kIssued = row_layout(
    col<Text>("min(no)", &IssuedRange::first_no),
    col<Text>("max(no)", &IssuedRange::last_no),
    col<I64>("count(*)", &IssuedRange::total),
    col<I64>("sum(cancelled)", &IssuedRange::cancelled));

// Over the period's documents: the taxable supplies (net) and, apart, the nil-rated ones.
constexpr auto kOutwardSums = row_layout(
    col<TaxCols>("coalesce(sum(CASE WHEN o.supply <> 'no_tax' AND o.gst_bp > 0 THEN o.sg * o.taxable END), 0),\n"
                 "  coalesce(sum(CASE WHEN o.supply <> 'no_tax' AND o.gst_bp > 0 THEN o.sg * o.igst END), 0),\n"
                 "  coalesce(sum(CASE WHEN o.supply <> 'no_tax' AND o.gst_bp > 0 THEN o.sg * o.cgst END), 0),\n"
                 "  coalesce(sum(CASE WHEN o.supply <> 'no_tax' AND o.gst_bp > 0 THEN o.sg * o.sgst END), 0)",
                 &GstPeriodSums::outward),
    col<I64>("coalesce(sum(CASE WHEN o.supply = 'no_tax' OR o.gst_bp = 0 THEN o.sg * o.taxable END), 0)",
             &GstPeriodSums::nil_rated));

// Over the registered suppliers' posted purchases of the period.
constexpr auto kBought = row_layout(col<I64>("coalesce(sum(taxable), 0)", &CompositionSums::bought_taxable),
                                    col<I64>("coalesce(sum(cgst + sgst + igst), 0)", &CompositionSums::bought_gst));

// The common table's text ends in a line break, so `select` can follow directly; it must read from
// `o` and gives ?1 and ?2 no other meaning.
std::string outward_sql(std::string_view select) { return fmt::format("{}{}", kOutwardDocsSql, select); }

// Both arguments become part of the SQL text and are not bound, so they must be fixed strings from
// this code. The condition follows an AND, so one containing OR needs its own parentheses. A bill
// with lines at two rates gives two rows, each repeating the same doc_total.
std::string document_rates_sql(std::string_view kind, std::string_view condition) {
  return outward_sql(fmt::format(
      "SELECT {}\n"
      "FROM o WHERE o.kind = '{}' AND o.supply <> 'no_tax' AND {}\n"
      "GROUP BY o.doc_id, o.gst_bp ORDER BY o.d, o.no, o.gst_bp",
      select_list(kDocumentRate), kind, condition));
}

// The documents of `documents` (no, fy, cancelled 0/1) per financial year.
std::string issued_sql(std::string_view documents) {
  // A period that runs across a change of financial year gives one range for each year, so numbers
  // from two series are never joined into one range. `documents` must itself use ?1 and ?2.
  return fmt::format("SELECT {} FROM ({}) GROUP BY fy HAVING count(*) > 0", select_list(kIssued), documents);
}

// The first row's sums of `sql` over ?1 and ?2.
StorageResult<TaxSums> four_sums(Db& db, const std::string& sql, std::string_view from, std::string_view to) {
  RV_ASSIGN(auto stmt, db.prepare_uncached(sql));
  stmt.bind_all(from, to);
  RV_ASSIGN(const bool found, stmt.step());
  // The queries passed here are sums without GROUP BY, which give one row even when nothing
  // matches; their coalesce turns the NULL of an empty sum into 0.
  if (!found) return TaxSums{};
  return TaxCols::read(stmt, 0);
}

}  // namespace gst_report_rows

// Each set has its own query text, built once on the first call and kept. The sets differ only in
// the document kind and the buyer condition, so all three share one row layout.
StorageResult<std::vector<GstDocumentRate>> load_gst_document_rates(Db& db, std::string_view from,
                                                                    std::string_view to, GstDocumentSet set) {
  using gst_report_rows::document_rates_sql;
  static const std::string registered_bills = document_rates_sql("sale", "o.gstin <> ''");
  static const std::string large_b2c_bills = document_rates_sql("sale", gst_report_rows::kLargeB2c);
  static const std::string registered_notes = document_rates_sql("return", "o.gstin <> ''");
  // Any set other than the first two reads the registered buyers' returns, so a new enum value
  // needs a branch of its own here.
  const std::string& sql = set == GstDocumentSet::RegisteredBills ? registered_bills
                           : set == GstDocumentSet::LargeB2cBills ? large_b2c_bills
                                                                  : registered_notes;
  return report_reads::report_rows(db, sql, gst_report_rows::kDocumentRate, from, to);
}

// The year's lines are summed here rather than sorted into their few groups by SQL.
StorageResult<std::vector<B2csRow>> load_b2cs_rows(Db& db, std::string_view from, std::string_view to,
                                                   std::string_view shop_state) {
  // The NOT clause leaves out the bills that the large B2C set lists, so no bill is reported in
  // both. It tests the kind as well, so return lines are not dropped by it.
  static const std::string sql = gst_report_rows::outward_sql(fmt::format(
      "SELECT {}\n"
      "FROM o WHERE o.supply <> 'no_tax' AND o.gstin = '' AND o.gst_bp > 0 AND NOT (o.kind = 'sale' AND {})",
      row::select_list(gst_report_rows::kOutwardLine), gst_report_rows::kLargeB2c));
  // By state and rate, then the supply: intra- and inter-state figures of one state and rate
  // are rows of their own.
  std::map<std::tuple<std::string, std::int64_t, std::string>, gst_report_rows::TaxTally> groups;
  RV_TRY(report_reads::for_each_report_row(
      db, sql, gst_report_rows::kOutwardLine,
      [&](gst_report_rows::OutwardLine line) {
        // A line without a customer state counts under the shop's state, and so joins the group of
        // lines that name that state outright.
        std::string state = line.state.empty() ? std::string(shop_state) : std::move(line.state);
        // The first line of a group creates its tally at zero. Only the state and supply are moved
        // out of the line, so its sign and amounts are still intact for add.
        groups[{std::move(state), line.gst_bp, std::move(line.supply)}].add(line.sg, line.amounts);
      },
      from, to));
  std::vector<B2csRow> rows;
  for (auto& [key, tally] : groups) {
    // Overflow is looked at once the walk is over, and a single bad group fails the whole report,
    // so no partial list is returned.
    if (tally.overflowed()) return std::unexpected(report_reads::sum_overflow_error());
    // The key is ordered for sorting as state, rate, supply, while the row wants supply, state,
    // rate; hence the mixed indexes.
    rows.push_back({std::get<2>(key), std::get<0>(key), std::get<1>(key), tally.sums()});
  }
  return rows;
}

// Lines at a zero rate are kept here, unlike in the B2C small table; only supplies marked no_tax
// are left out. Registered and unregistered buyers get separate rows even for the same code and
// rate.
StorageResult<std::vector<HsnRow>> load_hsn_rows(Db& db, std::string_view from, std::string_view to) {
  static const std::string sql = gst_report_rows::outward_sql(
      fmt::format("SELECT {}\nFROM o WHERE o.supply <> 'no_tax'", row::select_list(gst_report_rows::kOutwardLine)));
  struct Tally {
    std::string name;  // the smallest
    report_reads::Sum units, total;
    gst_report_rows::TaxTally taxes;
  };
  // Registered first (false sorts first), then by code and rate.
  std::map<std::tuple<bool, std::string, std::int64_t>, Tally> groups;
  RV_TRY(report_reads::for_each_report_row(
      db, sql, gst_report_rows::kOutwardLine,
      [&](gst_report_rows::OutwardLine line) {
        // The registered flag is negated so that registered groups sort first, and is turned back
        // when the rows are built. The name is not part of the key, so lines with different names
        // share a group.
        auto [at, fresh] = groups.try_emplace({!line.registered, std::move(line.hsn), line.gst_bp});
        Tally& tally = at->second;
        // A new tally's name is empty, and an empty string sorts before any other, so without
        // `fresh` no real name would ever replace it. Taking the smallest makes the name
        // independent of the order in which lines arrive.
        if (fresh || line.name < tally.name) tally.name = std::move(line.name);
        // Units and total take the sign here, since the tax tally applies it only to its own four
        // sums.
        tally.units.add(line.sg * line.units);
        tally.total.add(line.sg * line.total);
        tally.taxes.add(line.sg, line.amounts);
      },
      from, to));
  std::vector<HsnRow> rows;
  for (auto& [key, tally] : groups) {
    if (tally.units.overflowed() || tally.total.overflowed() || tally.taxes.overflowed()) {
      return std::unexpected(report_reads::sum_overflow_error());
    }
    rows.push_back({!std::get<0>(key), std::get<1>(key), std::move(tally.name), std::get<2>(key), tally.units.value(),
                    tally.total.value(), tally.taxes.sums()});
  }
  return rows;
}

StorageResult<std::vector<NilRatedRow>> load_nil_rated_rows(Db& db, std::string_view from, std::string_view to) {
  // A line qualifies by either its zero rate or its supply, the reverse of the test for taxable
  // supplies in the period sums. The flags are 0 or 1, so descending order puts inter-state first
  // and, within that, registered buyers first.
  static const std::string sql = gst_report_rows::outward_sql(fmt::format(
      "SELECT {}\n"
      "FROM o WHERE o.gst_bp = 0 OR o.supply = 'no_tax'\n"
      "GROUP BY 1, 2 ORDER BY 1 DESC, 2 DESC",
      row::select_list(gst_report_rows::kNilRated)));
  return report_reads::report_rows(db, sql, gst_report_rows::kNilRated, from, to);
}

StorageResult<std::vector<IssuedRange>> load_issued_invoices(Db& db, std::string_view from, std::string_view to) {
  // There is no filter on status, because a cancelled bill still uses up its number and has to
  // appear in the range and in the cancelled count.
  static const std::string sql = gst_report_rows::issued_sql(
      "SELECT bill_no AS no, fy, status = 'cancelled' AS cancelled FROM sales\n"
      "  WHERE bill_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL");
  return report_reads::report_rows(db, sql, gst_report_rows::kIssued, from, to);
}

StorageResult<std::vector<IssuedRange>> load_issued_credit_notes(Db& db, std::string_view from, std::string_view to) {
  // Returns enter with a constant 0, so their cancelled count is 0 and the shared layout still
  // finds its column.
  static const std::string sql = gst_report_rows::issued_sql(
      "SELECT return_no AS no, fy, 0 AS cancelled FROM sale_returns\n"
      "  WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL");
  return report_reads::report_rows(db, sql, gst_report_rows::kIssued, from, to);
}

StorageResult<GstPeriodSums> load_gst_period_sums(Db& db, std::string_view from, std::string_view to) {
  using gst_report_rows::four_sums;
  // The taxable supplies and the nil-rated ones in one walk of the period's documents.
  static const std::string outward_sql = gst_report_rows::outward_sql(
      fmt::format("SELECT {}\nFROM o", row::select_list(gst_report_rows::kOutwardSums)));
  // The columns follow the order TaxCols reads, with igst ahead of cgst and sgst. Coalesce is
  // needed because a sum over no rows is NULL.
  static const std::string bought_sql =
      "SELECT coalesce(sum(taxable), 0), coalesce(sum(igst), 0), coalesce(sum(cgst), 0), coalesce(sum(sgst), 0)\n"
      "FROM purchases WHERE received_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
      "  AND supply <> 'no_tax'";
  // Goods sent back are dated by their own return date and kept apart from the bought sums, not
  // subtracted from them.
  static const std::string sent_back_sql =
      "SELECT coalesce(sum(taxable), 0), coalesce(sum(igst), 0), coalesce(sum(cgst), 0), coalesce(sum(sgst), 0)\n"
      "FROM purchase_returns WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL AND supply <> 'no_tax'";
  GstPeriodSums sums;
  {
    RV_ASSIGN(auto stmt, db.prepare_uncached(outward_sql));
    stmt.bind_all(from, to);
    RV_ASSIGN(const bool found, stmt.step());
    if (found) {
      // This replaces the whole struct, and the layout fills only outward and nil_rated. The
      // bought and sent_back sums must therefore be assigned after it, or they would be lost.
      RV_ASSIGN(sums, row::read_row(gst_report_rows::kOutwardSums, stmt));
    }
  }
  RV_ASSIGN(sums.bought, four_sums(db, bought_sql, from, to));
  RV_ASSIGN(sums.sent_back, four_sums(db, sent_back_sql, from, to));
  return sums;
}

StorageResult<CompositionSums> load_composition_sums(Db& db, std::string_view from, std::string_view to) {
  CompositionSums sums;
  {
    static const std::string sql = fmt::format(
        "SELECT {} FROM purchases\n"
        "WHERE received_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
        "  AND supplier_gstin <> ''",
        row::select_list(gst_report_rows::kBought));
    RV_ASSIGN(auto stmt, db.prepare_uncached(sql));
    stmt.bind_all(from, to);
    RV_ASSIGN(const bool found, stmt.step());
    if (found) {
      // As in the period sums, the whole struct is overwritten, so turnover has to be set
      // afterwards.
      RV_ASSIGN(sums, row::read_row(gst_report_rows::kBought, stmt));
    }
  }
  // Taking round_off away gives the value before rounding: a bill of 11180 with a round-off of -20
  // counts as 11180 - (-20) = 11200. Returns count by their own date, whenever the bill was made,
  // so a period with more returns than sales gives a negative turnover. Each half has its own
  // coalesce, since a NULL on either side would make the whole difference NULL.
  RV_ASSIGN(auto stmt, db.prepare_uncached(
                           "SELECT coalesce((SELECT sum(grand_total - round_off) FROM sales\n"
                           "                 WHERE bill_date BETWEEN ?1 AND ?2 AND status = 'posted' "
                           "AND deleted_at IS NULL), 0)\n"
                           "     - coalesce((SELECT sum(total - round_off) FROM sale_returns\n"
                           "                 WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL), 0)"));
  stmt.bind_all(from, to);
  RV_ASSIGN(sums.turnover, first_int_or_zero(stmt));
  return sums;
}

}  // namespace rv::storage
