/*
 * Turns medicine fields into column lists for the shared row writers, and turns rows of medicines
 * and batches back into Medicine values. Each read is driven by a row layout that supplies both
 * the select list and the reader, so column order is settled in one place. Two layouts share the
 * same columns and differ just in how they reach the two prices, which lets one reader serve both.
 * Statements that pick a price batch have today fixed as ?1, so their other argument is ?2. The
 * full-text helpers at the end touch no database: they cut typed text into quoted prefix terms.
 */
#include "storage/medicines/medicine_store.hpp"

#include <fmt/format.h>

#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {
namespace {

// Over no matching batch sum gives NULL, which coalesce turns into 0 because the column is read as
// a plain integer. Expiry isn't tested, so expired units count too. The name m must be the
// medicines row of the enclosing statement.
constexpr std::string_view kStockSql =
    "coalesce((SELECT sum(b.qty_units) FROM batches b WHERE b.medicine_id = m.id "
    "AND b.qty_units > 0 AND b.deleted_at IS NULL), 0)";
// Left NULL when no live batch has stock; it is read as an optional text. Expiries are
// year-month-day text, so min picks the earliest date.
constexpr std::string_view kNearestExpirySql =
    "(SELECT min(b.expiry) FROM batches b WHERE b.medicine_id = m.id "
    "AND b.qty_units > 0 AND b.deleted_at IS NULL)";

// The batch a medicine's prices come from: unexpired stock first, the earliest expiry of it,
// then the newest batch.
std::string current_batch_sql(std::string_view column) {
  // A true comparison sorts as 1, so DESC puts unexpired stock first. The CASE is NULL for the
  // other batches, which makes them tie there and leaves created_at to decide. With an expired
  // batch of 4 units and a newer one of 0 units, both score 0 and NULL, so the newer gives the
  // price. The column name is spliced into the text rather than bound, so it must be a fixed name.
  return fmt::format(
      "(SELECT b.{} FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
      "ORDER BY (b.qty_units > 0 AND b.expiry >= ?1) DESC, "
      "CASE WHEN b.qty_units > 0 AND b.expiry >= ?1 THEN b.expiry END, b.created_at DESC "
      "LIMIT 1)",
      column);
}

}  // namespace

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace medicine_rows {
using namespace row;

// A stated field, read into the Medicine it is the base of.
template <class Kind, class M>
constexpr row::Column<Kind, Medicine, M> stated(std::string_view sql, M MedicineFields::*member) {
  // The pointer's own type names MedicineFields while the other columns belong to Medicine.
  // Spelling out Medicine here lets the language convert the base member pointer, so both kinds
  // fit in one layout.
  return {sql, member};
}

// Over medicines m: the stored columns, the stock and nearest expiry, then the two prices as
// the statement picks them.
constexpr auto medicine_row(std::string_view mrp_sql, std::string_view sale_sql) {
  // The order here is the order of the select list and of the reads. A field added to
  // medicine_columns has to be added here as well, or it is written but not read back. The prices
  // are optional because a medicine without live batches has no row to take them from.
  return row_layout(
      col<Id>("m.id", &Medicine::id),
      stated<Text>("m.name", &MedicineFields::name),
      stated<Text>("m.manufacturer", &MedicineFields::manufacturer),
      stated<Text>("m.salt", &MedicineFields::salt),
      stated<Text>("m.category", &MedicineFields::category),
      stated<Text>("m.product_type", &MedicineFields::product_type),
      stated<Text>("m.storage", &MedicineFields::storage),
      stated<Enum<&domain::parse_schedule>>("m.schedule", &MedicineFields::schedule),
      stated<Text>("m.pack_unit", &MedicineFields::pack_unit),
      stated<Text>("m.pack_label", &MedicineFields::pack_label),
      stated<I64>("m.pack_size", &MedicineFields::pack_size),
      stated<Text>("m.loose_unit", &MedicineFields::loose_unit),
      stated<Bool>("m.sell_loose", &MedicineFields::sell_loose),
      stated<Text>("m.hsn", &MedicineFields::hsn),
      stated<I64>("m.gst_rate_bp", &MedicineFields::gst_rate_bp),
      stated<Text>("m.barcode", &MedicineFields::barcode),
      stated<Text>("m.sku", &MedicineFields::sku),
      stated<Text>("m.rack", &MedicineFields::rack),
      stated<I64>("m.reorder_units", &MedicineFields::reorder_units),
      col<Bool>("m.active", &Medicine::active),
      col<I64>("m.version", &Medicine::version),
      col<I64>(kStockSql, &Medicine::stock_units),
      col<OptText>(kNearestExpirySql, &Medicine::nearest_expiry),
      col<OptI64>(mrp_sql, &Medicine::mrp),
      col<OptI64>(sale_sql, &Medicine::sale));
}

// Both prices from the batch joined as pb.
constexpr auto kListedMedicine = medicine_row("pb.mrp_paise", "pb.sale_paise");

// Each price picked from the medicine's batches, today bound as ?1.
const auto& priced_medicine() {
  // The layout is built from views of these strings, so they are static as well and are made
  // before it.
  static const std::string mrp = current_batch_sql("mrp_paise");
  static const std::string sale = current_batch_sql("sale_paise");
  static const auto layout = medicine_row(mrp, sale);
  return layout;
}

// These names carry no "m." because the statement that uses them reads medicines without an alias.
constexpr auto kIdentity = row_layout(
    col<Id>("id", &MedicineIdentity::id),
    col<Text>("name_key", &MedicineIdentity::name_key),
    col<Text>("manufacturer_key", &MedicineIdentity::manufacturer_key),
    col<I64>("pack_size", &MedicineIdentity::pack_size));

}  // namespace medicine_rows

