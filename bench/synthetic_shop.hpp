#pragma once
// A synthetic shop for the benchmarks: a real SQLCipher file with the program's connection
// settings and every migration, grown to a chosen size with plausible rows. Rows go in with
// plain INSERTs in large transactions (no change log, no audit): the benchmarks time reads,
// and a shop of a million rows must grow in seconds. Deterministic for a given seed.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "domain/dates.hpp"
#include "storage/connection.hpp"
#include "storage/identity.hpp"
#include "storage/migrations.hpp"
#include "storage/sqlite.hpp"

namespace rv::bench {

inline void check(const storage::StorageResult<void>& done, const char* what) {
  if (!done)
    throw std::runtime_error(
        fmt::format("{}: {}", what, storage::describe_storage_error(done.error())));
}
template <class T>
T check(storage::StorageResult<T> done, const char* what) {
  if (!done)
    throw std::runtime_error(
        fmt::format("{}: {}", what, storage::describe_storage_error(done.error())));
  return std::move(*done);
}

class SyntheticShop {
 public:
  SyntheticShop() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rivano-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    db_ = check(storage::open_database(dir_ / "rivano.db", std::vector<std::uint8_t>(32, 0x42)),
                "open");
    check(storage::migrate_new_database(db_), "migrate");
    auto ids = check(storage::ensure_install_ids(db_), "install ids");
    identity_ = storage::new_install_identity(ids.org_id, ids.branch_id, ids.device_id);
  }
  SyntheticShop(const SyntheticShop&) = delete;
  SyntheticShop& operator=(const SyntheticShop&) = delete;
  ~SyntheticShop() {
    db_.close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  storage::Db& db() { return db_; }
  const storage::InstallIdentity& identity() const { return identity_; }
  const std::vector<storage::RowId>& customers() const { return customers_; }

  // Customers with Indian names and mobile numbers, and a khata of `khata_rows` rows spread
  // over the last two years: openings, bills on credit (with their posted bill, so the latest
  // visit is real), payments, returns and corrections. About half the customers end up owing;
  // one in fifty has an open promise, one in ten a reminder.
  void grow_customers(std::int64_t customer_count, std::int64_t khata_rows,
                      std::uint32_t seed = 7) {
    std::mt19937_64 rng(seed);
    const std::int64_t now = domain::now_ms();
    const std::int64_t day_ms = 86'400'000;
    const std::int64_t span_days = 730;
    static const char* first[] = {"Ramesh", "Suresh", "Lakshmi",  "Priya",  "Anil",
                                  "Meena",  "Ravi",   "Kavya",    "Arjun",  "Deepa",
                                  "Mohan",  "Sunita", "Vijay",    "Asha",   "Rahul",
                                  "Fatima", "Joseph", "Gurpreet", "Anjali", "Imran"};
    static const char* last[] = {"Kumar", "Sharma", "Nair",  "Reddy", "Iyer",   "Patel",
                                 "Singh", "Das",    "Menon", "Khan",  "Pillai", "Joshi",
                                 "Rao",   "Thomas", "Gupta", "Bose"};
    auto tx = check(storage::Transaction::begin(db_), "begin");
    auto customer =
        check(db_.prepare_uncached("INSERT INTO customers (id, org_id, branch_id, device_id, "
                                   "created_at, created_by, updated_at, "
                                   "version, name, phone, address, credit_limit) VALUES (?1, ?2, "
                                   "?3, ?4, ?5, NULL, ?5, 1, ?6, ?7, ?8, ?9)"),
              "prepare customers");
    for (std::int64_t i = 0; i < customer_count; ++i) {
      const storage::RowId id = storage::new_row_id();
      const std::string name = fmt::format("{} {} {}", first[rng() % 20], last[rng() % 16], i);
      const std::string phone =
          i % 7 == 0 ? std::string() : fmt::format("9{:09}", rng() % 1'000'000'000);
      customer.reset();
      customer.bind_all(id.text(), identity_.org_id, identity_.branch_id, identity_.device_id,
                        now - span_days * day_ms - static_cast<std::int64_t>(rng() % (30 * day_ms)),
                        name, phone, fmt::format("{} Main Road", i % 400),
                        i % 5 == 0 ? std::int64_t{500000} : std::int64_t{0});
      check(customer.run(), "insert customer");
      customers_.push_back(id);
    }

    auto khata = check(db_.prepare_uncached("INSERT INTO khata (id, org_id, branch_id, device_id, "
                                            "created_at, created_by, updated_at, version, "
                                            "customer_id, entry_date, kind, amount, mode, note, "
                                            "ref_entity, ref_id, request_id, receipt_no) "
                                            "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?5, 1, ?6, ?7, ?8, "
                                            "?9, ?10, '', ?11, ?12, ?13, ?14)"),
                       "prepare khata");
    auto sale = check(db_.prepare_uncached("INSERT INTO sales (id, org_id, branch_id, device_id, "
                                           "created_at, updated_at, request_id, bill_no, fy, "
                                           "bill_date, status, customer_id, customer_name, supply, "
                                           "gross, discount, taxable, cgst, sgst, igst, "
                                           "round_off, grand_total, paid, credit) VALUES (?1, ?2, "
                                           "?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, 'posted', ?10, "
                                           "'', 'intra', ?11, 0, ?11, 0, 0, 0, 0, ?11, 0, ?11)"),
                      "prepare sales");
    const std::int64_t per_customer = customer_count > 0 ? khata_rows / customer_count : 0;
    std::int64_t written = 0;
    std::int64_t bill_seq = 0;
    for (std::int64_t c = 0; c < customer_count && written < khata_rows; ++c) {
      const storage::RowId& customer_id = customers_[static_cast<std::size_t>(c)];
      const std::int64_t rows = c + 1 == customer_count ? khata_rows - written : per_customer;
      std::int64_t balance = 0;
      std::int64_t at = now - span_days * day_ms;
      for (std::int64_t r = 0; r < rows; ++r) {
        at += static_cast<std::int64_t>(rng() % (span_days * day_ms / (rows + 1)));
        const std::string date = domain::format_date(domain::ist_date_from_ms(at));
        const std::uint64_t pick = rng() % 100;
        std::string kind = "sale";
        std::int64_t amount = 0;
        std::string mode;
        std::optional<std::string> ref_entity, ref_id, request_id, receipt_no;
        if (r == 0) {
          kind = "opening";
          amount = 10'000 + static_cast<std::int64_t>(rng() % 500'000);
        } else if (pick < 45 || balance <= 100) {
          amount = 5'000 + static_cast<std::int64_t>(rng() % 200'000);
          const storage::RowId bill = storage::new_row_id();
          sale.reset();
          sale.bind_all(bill.text(), identity_.org_id, identity_.branch_id, identity_.device_id, at,
                        bill.text(), fmt::format("PH/{:06}", ++bill_seq), "2425", date,
                        customer_id.text(), amount);
          check(sale.run(), "insert sale");
          ref_entity = "sales";
          ref_id = bill.text();
        } else if (pick < 90) {
          kind = "payment";
          amount = -std::max<std::int64_t>(
              1, static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(balance)) + 1);
          mode = pick % 3 == 0 ? "upi" : "cash";
          request_id = storage::new_row_id().text();
          receipt_no = fmt::format("PHRC/2425/{:06}", written);
        } else {
          kind = "adjust";
          amount = -std::max<std::int64_t>(1, balance / 10);
        }
        balance += amount;
        khata.reset();
        khata.bind_all(storage::new_row_id().text(), identity_.org_id, identity_.branch_id,
                       identity_.device_id, at, customer_id.text(), date, kind, amount, mode,
                       ref_entity, ref_id, request_id, receipt_no);
        check(khata.run(), "insert khata");
        ++written;
      }
      // Half the customers settle up at the end.
      if (balance > 0 && c % 2 == 0 && written < khata_rows) {
        khata.reset();
        khata.bind_all(storage::new_row_id().text(), identity_.org_id, identity_.branch_id,
                       identity_.device_id, at + 1, customer_id.text(),
                       domain::format_date(domain::ist_date_from_ms(at + 1)),
                       std::string("payment"), -balance, std::string("cash"), std::nullopt,
                       std::nullopt, storage::new_row_id().text(),
                       fmt::format("PHRC/2425/S{:06}", c));
        check(khata.run(), "insert settling payment");
        ++written;
        balance = 0;
      }
      if (c % 10 == 3) {
        check(db_.execute("INSERT INTO khata_reminders (id, org_id, branch_id, device_id, "
                          "created_at, updated_at, "
                          "customer_id, balance) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7)",
                          storage::new_row_id().text(), identity_.org_id, identity_.branch_id,
                          identity_.device_id, at + 2, customer_id.text(), balance),
              "insert reminder");
      }
      if (c % 50 == 7 && balance > 0) {
        check(db_.execute("INSERT INTO khata_promises (id, org_id, branch_id, device_id, "
                          "created_at, updated_at, "
                          "customer_id, promised_on, amount, note) VALUES (?1, ?2, ?3, ?4, ?5, ?5, "
                          "?6, ?7, ?8, '')",
                          storage::new_row_id().text(), identity_.org_id, identity_.branch_id,
                          identity_.device_id, at + 3, customer_id.text(),
                          domain::format_date(domain::ist_date_from_ms(now + 5 * day_ms)),
                          balance / 2),
              "insert promise");
      }
    }
    // No ANALYZE: the program never runs it, so the plans here are the shop's plans.
    check(tx.commit(), "commit");
  }

 private:
  std::filesystem::path dir_;
  storage::Db db_;
  storage::InstallIdentity identity_;
  std::vector<storage::RowId> customers_;
};

}  // namespace rv::bench
