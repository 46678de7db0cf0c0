#pragma once
// The synthetic shop every benchmark reads: a real encrypted database filled through the
// program's own stores and postings (so every row carries its scale-ready columns and
// change-log row, every document its audit entry and the next number of its series) with a
// medicine master of realistic names, compositions, makers, barcodes and pack sizes, batches
// with their opening stock, one medicine with a long stock ledger, customers with their khata
// and the counter's bills over two years of open hours. It passes the program's own ledger
// checks. The same seed and size always give the same rows (ids and stamps aside). Later
// areas extend it with their documents: add a count to ShopSize and a fill step.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::bench {

struct ShopSize {
  std::int64_t medicines = 300'000;
  std::int64_t batches = 600'000;     // spread over the medicines; some empty, some expired
  std::int64_t busy_moves = 100'000;  // the ledger of the one busy medicine
  std::int64_t customers = 50'000;
  std::int64_t khata_rows = 1'000'000;  // spread over the customers and two years; a bill on
                                        // credit is one, with one to three lines of its own
  std::int64_t sale_lines = 1'000'000;  // the counter's other bills' lines over the same years
};

// The default shop scaled to a file of about this many megabytes.
ShopSize shop_size_of_megabytes(std::int64_t megabytes);

// The size from the options --megabytes= (the default shop scaled, see above; the options
// below then change it) --medicines= --batches= (default: twice the medicines) --moves=
// --customers= --khata= --sale-lines=, which are taken out of argv; the rest keep their order.
ShopSize take_shop_size(int& argc, char** argv);

// What the benchmarks look up in a shop they did not write themselves.
struct ShopFacts {
  std::string barcode;           // of a medicine near the middle of the master
  std::string busy_medicine_id;  // the medicine with busy_moves stock moves
  std::string busiest_supplier_id;  // in a shop with its buying side: the one with most bills
};

// Fills a freshly migrated database; answers what the queries need. Throws on a failed
// write (a benchmark has no one to answer to).
ShopFacts fill_synthetic_shop(storage::Db& db, const ShopSize& size, std::uint64_t seed = 42);

// The shop of this size in `folder`, made on first use (rivano.db, with a fixed key: the file
// holds made-up data) and reused afterwards, so that a large shop is built once per machine.
// Answers the application state over it and the facts.
struct OpenedShop {
  std::shared_ptr<app::AppState> app;
  ShopFacts facts;
};
OpenedShop open_synthetic_shop(const std::filesystem::path& folder, const ShopSize& size);

// The shop of this size in its default folder, saying on stderr which folder and how long it
// took to make or open.
OpenedShop open_default_shop(const ShopSize& size);

// For a benchmark that writes: the shop of this size (made on first use in its default folder)
// copied into `scratch` (emptied first) and opened there, so that the shared shop stays as
// built for every other benchmark. Says on stderr how long that took. The caller removes
// `scratch` when done.
OpenedShop open_synthetic_shop_copy(const std::filesystem::path& scratch, const ShopSize& size);

// A scratch folder of this process, "rivano-{name}-bench-{pid}" in the temporary folder: runs
// from other checkouts may share the temporary folder.
std::filesystem::path scratch_folder(std::string_view name);

// The buying side, a step of its own over a filled shop (it takes minutes at full size, so only
// the benchmarks that read it pay for it): suppliers, posted bills over the last two years
// whose lines top up the shop's own batches, the suppliers' payments and debit notes between
// them, and reorder levels on exactly this many medicines.
struct BuyingSize {
  std::int64_t suppliers = 150;
  std::int64_t purchase_lines = 1'000'000;
  std::int64_t reorder_levels = 50'000;
};

// The size from the options --suppliers= --purchase-lines= --reorder-levels=, taken out of
// argv; the rest keep their order.
BuyingSize take_buying_size(int& argc, char** argv);

// Writes the buying side through the program's own supplier save, purchase pricing and
// posting; answers the busiest supplier's id (also kept in the shop's facts). Throws on a
// failed write.
std::string fill_buying_side(storage::Db& db, const BuyingSize& size, std::uint64_t seed = 7);

// The shop of this size with its buying side, in a folder of its own beside the default shop's
// (its name adds "-buying-{suppliers}-{purchase lines}-{reorder levels}"): made on first use by
// migrating a copy of the one an older schema made, or else from a copy of the default shop
// (made first if need be); reused afterwards. Says on stderr which folder and how long it took.
OpenedShop open_buying_shop(const ShopSize& size, const BuyingSize& buying);

// For benchmarks that bill: the shop settings a bill needs, saved on the locked connection.
void save_counter_settings(storage::Db& db);

// Up to `limit` active, unscheduled medicines sold a unit at a time, in the master's order,
// each with a batch not expired on `today` that holds at least `units` units.
std::vector<storage::RowId> sellable_medicines(storage::Db& db, const std::string& today, std::int64_t units,
                                               std::int64_t limit);

// An owner (admin) of the shop's install, signed in as a new user id.
app::Actor shop_owner(const app::AppState& app);

// The temporary folder's "rivano-bench-shop-v{schema}-g{generator}-{medicines}-{batches}-{moves}-
// {customers}-{khata}-{sale lines}": a new schema version makes a new shop, by migrating a copy
// of the older one of the same size and generator where there is one; a new version of the
// generator makes a new shop from scratch.
std::filesystem::path default_shop_folder(const ShopSize& size);

}  // namespace rv::bench