namespace {

const std::string& select_columns() {
  static const std::string columns = row::select_list(medicine_rows::priced_medicine());
  return columns;
}

// Lets one statement serve with and without an exclusion. The stand-by value is text and not NULL,
// since id <> NULL is never true and would reject each row.
std::string without(const std::optional<RowId>& exclude) {
  return exclude ? exclude->text() : std::string();
}

// Finding no row is a success holding nullopt; an error is kept for an id that can't be read. The
// id must be the first selected column.
StorageResult<std::optional<RowId>> first_id(const std::optional<Stmt>& row) {
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

}  // namespace

// Insert and update both take their columns from here, so the keys change together with the name
// and maker they come from. The schedule is stored as its text, for example H1.
Columns medicine_columns(const MedicineFields& f) {
  return {{"name", f.name},
          {"name_key", domain::make_name_key(f.name)},
          {"manufacturer", f.manufacturer},
          {"manufacturer_key", domain::make_name_key(f.manufacturer)},
          {"salt", f.salt},
          {"category", f.category},
          {"product_type", f.product_type},
          {"storage", f.storage},
          {"schedule", domain::schedule_text(f.schedule)},
          {"pack_unit", f.pack_unit},
          {"pack_label", f.pack_label},
          {"pack_size", f.pack_size},
          {"loose_unit", f.loose_unit},
          {"sell_loose", f.sell_loose},
          {"hsn", f.hsn},
          {"gst_rate_bp", f.gst_rate_bp},
          {"barcode", f.barcode},
          {"sku", f.sku},
          {"rack", f.rack},
          {"reorder_units", f.reorder_units}};
}

StorageResult<RowId> insert_medicine(Db& db, const InstallIdentity& identity,
                                     const MedicineFields& fields,
                                     const std::optional<RowId>& import_id) {
  Columns columns = medicine_columns(fields);
  // Added for inserts alone. An update passes just medicine_columns, so it leaves a stored
  // import_id as it was.
  if (import_id) columns.push_back({"import_id", *import_id});
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kMedicinesTable, identity, id, columns));
  return id;
}

StorageResult<void> update_medicine_fields(Db& db, const InstallIdentity& identity, const RowId& id,
                                           std::int64_t version, const MedicineFields& fields) {
  // The whole set of columns is written, so the caller must pass complete fields: one left at its
  // default replaces the stored value.
  return update_row(db, kMedicinesTable, identity, id, version, medicine_columns(fields));
}

StorageResult<void> update_medicine_active(Db& db, const InstallIdentity& identity,
                                           const RowId& id, std::int64_t version, bool active) {
  return update_row(db, kMedicinesTable, identity, id, version, {{"active", active}});
}

StorageResult<std::optional<RowId>> find_medicine_by_barcode(Db& db, std::string_view barcode,
                                                             const std::optional<RowId>& exclude) {
  // "barcode <> ''" repeated so that the partial barcode index serves the look-up.
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM medicines WHERE barcode = ?1 AND barcode <> '' "
                                   "AND deleted_at IS NULL AND id <> ?2",
                                   barcode, without(exclude)));
  return first_id(row);
}

