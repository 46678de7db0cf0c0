#pragma once
// A supplier's stock list of 20,000 rows as a CSV file, for the benchmarks that import one:
// 10,000 medicines, each on two lines with its own batch; one in ten is already in the shop's
// master (by its name and maker).
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "storage/sqlite.hpp"

namespace rv::bench {

inline constexpr int kStockListRows = 20'000;

inline std::string write_stock_list(const std::filesystem::path& path, storage::Db& db) {
  // Names the shop already has, so that some lines refer to existing medicines.
  std::vector<std::pair<std::string, std::string>> known;
  auto stmt = db.prepare("SELECT name, manufacturer FROM medicines WHERE deleted_at IS NULL AND "
                         "active = 1 LIMIT 1000");
  while (stmt && stmt->step().value_or(false)) known.emplace_back(stmt->text(0), stmt->text(1));
  std::ofstream out(path);
  out << "Item,Company,Pack,GST,HSN,Batch,Expiry,MRP,Rate,Qty\n";
  for (int i = 0; i < kStockListRows; ++i) {
    const int medicine = i / 2;
    const bool old = medicine % 10 == 0 && static_cast<std::size_t>(medicine / 10) < known.size();
    const std::string name = old ? known[static_cast<std::size_t>(medicine / 10)].first
                                 : fmt::format("Imported Tab {}", medicine);
    const std::string maker = old ? known[static_cast<std::size_t>(medicine / 10)].second : "Acme";
    out << fmt::format("\"{}\",\"{}\",10's,12,3004,IMP{}X{},12/{},{}.50,{}.00,{}\n", name, maker,
                       medicine, i % 2, 28 + i % 3, 20 + i % 500, 10 + i % 400, 1 + i % 7);
  }
  return path.string();
}

}  // namespace rv::bench
