// One business write as the stores make it (the row with its scale-ready columns, its
// change-log row and an audit entry, in one transaction) against a raw insert of the same
// row in a transaction of its own. Both commit to a real SQLCipher file with the program's
// connection settings, so the figures include encryption and the WAL sync.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/dates.hpp"
#include "storage/audit.hpp"
#include "storage/connection.hpp"
#include "storage/migrations.hpp"
#include "storage/rows.hpp"

namespace {

using namespace rv::storage;

// Owns a fresh encrypted database in its own temporary folder, from creation and migration in the
// constructor to removal in the destructor. Setup failures throw, so a constructed object is ready
// for both kinds of insert.
class ShopDb {
 public:
  ShopDb() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rivano-bench-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    auto db = open_database(dir_ / "rivano.db", std::vector<std::uint8_t>(32, 0x42));
    if (!db) throw std::runtime_error(describe_storage_error(db.error()));
    db_ = std::move(*db);
    if (!migrate_new_database(db_)) throw std::runtime_error("migrations failed");
    // Must be set before the first insert: raw_insert dereferences created_by, and business_write
    // hands it to the audit entry.
    identity_.created_by = new_row_id();
  }
  ~ShopDb() {
    // The connection closes before its folder goes; the error_code overload keeps a failed removal
    // from throwing out of the destructor.
    db_.close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The order is a contract with raw_insert, which binds these values by position. The phone
  // suffix stays within 10000 to 99999, so n = 1 gives 9876510001 and numbers repeat after 90000
  // rows.
  static Columns customer(int n) {
    return {{"name", "Customer " + std::to_string(n)},
            {"phone", "98765" + std::to_string(10000 + n % 90000)},
            {"address", "12, MG Road, Bengaluru"},
            {"credit_limit", 500000},
            {"notes", ""}};
  }

  void business_write(int n) {
    RowId id = new_row_id();
    // The insert runs as a callback inside write_audited, and the audit entity carries the same id
    // as the row.
    auto written = write_audited(
        db_, {identity_.created_by, "customers.create", AuditEntity{"customers", id}, nlohmann::json{{"name", "Customer"}}},
        [&](Db& db) { return insert_row(db, "customers", identity_, id, customer(n)); });
    if (!written) throw std::runtime_error("business write failed");
  }

  void raw_insert(int n) {
    auto tx = Transaction::begin(db_);
    if (!tx) throw std::runtime_error("begin failed");
    const std::int64_t now = rv::domain::now_ms();
    Columns columns = customer(n);
    // Prepared anew on every call, so compiling the statement counts in the raw time.
    auto stmt = db_.prepare(
        "INSERT INTO customers (id, org_id, branch_id, device_id, created_at, created_by, "
        "updated_at, version, name, phone, address, credit_limit, notes) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    if (!stmt) throw std::runtime_error("prepare failed");
    stmt->bind_all(new_row_id().text(), identity_.org_id, identity_.branch_id,
                   identity_.device_id, now, identity_.created_by->text(), now, 1);
    // The first eight parameters are bound above; i = 0 puts the name at ?9 and i = 4 the notes at
    // ?13.
    for (int i = 0; i < 5; ++i) bind_value(*stmt, 9 + i, columns[static_cast<std::size_t>(i)].value);
    if (!stmt->run() || !tx->commit()) throw std::runtime_error("raw insert failed");
  }

 private:
  std::filesystem::path dir_;
  Db db_;
  InstallIdentity identity_ = new_install_identity(new_row_id().text(), new_row_id().text(),
                                                   new_row_id().text());
};

// The database is built before the loop, so its creation and migration stay out of the timing.
void BM_RawInsert(benchmark::State& state) {
  ShopDb shop;
  int n = 0;
  for (auto _ : state) shop.raw_insert(++n);
}
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMicrosecond);

void BM_BusinessWrite(benchmark::State& state) {
  ShopDb shop;
  int n = 0;
  for (auto _ : state) shop.business_write(++n);
}
BENCHMARK(BM_BusinessWrite)->Unit(benchmark::kMicrosecond);

// Both kinds interleaved on one database, so the ratio compares like with like.
void BM_BusinessWriteVsRaw(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  ShopDb shop;
  int n = 0;
  Clock::duration business{}, raw{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    // n rises twice per pass: the first pass writes customer 1 with audit and customer 2 raw.
    shop.business_write(++n);
    auto t1 = Clock::now();
    shop.raw_insert(++n);
    auto t2 = Clock::now();
    business += t1 - t0;
    raw += t2 - t1;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double business_us = std::chrono::duration<double, std::micro>(business).count();
  const double raw_us = std::chrono::duration<double, std::micro>(raw).count();
  state.counters["business_us"] = business_us / iterations;
  state.counters["raw_us"] = raw_us / iterations;
  // Totals give the same ratio as the means, since the iteration count cancels: 600 us against 200
  // us is 3.0.
  state.counters["ratio"] = raw_us > 0 ? business_us / raw_us : 0.0;
}
BENCHMARK(BM_BusinessWriteVsRaw)->Unit(benchmark::kMicrosecond);

}  // namespace