// Both arguments go through the same key function as the stored columns, so "PARACETAMOL-650"
// finds "Paracetamol 650". An inactive medicine isn't matched, which leaves its name free for a
// new one.
StorageResult<std::optional<RowId>> find_medicine_by_identity(Db& db, std::string_view name,
                                                              std::string_view manufacturer,
                                                              const std::optional<RowId>& exclude) {
  const std::string name_key = domain::make_name_key(name);
  // The identity index holds only names with a key: "name_key <> ''" repeated lets it serve.
  // A name without one (all punctuation) is looked for over the whole list, as before.
  RV_ASSIGN(auto row, db.query_row(name_key.empty()
                                       ? "SELECT id FROM medicines WHERE name_key = ?1 "
                                         "AND manufacturer_key = ?2 AND active = 1 "
                                         "AND deleted_at IS NULL AND id <> ?3"
                                       : "SELECT id FROM medicines WHERE name_key = ?1 AND name_key <> '' "
                                         "AND manufacturer_key = ?2 AND active = 1 "
                                         "AND deleted_at IS NULL AND id <> ?3",
                                   name_key, domain::make_name_key(manufacturer), without(exclude)));
  return first_id(row);
}

StorageResult<std::vector<MedicineIdentity>> list_medicine_identities(Db& db) {
  static const std::string sql =
      fmt::format("SELECT {} FROM medicines WHERE deleted_at IS NULL AND active = 1",
                  row::select_list(medicine_rows::kIdentity));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  // The reader comes from the same layout as the select list above, so the two must be changed
  // together through kIdentity.
  return collect_rows(stmt, row::row_reader(medicine_rows::kIdentity));
}

StorageResult<bool> medicine_has_stock_moves(Db& db, const RowId& id) {
  // Asks whether a move exists, not what the moves add up to, so a medicine whose stock is back at
  // 0 still answers true.
  RV_ASSIGN(auto row,
            db.query_row("SELECT 1 FROM stock_moves WHERE medicine_id = ?1 LIMIT 1", id.text()));
  return row.has_value();
}

// The array holds medicine rowids and p.key is the position in it, so [7,3] gives 7 and then 3. A
// rowid with no medicine drops out, while the LEFT JOIN keeps a medicine without batches, its
// prices NULL. The statement doesn't test the medicine's deleted_at: the list alone settles which
// medicines appear.
std::string_view medicine_rows_in_list_order_sql() {
  // Both prices from one pick of the price batch, joined by its row id, rather than a pick
  // (a walk and a sort of the batches) for each.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM json_each(?2) AS p JOIN medicines m ON m.rowid = p.value\n"
      "  LEFT JOIN batches pb ON pb.rowid = {}\n"
      "ORDER BY p.key",
      row::select_list(medicine_rows::kListedMedicine), current_batch_sql("rowid"));
  return sql;
}
std::string_view medicine_stock_sql() { return kStockSql; }
std::string_view medicine_nearest_expiry_sql() { return kNearestExpirySql; }

StorageResult<Medicine> get_medicine(Db& db, const RowId& id, std::string_view today) {
  // The price expressions inside the select list already use ?1 for today, so the id has to be ?2
  // and today is bound first.
  static const std::string sql = fmt::format(
      "SELECT {} FROM medicines m WHERE m.id = ?2 AND m.deleted_at IS NULL", select_columns());
  RV_ASSIGN(auto row, db.query_row(sql, today, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("medicine"));
  return read_medicine_row(*row);
}

StorageResult<Medicine> read_medicine_row(const Stmt& stmt) {
  // Both layouts read the same columns the same way; only their price expressions differ.
  return row::read_row(medicine_rows::kListedMedicine, stmt);
}

StorageResult<std::vector<Medicine>> collect_medicines(Stmt& stmt) {
  return collect_rows(stmt, read_medicine_row);
}

std::optional<std::string> next_fts_term(std::string_view& rest, int& allowed) {
  // Tested before anything is read, so a spent allowance leaves the rest of the text unconsumed.
  if (allowed <= 0) return std::nullopt;
  std::string word;
  // Separators ahead of the word are dropped one by one. The separator that ends a word is
  // consumed too, so "para-cet" yields para and leaves "cet" for the next call.
  while (!rest.empty()) {
    const domain::CodePoint cp = domain::decode_utf8_at(rest, 0);
    const bool in_word = domain::is_letter_or_digit(cp.value);
    if (in_word) domain::append_lower(word, cp.value);
    rest.remove_prefix(cp.size);
    if (!in_word && !word.empty()) break;
  }
  // Reached with no word when the text ran out on separators alone; the allowance is then left as
  // it was.
  if (word.empty()) return std::nullopt;
  --allowed;
  // The word is built from letters and digits only, so it can hold no quote that would need
  // escaping.
  return "\"" + word + "\"*";
}

// Both parameters are copies, so using them up in the loop leaves the caller's text and limit
// unchanged. With a limit of 8, "para-cet" becomes "para"* "cet"*.
std::string fts_match_expression(std::string_view text, int max_terms) {
  std::string expression;
  while (auto term = next_fts_term(text, max_terms)) {
    if (!expression.empty()) expression += ' ';
    expression += *term;
  }
  return expression;
}

}  // namespace rv::storage
