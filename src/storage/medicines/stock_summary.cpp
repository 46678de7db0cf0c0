#include "storage/medicines/stock_summary.hpp"

#include "domain/money.hpp"
#include "domain/try.hpp"

namespace rv::storage {
namespace {

// Every live medicine from medicines_stock alone, in its order: the switched-on ones form
// one run in id order.
constexpr std::string_view kMedicinesSql =
    "SELECT active, id, reorder_units, pack_size FROM medicines WHERE deleted_at IS NULL ORDER BY active, id";
// Every batch with stock in medicine order, from batches_fefo alone.
constexpr std::string_view kBatchesSql =
    "SELECT medicine_id, expiry, qty_units, mrp_paise, cost_paise FROM batches "
    "WHERE qty_units > 0 AND deleted_at IS NULL ORDER BY medicine_id";
// The batches with stock of one medicine.
constexpr std::string_view kMedicineBatchesSql =
    "SELECT medicine_id, expiry, qty_units, mrp_paise, cost_paise FROM batches "
    "WHERE medicine_id = ?1 AND qty_units > 0 AND deleted_at IS NULL";

std::string_view text_at(const Stmt& stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.raw(), col));
  return text == nullptr ? std::string_view{}
                         : std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.raw(), col)));
}

// price × units ÷ pack, truncated, as price × whole packs + price × loose ÷ pack so that the
// product stays within 64 bits for any stock a shop can hold; added to `sum`. False when
// either leaves 64 bits.
bool add_batch_value(std::int64_t price, std::int64_t units, std::int64_t pack, std::int64_t& sum) {
  std::int64_t whole = 0;
  std::int64_t loose = 0;
  if (__builtin_mul_overflow(price, units / pack, &whole) || __builtin_mul_overflow(price, units % pack, &loose)) {
    return false;
  }
  return !__builtin_add_overflow(whole, loose / pack, &whole) && !__builtin_add_overflow(sum, whole, &sum);
}

// One medicine's batches as they are added up.
struct MedicineStock {
  std::int64_t units = 0;
  bool expiring = false;
  bool expired = false;
};

// Adds the batch at the current row of `batches` (the columns of kBatchesSql).
struct Totals {
  std::string_view today;
  std::string_view horizon;
  StockSummary summary;
  std::int64_t value_cost = 0;

  StorageResult<void> add_batch(const Stmt& batches, std::int64_t pack_size, MedicineStock& stock) {
    const std::string_view expiry = text_at(batches, 1);
    const std::int64_t units = batches.int64(2);
    stock.expiring = stock.expiring || (expiry >= today && expiry <= horizon);
    stock.expired = stock.expired || expiry < today;
    if (__builtin_add_overflow(stock.units, units, &stock.units)) {
      return std::unexpected(domain::make_quantity_too_large_error());
    }
    if (!add_batch_value(batches.int64(3), units, pack_size, summary.value_mrp) ||
        (!batches.is_null(4) && !add_batch_value(batches.int64(4), units, pack_size, value_cost))) {
      return std::unexpected(domain::amount_too_large_error());
    }
    return {};
  }

  void add_medicine(bool active, std::int64_t reorder_units, const MedicineStock& stock) {
    if (active) {
      ++summary.medicines;
      if (reorder_units > 0 && stock.units <= reorder_units) ++summary.low;
      if (stock.units == 0) ++summary.out;
    }
    if (stock.expiring) ++summary.expiring;
    if (stock.expired) ++summary.expired;
  }
};

}  // namespace

StorageResult<StockSummary> read_stock_summary(Db& db, std::string_view today,
                                               std::string_view horizon) {
  // The switched-on medicines walk medicines_stock and batches_fefo side by side, both in id
  // order: a join would seek batches_fefo once per medicine, and the two indexes together
  // outgrow the page cache on a large master. The few others look their batches up.
  RV_ASSIGN(Stmt medicines, db.prepare(kMedicinesSql));
  RV_ASSIGN(Stmt batches, db.prepare(kBatchesSql));
  RV_ASSIGN(Stmt own_batches, db.prepare(kMedicineBatchesSql));
  RV_ASSIGN(bool has_batch, batches.step());
  Totals totals{today, horizon, {}, 0};
  while (true) {
    RV_ASSIGN(bool has_medicine, medicines.step());
    if (!has_medicine) break;
    const bool active = medicines.int64(0) == 1;
    const std::string_view id = text_at(medicines, 1);
    const std::int64_t pack_size = medicines.int64(3);
    MedicineStock stock;
    if (active) {
      // Batches of medicines outside this run sort among its own and are passed by.
      while (has_batch && text_at(batches, 0) < id) {
        RV_ASSIGN(has_batch, batches.step());
      }
      while (has_batch && text_at(batches, 0) == id) {
        RV_TRY(totals.add_batch(batches, pack_size, stock));
        RV_ASSIGN(has_batch, batches.step());
      }
    } else {
      own_batches.reset();
      own_batches.bind(1, id);
      while (true) {
        RV_ASSIGN(bool has_own, own_batches.step());
        if (!has_own) break;
        RV_TRY(totals.add_batch(own_batches, pack_size, stock));
      }
    }
    totals.add_medicine(active, medicines.int64(2), stock);
  }
  totals.summary.value_cost = totals.value_cost;
  return totals.summary;
}

}  // namespace rv::storage
