/*
 * Fills an encrypted database with made-up shop data of a requested size, keeps the file in a temp
 * folder named after its sizes and schema version, and opens it as a complete application state
 * for benchmarks. The stages depend on each other: medicines and batches come first, then
 * customers, khata and bills that draw on that stock, and for a buying shop suppliers, purchases
 * and reorder levels on top. One Random is passed by reference through a whole fill, so one draw
 * more or less shifts what follows it. New files are built under a partial name and renamed when
 * whole; later runs find them and just open them. The few ids that benchmarks ask for are kept in
 * the database's meta table, so a reused file can still answer them. A failed step throws instead
 * of leaving a half-made shop in use.
 */
#include "synthetic_shop.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "app/backup/drives.hpp"
#include "app/customers/khata_collect.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/base/read_connection.hpp"
#include "app/purchases/purchase_posting.hpp"
#include "app/purchases/purchase_pricing.hpp"
#include "app/purchases/purchase_return_pricing.hpp"
#include "app/purchases/purchase_return_records.hpp"
#include "app/purchases/supplier_payments.hpp"
#include "app/purchases/supplier_save.hpp"
#include "app/sales/bill_posting.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/connection.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/customers/khata_store.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/meta.hpp"
#include "storage/migrations.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"
#include "storage/sales/sale_store.hpp"
#include "storage/secret_store_memory.hpp"

namespace rv::bench {
namespace {

using storage::MedicineFields;
using storage::RowId;

// The shop's key is no secret: the file holds made-up data.
const std::vector<std::uint8_t> kShopKey(storage::kDatabaseKeySize, 0x42);

// Meta keys under which the fills leave their facts. open_synthetic_shop reads a missing key as an
// empty string, so renaming one means raising kGeneratorVersion, or shops already on disk will
// answer with nothing.
constexpr std::string_view kFactsBarcode = "bench.barcode";
constexpr std::string_view kFactsBusy = "bench.busy_medicine";
// Written by fill_buying_side alone; a shop without a buying side has no such row and its supplier
// id stays empty.
constexpr std::string_view kFactsSupplier = "bench.busiest_supplier";
// Counts the items of the outer loop, not database rows: in fill_medicines 5000 medicines at two
// batches apiece bring about 10,000 batches and their opening moves into the same transaction.
constexpr std::int64_t kRowsPerTransaction = 5000;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  // Any seed will do, 0 included, because next() adds its constant before it mixes.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // The state moves by a fixed odd constant, wrapping at 2^64, so it passes through all 64-bit
  // values before it repeats. The shifts and multiplications scramble the copy `z` and leave the
  // state itself alone.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A value from 0 to n - 1, by remainder: a raw 10 with n = 3 gives 1. `n` must be above zero,
  // since 0 would divide by zero; callers pass `2 * average + 1` or check for stock first to keep
  // to that.
  std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
  // True for the draws 0 to percent - 1, so chance(25) holds for 0 to 24 out of 0 to 99. It uses
  // up one draw whatever the percentage.
  bool chance(int percent) { return below(100) < percent; }
  // Entries are equally likely, so a table gives a value more weight by repeating it. The
  // reference points into the table, which must outlive its use.
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& from) {
    return from[static_cast<std::size_t>(below(static_cast<std::int64_t>(N)))];
  }

 private:
  std::uint64_t state_;
};

// Lower-case pieces for brand(), which capitalises the first letter by arithmetic: an entry
// starting with anything but a to z would come out as a wrong character.
constexpr std::array<std::string_view, 48> kSyllables{
    "a",  "ce", "do", "pa", "ra", "zi", "mo", "lo", "ti", "ca", "ne", "vi", "ro", "su", "fe", "li",
    "me", "xo", "ba", "ku", "te", "no", "ga", "pi", "sa", "ve", "lu", "mi", "ze", "co", "da", "fi",
    "ge", "ho", "ja", "ke", "le", "na", "or", "pe", "qu", "re", "si", "to", "un", "va", "wo", "ye"};
// With one syllable there are 48 × 24 = 1,152 brands and with two 48 × 48 × 24 = 55,296, so a
// large master does draw the same brand twice; fill_medicines sorts out full clashes.
constexpr std::array<std::string_view, 24> kEndings{
    "lol", "cin", "zole", "pril", "tan", "vir", "xin", "pam", "dol", "mox", "cef", "fen",
    "sone", "lin", "cal", "gard", "met", "zid", "tor", "flam", "rex", "nac", "pod", "zyme"};
constexpr std::array<std::string_view, 64> kSalts{
    "Paracetamol",     "Amoxicillin",     "Azithromycin",    "Pantoprazole",   "Metformin",
    "Atorvastatin",    "Amlodipine",      "Telmisartan",     "Cetirizine",     "Montelukast",
    "Ibuprofen",       "Diclofenac",      "Ciprofloxacin",   "Ofloxacin",      "Omeprazole",
    "Rabeprazole",     "Domperidone",     "Ondansetron",     "Losartan",       "Glimepiride",
    "Vildagliptin",    "Sitagliptin",     "Rosuvastatin",    "Clopidogrel",    "Aspirin",
    "Levocetirizine",  "Fexofenadine",    "Cefixime",        "Cefuroxime",     "Doxycycline",
    "Metronidazole",   "Albendazole",     "Ivermectin",      "Cholecalciferol", "Methylcobalamin",
    "Folic Acid",      "Ferrous Ascorbate", "Calcium Carbonate", "Prednisolone", "Dexamethasone",
    "Salbutamol",      "Budesonide",      "Levothyroxine",   "Metoprolol",     "Atenolol",
    "Ramipril",        "Furosemide",      "Spironolactone",  "Gliclazide",     "Pregabalin",
    "Gabapentin",      "Alprazolam",      "Clonazepam",      "Escitalopram",   "Sertraline",
    "Tramadol",        "Aceclofenac",     "Serratiopeptidase", "Famotidine",   "Lactulose",
    "Fluconazole",     "Terbinafine",     "Acyclovir",       "Hydroxychloroquine"};
constexpr std::array<int, 11> kStrengths{5, 10, 20, 25, 40, 50, 100, 250, 500, 650, 1000};
// Used twice: as the maker of a medicine and as the first part of a supplier's name.
constexpr std::array<std::string_view, 48> kMakers{
    "Cipla",        "Sun Pharma",      "Dr. Reddy's",  "Lupin",          "Mankind",   "Alkem",
    "Torrent",      "Zydus",           "Intas",        "Glenmark",       "Micro Labs", "Abbott",
    "Pfizer",       "GSK",             "Sanofi",       "Macleods",       "Ipca",      "Aristo",
    "FDC",          "Emcure",          "Ajanta",       "Wockhardt",      "Unichem",   "Mylan",
    "Biocon",       "Hetero",          "Natco",        "Indoco",         "Eris",      "USV",
    "Franco-Indian", "Blue Cross",     "Medley",       "Leeford",        "Shine",     "Koye",
    "La Renon",     "Corona Remedies", "Akums",        "East West",      "Fourrts",   "Bharat Serums",
    "Systopic",     "Centaur",         "Elder",        "Mercury",        "Troikaa",   "Jagsonpal"};
// What a dosage form fixes together, so that pack unit, pack size and label of a medicine agree.
struct Form {
  std::string_view word;       // in the name
  std::string_view pack_unit;
  // In loose units. Above 1 the pack can be split and medicine_fields may allow loose sale; at 1
  // the loose unit is left empty.
  std::int64_t pack_size;
  std::string_view loose_unit;
  std::string_view label;      // "{}" is the pack size
};
// Eight equally likely rows: three of them are tablets, so 3 in 8 medicines are, and half of the
// rows have a pack of one. Labels without "{}" simply ignore the pack size passed to the
// formatter.
constexpr std::array<Form, 8> kForms{{
    {"Tab", "strip", 10, "tablet", "Strip of {} tablets"},
    {"Tab", "strip", 15, "tablet", "Strip of {} tablets"},
    {"Tab", "strip", 30, "tablet", "Strip of {} tablets"},
    {"Cap", "strip", 10, "capsule", "Strip of {} capsules"},
    {"Syrup", "bottle", 1, "", "Bottle of 100 ml"},
    {"Drops", "bottle", 1, "", "Bottle of 10 ml"},
    {"Inj", "vial", 1, "", "Vial"},
    {"Cream", "tube", 1, "", "Tube of 20 g"},
}};
constexpr std::array<std::string_view, 10> kCategories{
    "Analgesic", "Antibiotic", "Antacid", "Antidiabetic", "Antihypertensive", "Antihistamine",
    "Vitamin", "Antifungal", "Cardiac", "Respiratory"};
// In hundredths of a percent. 1200 stands twice, so about half the medicines are at 12 %, a
// quarter at 5 % and a quarter at 18 %.
constexpr std::array<domain::BasisPoints, 4> kGstRates{1200, 1200, 500, 1800};

// Unwraps a storage result or throws with the step's name and the storage error. The result is
// taken by value so that move-only values such as a transaction can be moved out to the caller.
template <class R>
auto must(R result, std::string_view what) {
  if (!result) throw std::runtime_error(fmt::format("synthetic shop: {}: {}", what, storage::describe_storage_error(result.error())));
  // A result without a value has nothing to dereference, so for it this branch is dropped at
  // compile time and the function returns void.
  if constexpr (!std::is_void_v<typename R::value_type>) return std::move(*result);
}

// While a shop is written: each document is a transaction of its own, as posting makes it,
// and the file is a throwaway until it is whole, so its commits need not wait for the disk; and
// a large master's pages stay in memory between them instead of being read and decrypted again
// for every bill.
class ThrowawayFile {
 public:
  // Holds the fast settings for as long as the object lives, so a fill declares it before its
  // first write and keeps it to the end.
  explicit ThrowawayFile(storage::Db& db) : db_(db) {
    must(db_.exec("PRAGMA synchronous = 'OFF'"), "pragma");
    // SQLite reads a negative cache size as KiB: 1,048,576 KiB is 1 GiB, against the 64 MiB that
    // the destructor sets.
    must(db_.exec("PRAGMA cache_size = -1048576"), "pragma");
  }
  // A copy would put the slow settings back when it died, while the first object was still
  // writing.
  ThrowawayFile(const ThrowawayFile&) = delete;
  ThrowawayFile& operator=(const ThrowawayFile&) = delete;
  // Runs during unwinding too when a fill throws, so failures are dropped: a second exception
  // there would end the program. It sets fixed values, not the ones found at the start.
  ~ThrowawayFile() {
    (void)db_.exec("PRAGMA cache_size = -65536");
    (void)db_.exec("PRAGMA synchronous = 'FULL'");
  }

 private:
  // Must outlive this object, as the destructor still runs statements on it.
  storage::Db& db_;
};

// One or two syllables and an ending: "mo", "lu" and "zole" give "Moluzole".
std::string brand(Random& random) {
  std::string name;
  const int parts = 1 + static_cast<int>(random.below(2));
  for (int i = 0; i < parts; ++i) name += random.pick(kSyllables);
  name += random.pick(kEndings);
  // Shifts a lower-case letter to its capital: 'm' - 'a' + 'A' is 'M'.
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// One salt with a strength, and for a quarter of the calls a second one. Both are drawn
// independently, so the two may be the same salt.
std::string composition(Random& random) {
  std::string salt = fmt::format("{} {}mg", random.pick(kSalts), random.pick(kStrengths));
  if (random.chance(25)) salt += fmt::format(" + {} {}mg", random.pick(kSalts), random.pick(kStrengths));
  return salt;
}

// Builds one medicine without touching the database. What has to be unique comes from `n`: the
// barcode multiplies it by 1,000,003, which shares no factor with 10^10, so different `n` below
// 10^10 give different codes; n = 2 gives 8900002000006. Names are drawn at random and may clash,
// which the caller resolves. The strength in the name is drawn apart from those in the salt, so
// they need not match.
MedicineFields medicine_fields(Random& random, std::int64_t n) {
  const Form& form = random.pick(kForms);
  MedicineFields f;
  f.salt = composition(random);
  f.name = fmt::format("{} {} {}", brand(random), random.pick(kStrengths), form.word);
  f.manufacturer = std::string(random.pick(kMakers));
  f.category = std::string(random.pick(kCategories));
  f.product_type = "medicine";
  // One draw in a thousand decides the schedule: 0 to 99 is H (10 %), 100 to 119 H1 (2 %), 120 to
  // 124 X (0.5 %), and the remaining 87.5 % have none.
  const std::int64_t schedule = random.below(1000);
  f.schedule = schedule < 100 ? domain::Schedule::H : schedule < 120 ? domain::Schedule::H1
             : schedule < 125 ? domain::Schedule::X : domain::Schedule::None;
  f.pack_unit = std::string(form.pack_unit);
  f.pack_size = form.pack_size;
  // The label is picked at run time, so its format string cannot be checked at compile time and
  // needs fmt::runtime. A pack of 15 gives "Strip of 15 tablets".
  f.pack_label = fmt::format(fmt::runtime(form.label), form.pack_size);
  f.loose_unit = std::string(form.loose_unit);
  // Single-unit packs are never sold loose, and for them the chance is not drawn at all.
  f.sell_loose = form.pack_size > 1 && random.chance(60);
  f.hsn = "3004";
  f.gst_rate_bp = random.pick(kGstRates);
  // EAN-13-like codes, unique by construction; a fifth of the master has none.
  if (random.chance(80)) f.barcode = fmt::format("890{:010}", 1'000'003 * n % 10'000'000'000);
  if (random.chance(10)) f.sku = fmt::format("SKU{:06}", n);
  // Racks run from A1 to L20.
  f.rack = fmt::format("{}{}", static_cast<char>('A' + random.below(12)), 1 + random.below(20));
  // Whole packs expressed in loose units: a pack of 15 gives a level of 15 to 150.
  // fill_reorder_levels later replaces these in a buying shop.
  if (random.chance(30)) f.reorder_units = f.pack_size * (1 + random.below(10));
  return f;
}

// Goes through day numbers so that month ends and leap years come out right; `days` may be
// negative. The result is dereferenced unchecked, so the date has to stay within what
// civil_from_days accepts.
std::string date_after(const domain::Date& today, std::int64_t days) {
  return domain::format_date(*domain::civil_from_days(domain::days_from_civil(today) + days));
}

// Writes size.medicines medicines with exactly size.batches batches between them, then one further
// busy medicine with a long ledger. It also picks the barcode and the busy id that go into
// `facts`.
void fill_medicines(storage::Db& db, const storage::InstallIdentity& identity, const ShopSize& size,
                    Random& random, ShopFacts& facts) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  // Kept across transactions, so a clash with any earlier medicine is found in memory and not by a
  // query per row.
  std::unordered_set<std::string> identities;
  std::int64_t batches_left = size.batches;

  for (std::int64_t first = 0; first < size.medicines; first += kRowsPerTransaction) {
    auto tx = must(storage::Transaction::begin(db), "begin");
    const std::int64_t last = std::min(size.medicines, first + kRowsPerTransaction);
    for (std::int64_t n = first; n < last; ++n) {
      MedicineFields f = medicine_fields(random, n);
      // One active product per name and maker, as the save refuses a second.
      while (!identities.insert(domain::make_name_key(f.name) + '|' + domain::make_name_key(f.manufacturer)).second) {
        // A clash gets another form word, as in "Moluzole 500 Tab Cap". The name grows with each
        // pass, so the loop comes to an end.
        f.name += fmt::format(" {}", random.pick(kForms).word);
      }
      const RowId medicine = must(storage::insert_medicine(db, identity, f, std::nullopt), "medicine");
      // The first medicine from the middle of the master on that has a barcode, so a lookup does
      // not land on the first rows. In a very small shop there may be none, and the fact stays
      // empty.
      if (facts.barcode.empty() && n >= size.medicines / 2 && !f.barcode.empty()) facts.barcode = f.barcode;
      // Batches are shared out evenly with a little spread: 0 to 2 × the average.
      const std::int64_t medicines_left = size.medicines - n;
      // Worked out afresh from what is left, so a run of high or low draws is evened out later.
      // `medicines_left` is at least 1 here. With fewer batches than medicines the average starts
      // at 0 and the early medicines get none.
      const std::int64_t average = batches_left / medicines_left;
      // 100 batches left for 50 medicines average 2, so this one draws 0 to 4. The last medicine
      // takes whatever remains, which makes the total exact.
      std::int64_t count = n + 1 == size.medicines ? batches_left : random.below(2 * average + 1);
      // The draw can be up to twice the average and so exceed the batches that are left.
      count = std::min(count, batches_left);
      batches_left -= count;
      for (std::int64_t b = 0; b < count; ++b) {
        // In paise: 500 to 200,499, that is 5.00 to 2,004.99 rupees.
        const domain::Paise mrp = 500 + random.below(200'000);
        // Filled by position. The expiry lies from 120 days ago to 1,079 days ahead, so about a
        // tenth of the batches have expired. The fifth value is up to 14 % under the MRP; the last
        // is 70 % of it and missing for a tenth of the batches.
        storage::NewBatch batch{fmt::format("{}{:05}", static_cast<char>('A' + random.below(26)), random.below(100'000)),
                                date_after(today, random.below(1200) - 120),
                                std::nullopt,
                                mrp,
                                mrp - mrp * random.below(15) / 100,
                                random.chance(90) ? std::optional(mrp * 70 / 100) : std::nullopt};
        // A batch number seen twice at one MRP would break the batch identity: try another.
        while (must(storage::find_batch_by_identity(db, medicine, batch.batch_no, batch.mrp_paise, std::nullopt), "identity")) {
          // "A00042" becomes "A00042X", and so on until the medicine has no such number at this
          // MRP.
          batch.batch_no += 'X';
        }
        const RowId id = must(storage::insert_batch(db, identity, medicine, batch, std::nullopt), "batch");
        // Some 15 % of the batches are empty. The others hold 1 to 20 full packs and a broken one:
        // for a pack of 10, from 10 to 209 units.
        const std::int64_t units = random.chance(15) ? 0 : f.pack_size * (1 + random.below(20)) + random.below(f.pack_size);
        if (units > 0) {
          // Stock is put in through the ledger and not set on the batch, so that the quantity on
          // the batch and the sum of its moves agree. An empty batch gets no move.
          must(storage::apply_stock_move(db, identity, id, {"", units, std::nullopt, storage::StockMoveKind::Opening}),
               "opening");
        }
      }
    }
    must(tx.commit(), "commit");
  }

  // One medicine sold every day for years: a long ledger for the detail screen.
  auto tx = must(storage::Transaction::begin(db), "begin");
  // Made with fixed values and no barcode. Its id is handed to the Shelf, which leaves it out, so
  // bills add nothing to its ledger.
  MedicineFields busy;
  busy.name = "Busy Counter Paracetamol 500 Tab";
  busy.manufacturer = "Bench Labs";
  busy.salt = "Paracetamol 500mg";
  busy.product_type = "medicine";
  busy.pack_unit = "strip";
  busy.pack_size = 10;
  const RowId medicine = must(storage::insert_medicine(db, identity, busy, std::nullopt), "busy medicine");
  storage::NewBatch batch{"BUSY1", date_after(today, 700), std::nullopt, 3000, 3000, 2000};
  const RowId batch_id = must(storage::insert_batch(db, identity, medicine, batch, std::nullopt), "busy batch");
  // This is the first of the `busy_moves` rows, which is why the loop below starts at 1.
  must(storage::apply_stock_move(db, identity, batch_id, {"", 1000, std::nullopt, storage::StockMoveKind::Opening}), "busy opening");
  for (std::int64_t i = 1; i < size.busy_moves; ++i) {
    // Odd moves sell one unit and even ones put one back, so the stock swings between 1,000 and
    // 999 and cannot run out however many moves are asked for.
    const bool sale = i % 2 == 1;
    must(storage::apply_stock_move(db, identity, batch_id,
                                   {sale ? "" : "counted", sale ? -1 : 1, std::nullopt,
                                    sale ? storage::StockMoveKind::Sale : storage::StockMoveKind::Adjust}),
         "busy move");
  }
  facts.busy_medicine_id = medicine.text();
  // The busy medicine and its whole ledger go into a single transaction, whatever the number of
  // moves.
  must(tx.commit(), "commit");
}


// With the 30 last names this makes 1,200 full names, so a longer customer list holds namesakes.
constexpr std::array<std::string_view, 40> kFirstNames{
    "Ramesh", "Suresh",  "Lakshmi", "Priya",   "Anil",    "Meena",    "Ravi",    "Kavya",
    "Arjun",  "Deepa",   "Mohan",   "Sunita",  "Vijay",   "Asha",     "Rahul",   "Fatima",
    "Joseph", "Gurpreet", "Anjali", "Imran",   "Ganesh",  "Savitri",  "Harish",  "Neha",
    "Prakash", "Rekha",  "Sanjay",  "Usha",    "Manoj",   "Geeta",    "Abdul",   "Mary",
    "Kiran",  "Pooja",   "Dinesh",  "Shobha",  "Venkat",  "Farida",   "Naveen",  "Radha"};
constexpr std::array<std::string_view, 30> kLastNames{
    "Kumar", "Sharma", "Nair",   "Reddy",  "Iyer",    "Patel",  "Singh",   "Das",
    "Menon", "Khan",   "Pillai", "Joshi",  "Rao",     "Thomas", "Gupta",   "Bose",
    "Verma", "Shetty", "Naidu",  "Mishra", "Chauhan", "Yadav",  "Banerjee", "Kulkarni",
    "Desai", "Gowda",  "Hegde",  "Saxena", "Fernandes", "Ansari"};

// The same as must() for results of the app layer, whose errors carry a ready message.
template <class T>
T must_app(app::AppResult<T> result, std::string_view what) {
  if (!result) throw std::runtime_error(fmt::format("synthetic shop: {}: {}", what, result.error().message));
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The shop's working days, 08:00 to 22:00 in India, over the two years up to now: a moment of
// the counter is a place in their open hours, laid end to end.
class ShopHours {
 public:
  // Full days before today. Today is one more, at index kDays, and is counted only up to now.
  static constexpr std::int64_t kDays = 730;
  // 14 hours, 50,400,000 ms. Position 50,400,001 of the laid-out hours is therefore one
  // millisecond past 08:00 on the second day.
  static constexpr std::int64_t kOpenMs = 14 * 3'600'000;

  explicit ShopHours(std::int64_t now) : now_(now) {
    const domain::Date today = domain::ist_date_from_ms(now);
    // Has to be set before opening_of is called on the next line, which counts from it.
    first_day_ = domain::days_from_civil(today) - kDays;
    const std::int64_t today_open = now - opening_of(kDays);
    // At 10:00 today's share is two hours, 7,200,000 ms. Before opening it is held at 0, and after
    // closing at the last open millisecond, so that a position cannot spill into tomorrow.
    open_ms_ = kDays * kOpenMs + std::clamp<std::int64_t>(today_open, 0, kOpenMs - 1);
  }
  // Every open millisecond up to now.
  std::int64_t open_ms() const { return open_ms_; }
  // The moment of the `at`-th open millisecond.
  std::int64_t moment(std::int64_t at) const { return opening_of(at / kOpenMs) + at % kOpenMs; }

 private:
  // 08:00 IST of the day `day` days after the first: 02:30 UTC.
  std::int64_t opening_of(std::int64_t day) const { return (first_day_ + day) * 86'400'000 + 9'000'000; }

  std::int64_t now_;
  // Days since 1970-01-01; opening_of turns it into milliseconds by multiplying.
  std::int64_t first_day_ = 0;
  std::int64_t open_ms_ = 0;
};

// The batches with stock that bills draw on, each with the line a bill of it carries.
class Shelf {
 public:
  // Reads the stock once and from then on counts it down in memory, so nothing else may sell while
  // a Shelf is in use. Must be built after the medicines are in. Rowid order fixes which batch a
  // drawn index means.
  Shelf(storage::Db& db, const std::string& busy_medicine_id) {
    auto stmt = must(db.prepare("SELECT b.id, b.medicine_id, m.name, m.manufacturer, m.pack_size, m.pack_unit, "
                                "m.loose_unit, b.batch_no, b.expiry, b.mrp_paise, b.cost_paise, b.qty_units, "
                                "m.gst_rate_bp, m.hsn, m.schedule FROM batches b JOIN medicines m ON m.id = b.medicine_id "
                                "WHERE b.qty_units > 0 AND m.id <> ?1 ORDER BY b.rowid"),
                     "stock");
    stmt.bind_all(busy_medicine_id);
    while (must(stmt.step(), "stock")) {
      Stock s;
      // Column numbers follow the SELECT list; a column added in the middle shifts the ones after
      // it.
      s.line.batch_id = must(storage::column_row_id(stmt, 0), "batch");
      s.line.medicine_id = must(storage::column_row_id(stmt, 1), "medicine");
      s.line.name = stmt.text(2);
      s.line.manufacturer = stmt.text(3);
      s.line.pack_size = stmt.int64(4);
      s.line.pack_unit = stmt.text(5);
      s.line.loose_unit = stmt.text(6);
      s.line.batch_no = stmt.text(7);
      s.line.expiry = stmt.text(8);
      // Rate and MRP are the same, which goes with the discount of 0 passed when the line is
      // priced.
      s.line.mrp = s.line.rate = stmt.int64(9);
      s.line.cost = stmt.opt_int64(10);
      s.left = stmt.int64(11);
      s.line.gst_bp = static_cast<domain::BasisPoints>(stmt.int64(12));
      s.line.hsn = stmt.text(13);
      // A schedule text that does not parse counts as none instead of stopping the fill.
      s.line.schedule = domain::parse_schedule(stmt.text(14)).value_or(domain::Schedule::None);
      units_left_ += s.left;
      stock_.push_back(std::move(s));
    }
  }

  // Answered from the running total, as fill() asks before each document and a scan of the stock
  // would be slow.
  bool empty() const { return units_left_ == 0; }

  // Up to `count` lines at MRP, each of a batch with stock picked at random and up to a pack of it.
  std::vector<storage::SaleLine> take(Random& random, std::int64_t count) {
    // Comes back shorter than `count`, or empty, when the stock runs out; callers have to expect
    // that.
    std::vector<storage::SaleLine> lines;
    for (std::int64_t l = 0; l < count && units_left_ > 0; ++l) {
      // A random starting point. If that batch is sold out the search walks on and wraps round at
      // the end; it must hit one with stock because `units_left_` is above zero.
      auto at = static_cast<std::size_t>(random.below(static_cast<std::int64_t>(stock_.size())));
      while (stock_[at].left == 0) at = (at + 1) % stock_.size();
      Stock& s = stock_[at];
      // A copy: the stored line stays a template for later bills.
      storage::SaleLine line = s.line;
      // With 4 units left of a pack of 10 this draws 1 to 4. Both bounds are at least 1, as
      // `below` needs.
      line.units = 1 + random.below(std::min(s.left, line.pack_size));
      // Taken off at once, before the bill is posted, so a second line drawing the same batch
      // cannot sell more than is there. The total below has to fall by the same number.
      s.left -= line.units;
      units_left_ -= line.units;
      // Priced as a supply within the state, which must match the supply that post_bill sets on
      // the bill.
      line.calc = must_domain(domain::price_sale_line(line.mrp, line.units, line.pack_size, 0, line.gst_bp,
                                                      domain::Supply::Intra),
                              "line");
      lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  struct Stock {
    storage::SaleLine line;
    // Units of the batch not yet put on a bill.
    std::int64_t left = 0;
  };
  template <class T>
  static T must_domain(domain::DomainResult<T> result, std::string_view what) {
    if (!result) throw std::runtime_error(fmt::format("synthetic shop: {}: {}", what, result.error().text));
    return std::move(*result);
  }

  // Sold-out batches stay in the list, so that indexes keep their meaning.
  std::vector<Stock> stock_;
  // The sum of `left` over the stock. If it were too high, the search in take() could go round for
  // ever.
  std::int64_t units_left_ = 0;
};

// The counter's side of the shop, written as the counter writes it, one document at a time in
// the order of their moments: the customers, their khata (an opening due, then bills on credit,
// payments with their receipts and corrections), the counter's own bills between them, and
// the customers' reminders and promises. Every bill goes through the program's posting, so
// its lines, payments, stock taken and khata agree and its number is the next of its year.
class CounterFill {
 public:
  // Building it already loads the stock, so the medicines must be written first. The clerk gets a
  // fresh user id, set both on the actor and as `created_by` of its identity, so that both ways of
  // writing rows name the same user.
  CounterFill(storage::Db& db, const storage::InstallIdentity& identity, const ShopSize& size, Random& random,
              const std::string& busy_medicine_id)
      : db_(db), size_(size), random_(random), shelf_(db, busy_medicine_id), hours_(domain::now_ms()) {
    clerk_.role = domain::Role::Admin;
    clerk_.user_id = storage::new_row_id();
    clerk_.identity = identity;
    clerk_.identity.created_by = clerk_.user_id;
  }

  // Merges two streams by time: khata rows and counter bills are each given evenly spaced moments,
  // and the earlier one is written next. Documents thus come in the order of their dates, which
  // their numbers follow.
  void fill() {
    add_customers();
    // Khata rows lie evenly over the open hours, the counter's bills by their lines.
    std::int64_t khata = 0;
    std::int64_t counter_lines = 0;
    const std::int64_t open = hours_.open_ms();
    // A stream ends when its quota is met or when it has nothing to draw on: no customers for the
    // khata, no stock for the counter.
    while ((khata < size_.khata_rows && !customers_.empty()) || (counter_lines < size_.sale_lines && !shelf_.empty())) {
      // Four rows over 1,000 ms would fall at 0, 250, 500 and 750. Multiplying before dividing
      // keeps the spacing exact. A finished stream gets the largest number, so the other one wins
      // the comparison.
      const std::int64_t khata_at = khata < size_.khata_rows && !customers_.empty()
                                        ? khata * open / size_.khata_rows
                                        : std::numeric_limits<std::int64_t>::max();
      const std::int64_t bill_at = counter_lines < size_.sale_lines && !shelf_.empty()
                                       ? counter_lines * open / size_.sale_lines
                                       : std::numeric_limits<std::int64_t>::max();
      // On a tie the khata row goes first.
      if (khata_at <= bill_at) {
        add_khata_row(hours_.moment(khata_at));
        // Counted even if add_khata_row found no stock and wrote nothing; otherwise the loop might
        // not end.
        ++khata;
      } else {
        // The bill's lines and not the bill are counted, so a bill of five lines moves the next
        // one five steps on.
        counter_lines += add_counter_bill(hours_.moment(bill_at), counter_lines);
      }
    }
    // Has to follow the loop, as it uses the customers' final balances.
    add_reminders_and_promises();
    stamp_bills();
  }

 private:
  // The fill's own record of a customer, so that it can decide on payments without querying the
  // khata.
  struct Customer {
    RowId id;
    std::string name;
    std::string phone;
    // What the customer owes in paise. It is kept by hand: a branch that writes to the khata must
    // change it by the same amount.
    domain::Paise balance = 0;
    // Set by the first khata row, which is an opening due.
    bool opened = false;
  };

  void add_customers() {
    // Without customers the list stays empty, and fill() then skips the khata stream.
    if (size_.customers <= 0) return;
    auto tx = must(storage::Transaction::begin(db_), "begin");
    for (std::int64_t i = 0; i < size_.customers; ++i) {
      storage::CustomerFields f;
      f.name = fmt::format("{} {}", random_.pick(kFirstNames), random_.pick(kLastNames));
      // About 15 % have no phone. The rest get ten digits starting with 7, 8 or 9, padded with
      // zeros.
      if (!random_.chance(15)) f.phone = fmt::format("{}{:09}", 7 + random_.below(3), random_.below(1'000'000'000));
      f.address = fmt::format("{} Main Road", 1 + random_.below(400));
      // A fifth of the customers have a limit of 5,000 rupees, in paise.
      if (random_.chance(20)) f.credit_limit = 500'000;
      // The id is made here and kept, because the khata rows and bills need it later. Balance and
      // `opened` keep their defaults.
      customers_.push_back({storage::new_row_id(), f.name, f.phone});
      must(storage::insert_customer(db_, clerk_.identity, customers_.back().id, f), "customer");
    }
    must(tx.commit(), "commit");
  }

  // A bill of these lines posted as the counter posts it; the part not paid goes on the
  // customer's khata. Answers what went on the khata.
  domain::Paise post_bill(std::int64_t at, storage::BillParty party, std::vector<storage::SaleLine> lines,
                          bool on_credit) {
    // The day in India, not in UTC. It decides both the bill's date and the financial year whose
    // number series it joins.
    const domain::Date day = domain::ist_date_from_ms(at);
    std::vector<domain::LineCalc> calcs;
    for (const auto& line : lines) calcs.push_back(line.calc);
    app::BillPosting posting;
    posting.fy = domain::financial_year_label(day);
    posting.invoice_prefix = settings_.invoice_prefix;
    posting.request_id = storage::new_row_id();
    posting.bill_date = domain::format_date(day);
    posting.party = std::move(party);
    posting.supply = domain::Supply::Intra;
    const auto totals = domain::sum_bill_totals(calcs, true);
    if (!totals) throw std::runtime_error("synthetic shop: bill totals");
    posting.totals = *totals;
    const domain::Paise total = posting.totals.grand_total;
    // On credit a third pay a third at the counter; the rest pay in cash or by UPI.
    posting.credit = !on_credit ? 0 : random_.chance(33) ? total - total / 3 : total;
    // The two parts add up to the total to the paisa. On a total of 1,000 with a third paid, 1000
    // / 3 is 333, so 667 goes on credit and 333 is paid.
    posting.paid = total - posting.credit;
    // Payments of zero are left out: a bill wholly on credit has just its credit row, and a paid
    // one just its cash or UPI row.
    if (posting.paid > 0) {
      posting.payments.push_back({random_.chance(30) ? domain::PaymentMode::Upi : domain::PaymentMode::Cash,
                                  posting.paid, ""});
    }
    // Credit is listed as a payment too, so that the payments of a bill add up to its total.
    if (posting.credit > 0) posting.payments.push_back({domain::PaymentMode::Credit, posting.credit, ""});
    posting.lines = std::move(lines);
    const RowId id = must_app(app::insert_bill(db_, clerk_, posting), "bill");
    // The posting carries a date but no time of day, so the moment is noted here for stamp_bills.
    bills_.emplace_back(id, at);
    return posting.credit;
  }

  // One to seven lines; a third name a customer with a phone, a tenth a patient. Answers the
  // lines written.
  std::int64_t add_counter_bill(std::int64_t at, std::int64_t written) {
    storage::BillParty party;
    if (random_.chance(33)) {
      // Name and phone are plain text on the bill. With no customer id set, the bill is tied to no
      // khata.
      party.customer_name = fmt::format("{} {}", random_.pick(kFirstNames), random_.pick(kLastNames));
      party.customer_phone = fmt::format("{}{:09}", 7 + random_.below(3), random_.below(1'000'000'000));
    }
    if (random_.chance(10)) party.patient_name = fmt::format("{} {}", random_.pick(kFirstNames), random_.pick(kLastNames));
    // Limited to the lines still wanted, so that the counter's bills end on exactly `sale_lines`.
    auto lines = shelf_.take(random_, std::min<std::int64_t>(1 + random_.below(7), size_.sale_lines - written));
    // Answering 1 and not 0 keeps the loop in fill() moving.
    if (lines.empty()) return 1;
    // Read before the lines are moved into post_bill.
    const auto count = static_cast<std::int64_t>(lines.size());
    post_bill(at, std::move(party), std::move(lines), false);
    return count;
  }

  // The khata row of a customer picked at random: an opening due first; then bills on credit
  // of one to three lines (always when nothing is owed), payments (two in five settle the
  // account) and corrections.
  void add_khata_row(std::int64_t at) {
    // A reference, so the balance changes below stay. The list does not grow once add_customers is
    // done.
    Customer& c = customers_[static_cast<std::size_t>(random_.below(static_cast<std::int64_t>(customers_.size())))];
    const domain::Date day = domain::ist_date_from_ms(at);
    const std::string date = domain::format_date(day);
    // One draw settles the kind of row and, by its remainders, the details of a payment.
    const std::int64_t pick = random_.below(100);
    if (!c.opened) {
      app::KhataEntry entry;
      entry.customer_id = c.id;
      entry.entry_date = date;
      entry.kind = app::KhataKind::Opening;
      // From 100.00 to 5,099.99 rupees.
      entry.amount = 10'000 + random_.below(500'000);
      // The opening is given its transaction here; the other branches call their writers without
      // opening one.
      auto tx = must(storage::Transaction::begin(db_), "begin");
      must(app::append_khata_entry(db_, clerk_, entry), "opening");
      must(tx.commit(), "commit");
      c.balance += entry.amount;
      c.opened = true;
    } else if (pick < 45 || c.balance <= 100) {
      // Reached also with 1 rupee or less owed, so the payment and correction branches below can
      // count on more than 100 paise.
      auto lines = shelf_.take(random_, 1 + random_.below(3));
      if (lines.empty()) return;
      storage::BillParty party;
      party.customer_id = c.id;
      party.customer_name = c.name;
      party.customer_phone = c.phone;
      // Only what went on credit is added, not the bill's total.
      c.balance += post_bill(at, std::move(party), std::move(lines), true);
    } else if (pick < 92) {
      app::CollectInput in;
      in.request_id = storage::new_row_id();
      in.customer_id = c.id;
      // A pick of 50 has remainder 0 and pays everything; 48 has remainder 3 and pays a random
      // part of at least 1 paisa. The amount cannot exceed what is owed.
      in.amount = pick % 5 < 2 ? c.balance : 1 + random_.below(c.balance);
      in.mode = pick % 3 == 0 ? domain::PaymentMode::Upi : domain::PaymentMode::Cash;
      must_app(app::write_khata_collection(db_, domain::financial_year_label(day), settings_.invoice_prefix, clerk_,
                                           in, date, ""),
               "payment");
      c.balance -= in.amount;
    } else {
      // A tenth of the balance: 2,550 paise owed takes off 255 and leaves 2,295. It is passed
      // negated, since a negative adjustment lowers the due.
      const domain::Paise off = std::max<domain::Paise>(1, c.balance / 10);
      must_app(app::write_khata_adjustment(db_, clerk_, c.id, date, -off, "rounded off"), "correction");
      c.balance -= off;
    }
  }

  // One customer in ten has a reminder, one in fifty of those who owe an open promise.
  void add_reminders_and_promises() {
    auto tx = must(storage::Transaction::begin(db_), "begin");
    // Five days from now, so the promises are still open when the shop is built.
    const std::string promised_on = domain::format_date(domain::ist_date_from_ms(domain::now_ms() + 5 * 86'400'000));
    for (std::size_t i = 0; i < customers_.size(); ++i) {
      const Customer& c = customers_[i];
      // Customers 3, 13, 23 and so on, with whatever balance they have, even zero.
      if (i % 10 == 3) must(storage::insert_khata_reminder(db_, clerk_.identity, c.id, c.balance), "reminder");
      // Customers 7, 57, 107 and so on, if they owe anything, each promising half. As 7 is not 3,
      // none of them has a reminder too.
      if (i % 50 == 7 && c.balance > 0) {
        must(storage::insert_khata_promise(db_, clerk_.identity, c.id, promised_on, c.balance / 2, ""), "promise");
      }
    }
    must(tx.commit(), "commit");
  }

  // Each bill made at its own moment, as the counter would have made it.
  void stamp_bills() {
    // Bills are stamped in groups, so that a large shop does not gather its updates in one huge
    // transaction.
    for (std::size_t first = 0; first < bills_.size(); first += kRowsPerTransaction) {
      auto tx = must(storage::Transaction::begin(db_), "begin");
      const std::size_t last = std::min(bills_.size(), first + kRowsPerTransaction);
      for (std::size_t i = first; i < last; ++i) {
        // Written with plain SQL, because the posting has no field for the moment. Both times are
        // set alike, so a bill does not look edited.
        must(db_.execute("UPDATE sales SET created_at = ?2, updated_at = ?2 WHERE id = ?1", bills_[i].first.text(),
                         bills_[i].second),
             "bill moment");
      }
      must(tx.commit(), "commit");
    }
  }

  storage::Db& db_;
  // Held by reference like the database and the random source; all three belong to the caller and
  // outlive the fill.
  const ShopSize& size_;
  Random& random_;
  // Declared after `random_` and before `hours_`, and initialised in that order.
  Shelf shelf_;
  ShopHours hours_;
  app::Actor clerk_;
  // The defaults, not what is stored in the database; of them the invoice prefix is what the
  // documents use.
  const app::ShopSettings settings_;
  std::vector<Customer> customers_;
  std::vector<std::pair<RowId, std::int64_t>> bills_;  // each bill and its moment
};


// Suppliers of both states (one in eight out of state), each with a drug licence so that they
// may deliver scheduled medicines.
std::vector<RowId> fill_suppliers(storage::Db& db, const app::Actor& buyer, const BuyingSize& size,
                                  const std::string& today, Random& random) {
  // In the order they are made. The first one matters: fill_purchases favours index 0 and
  // fill_buying_side reports it.
  std::vector<RowId> suppliers;
  // At least one supplier even for a size of 0, since the caller takes the first of the list.
  for (std::int64_t i = 0; i < std::max<std::int64_t>(size.suppliers, 1); ++i) {
    app::SupplierSave save;
    // The running number at the end keeps names apart when the maker is drawn again.
    save.fields.name = fmt::format("{} {} {}", random.pick(kMakers), i % 3 == 0 ? "Pharma" : "Distributors", i + 1);
    save.fields.state_code = i % 8 == 5 ? "29" : "32";
    // Begins with the supplier's own state code, so the two must be changed together. It is 15
    // characters long, and the digits repeat after 10,000 suppliers.
    save.fields.gstin = fmt::format("{}ABCDE{:04}F1Z5", save.fields.state_code, i % 10'000);
    save.fields.dl_no = fmt::format("KL-{}-20B", 1000 + i);
    save.fields.phone = fmt::format("9{:09}", random.below(1'000'000'000));
    save.fields.credit_days = 30;
    save.today = today;
    suppliers.push_back(must_app(app::write_supplier(db, buyer, save), "supplier"));
  }
  return suppliers;
}

// Posted bills spread evenly over the last two years, each priced and posted as the entry
// screen posts it (received on its own date): five to forty lines of batches of the shop that
// had not expired by then, so every line tops up a batch and moves its units into stock. A
// tenth of the bills go to the first supplier, a quarter of the rest to the first five. Before
// a bill half the suppliers are paid most of what they were owed, in cash, by UPI, by bank or
// by cheque; after it one in twenty-five sends back part of one or two lines of its previous
// bill on a debit note. Each goes through the program's own pricing and posting.
void fill_purchases(storage::Db& db, const app::Actor& buyer, const BuyingSize& size,
                    const std::vector<RowId>& suppliers, Random& random) {
  // What a purchase line must repeat to top up this batch instead of opening a new one.
  struct Known {
    RowId medicine;
    std::string batch_no, expiry;
    domain::Paise mrp = 0;
  };
  std::vector<Known> batches;
  {
    // Batches without stock are taken as well, since buying refills them. Read once before the
    // first purchase.
    auto stmt = must(db.prepare("SELECT b.medicine_id, b.batch_no, b.expiry, b.mrp_paise FROM batches b JOIN "
                                "medicines m ON m.id = b.medicine_id WHERE b.deleted_at IS NULL AND m.active = 1 "
                                "AND m.deleted_at IS NULL ORDER BY b.rowid"),
                     "batches");
    while (must(stmt.step(), "batches")) {
      batches.push_back({must(storage::column_row_id(stmt, 0), "batch"), stmt.text(1), stmt.text(2), stmt.int64(3)});
    }
    // Without a batch no bill could get a line, and the loop below would not advance.
    if (batches.empty()) throw std::runtime_error("synthetic shop: no batch to buy");
  }
  // The running account of a supplier, at the same index as in `suppliers`.
  struct Account {
    // In paise. It can drop below zero when goods from a bill already paid go back; payments then
    // wait until new bills lift it.
    domain::Paise owed = 0;
    std::optional<RowId> last_bill;
  };
  std::vector<Account> accounts(suppliers.size());
  // Bank stands three times, so half the payments are by bank and a sixth by each of the others.
  constexpr std::array<domain::SupplierPayMode, 6> kPayModes{
      domain::SupplierPayMode::Cash, domain::SupplierPayMode::Upi,  domain::SupplierPayMode::Bank,
      domain::SupplierPayMode::Bank, domain::SupplierPayMode::Bank, domain::SupplierPayMode::Cheque};
  constexpr std::int64_t kDayMs = 86'400'000;
  constexpr std::int64_t kSpanDays = 730;
  const std::int64_t start = domain::now_ms() - kSpanDays * kDayMs;
  const app::ShopSettings settings;
  // Lines, not bills. It ends the loop and also sets the date of the next bill.
  std::int64_t written = 0;
  for (std::int64_t bill = 0; written < size.purchase_lines; ++bill) {
    // With half the lines written the date is 365 days after the start. The count does not fall,
    // so neither do the dates.
    const domain::Date day = domain::ist_date_from_ms(start + written * kSpanDays * kDayMs / size.purchase_lines);
    const std::string date = domain::format_date(day);
    const std::string fy = domain::financial_year_label(day);
    const auto count = static_cast<std::int64_t>(suppliers.size());
    // The first supplier has a share in all three draws: with 100 suppliers it gets about 10 % +
    // 4.5 % + 0.7 %, some 15 % of the bills. The `min` keeps the index valid when there are fewer
    // than five.
    const auto s = static_cast<std::size_t>(
        random.chance(10) ? 0 : random.chance(25) ? random.below(std::min<std::int64_t>(5, count)) : random.below(count));
    Account& account = accounts[s];
    if (account.owed > 0 && random.chance(50)) {
      app::SupplierPayInput pay;
      pay.request_id = storage::new_row_id();
      pay.supplier_id = suppliers[s];
      // 60 % to 100 % of what is owed, rounded down.
      pay.amount = account.owed * (60 + random.below(41)) / 100;
      pay.mode = random.pick(kPayModes);
      // Built from the bill's number, so references differ. Cash and UPI have none.
      const std::string ref = pay.mode == domain::SupplierPayMode::Cheque ? fmt::format("{:06}", bill)
                              : pay.mode == domain::SupplierPayMode::Bank ? fmt::format("NEFT{:08}", bill)
                                                                           : "";
      // Very small dues round down to nothing: 60 % of 1 paisa is 0, and no payment is written for
      // that.
      if (pay.amount > 0) {
        must_app(app::write_supplier_payment(db, fy, settings.invoice_prefix, buyer, pay, date, ref, ""), "payment");
        account.owed -= pay.amount;
      }
    }
    app::PurchaseInput in;
    in.request_id = storage::new_row_id();
    in.supplier_id = suppliers[s];
    // Numbered over all suppliers, so no invoice number comes twice.
    in.invoice_no = fmt::format("SI-{:07}", bill + 1);
    in.invoice_date = date;
    // 5 to 40 lines; the last bill is cut short so that the lines come out at exactly
    // `purchase_lines`.
    const std::int64_t lines = std::min<std::int64_t>(5 + random.below(36), size.purchase_lines - written);
    // Keeps a batch from standing twice on one bill.
    std::unordered_set<std::size_t> taken;
    // The limit on tries matters in a small shop, where fewer unexpired batches may exist than the
    // bill wants; it then goes out with the lines it has.
    for (int tries = 0; static_cast<std::int64_t>(in.lines.size()) < lines && tries < 1000; ++tries) {
      const auto at = static_cast<std::size_t>(random.below(static_cast<std::int64_t>(batches.size())));
      const Known& b = batches[at];
      // The dates are compared as text, so this relies on format_date putting the year first. An
      // expired batch is passed over without being marked as taken.
      if (b.expiry < date || !taken.insert(at).second) continue;
      app::PurchaseLineInput line;
      line.medicine_id = b.medicine;
      line.batch_no = b.batch_no;
      line.expiry = b.expiry;
      line.mrp = b.mrp;
      line.qty = 1 + random.below(10);
      line.free = random.chance(10) ? 1 : 0;
      // 50 % to 64 % of the MRP, and at least 1 paisa.
      line.rate = std::max<domain::Paise>(1, b.mrp * (50 + random.below(15)) / 100);
      // 500 is 5 %, given on a fifth of the lines.
      line.discount_bp = random.chance(20) ? 500 : 0;
      in.lines.push_back(std::move(line));
    }
    // Nothing was written, so the date stays and another supplier is drawn; only the bill number
    // is used up.
    if (in.lines.empty()) continue;
    const app::PurchaseQuote quote = must_app(app::price_purchase(db, settings, day, in), "purchase pricing");
    const app::PurchasePosting posting{fy, date, settings.invoice_prefix, in.request_id, std::nullopt, std::nullopt};
    const RowId posted = must_app(app::write_purchase(db, buyer, quote, posting), "purchase");
    // The quote's total is what the supplier is now owed, before any goods go back.
    account.owed += quote.totals.grand_total;
    written += static_cast<std::int64_t>(in.lines.size());

    // `last_bill` still means this supplier's previous bill here, because it is replaced at the
    // end of the loop.
    if (account.last_bill && random.chance(4)) {
      app::PReturnInput back;
      back.request_id = storage::new_row_id();
      back.supplier_id = suppliers[s];
      back.reason = "Near expiry";
      auto stmt = must(db.prepare("SELECT id, units FROM purchase_lines WHERE purchase_id = ?1 AND deleted_at IS NULL "
                                  "ORDER BY line_position LIMIT 2"),
                       "bill lines");
      stmt.bind_all(account.last_bill->text());
      while (must(stmt.step(), "bill lines")) {
        app::PReturnLineInput line;
        line.purchase_line_id = must(storage::column_row_id(stmt, 0), "bill line");
        // Between one unit and the whole line as it was bought; units sold since are not looked at
        // here.
        line.units = 1 + random.below(stmt.int64(1));
        back.lines.push_back(std::move(line));
      }
      // Not passed to must_app, as a refusal is an expected answer and must not stop the fill.
      const auto priced = app::price_purchase_return(db, settings.state_code, back);
      // A line whose units were sold since cannot go back: that note is not sent.
      if (priced) {
        must_app(app::write_purchase_return(db, buyer, *priced, {fy, date, settings.invoice_prefix, back.request_id}),
                 "debit note");
        account.owed -= priced->totals.grand_total;
      }
    }
    // Comes after the return, or the goods would go back on the bill that has just brought them.
    account.last_bill = posted;
  }
}

// Reorder levels on exactly `size.reorder_levels` medicines, none on the rest: a third at or
// above their unexpired stock today (so they are listed), the others below it.
void fill_reorder_levels(storage::Db& db, const storage::InstallIdentity& identity, const BuyingSize& size,
                         const std::string& today, Random& random) {
  // A medicine with its unexpired stock and the level it has now, both in loose units.
  struct Level {
    RowId medicine;
    std::int64_t pack_size = 1, stock = 0, level = 0;
  };
  std::vector<Level> medicines;
  {
    // The coalesce gives a medicine without usable batches a stock of 0 instead of null.
    auto stmt = must(db.prepare("SELECT m.id, m.pack_size, coalesce((SELECT sum(b.qty_units) FROM batches b WHERE "
                                "b.medicine_id = m.id AND b.deleted_at IS NULL AND b.expiry >= ?1), 0), "
                                "m.reorder_units FROM medicines m WHERE m.deleted_at IS NULL AND m.active = 1 "
                                "ORDER BY m.rowid"),
                     "levels");
    stmt.bind_all(today);
    while (must(stmt.step(), "levels")) {
      medicines.push_back({must(storage::column_row_id(stmt, 0), "level"), stmt.int64(1), stmt.int64(2), stmt.int64(3)});
    }
  }
  // A fair pick of exactly the count: the first `count` of a shuffle.
  const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(size.reorder_levels, 0,
                                                                       static_cast<std::int64_t>(medicines.size())));
  // A shuffle stopped after `count` steps: each one swaps a random entry of the unpicked tail into
  // place. For 2 out of 5, the first draws from indexes 0 to 4 and the second from 1 to 4, so none
  // is picked twice.
  for (std::size_t i = 0; i < count; ++i) {
    const auto j = i + static_cast<std::size_t>(random.below(static_cast<std::int64_t>(medicines.size() - i)));
    std::swap(medicines[i], medicines[j]);
  }
  // Runs over all the medicines and not just the picked ones, because fill_medicines gave some of
  // the others a level that has to go back to 0.
  for (std::size_t first = 0; first < medicines.size(); first += kRowsPerTransaction) {
    auto tx = must(storage::Transaction::begin(db), "begin");
    const std::size_t last = std::min(medicines.size(), first + kRowsPerTransaction);
    for (std::size_t i = first; i < last; ++i) {
      Level& m = medicines[i];
      const std::int64_t pack = std::max<std::int64_t>(m.pack_size, 1);
      std::int64_t level = 0;
      if (i < count) {
        // With a stock of 100 and packs of 10, a third get 100 to 140 and the others 20 to 89.
        level = random.chance(33) ? m.stock + pack * random.below(5) : m.stock * (20 + random.below(70)) / 100;
        // At least one pack, so that a picked medicine does have a level and the count stays
        // exact. One with less than a pack in stock is therefore listed whichever way the draw
        // went.
        level = std::max(level, pack);
      }
      // Saves a write, above all for medicines that had no level and get none.
      if (level == m.level) continue;
      must(storage::update_row(db, "medicines", identity, m.medicine, std::nullopt, {{"reorder_units", level}}),
           "reorder level");
    }
    must(tx.commit(), "commit");
  }
}

// True if `arg` is this flag followed by a number. On a failed parse, such as no digits or a
// number too large, `out` keeps its value and the argument is left for the next parser. Text after
// the digits is ignored.
bool take_number(std::string_view arg, std::string_view flag, std::int64_t& out) {
  if (!arg.starts_with(flag)) return false;
  arg.remove_prefix(flag.size());
  return std::from_chars(arg.data(), arg.data() + arg.size(), out).ec == std::errc();
}

}  // namespace

// Scales the default counts in proportion: 463 MB gives a tenth of each. No count falls below 1,
// so a tiny shop still has something of every kind.
ShopSize shop_size_of_megabytes(std::int64_t megabytes) {
  // The default shop's file is about 4,630 MB.
  const auto scaled = [&](std::int64_t count) { return std::max<std::int64_t>(count * megabytes / 4630, 1); };
  const ShopSize full;
  // Filled by position, so the order has to be that of the fields in ShopSize.
  return {scaled(full.medicines), scaled(full.batches),   scaled(full.busy_moves),
          scaled(full.customers), scaled(full.khata_rows), scaled(full.sale_lines)};
}

// Expects a migrated database without data. The same seed repeats the draws, but dates are counted
// from the present day, so two builds are not identical files.
ShopFacts fill_synthetic_shop(storage::Db& db, const ShopSize& size, std::uint64_t seed) {
  Random random(seed);
  const storage::InstallIdentity identity =
      storage::new_install_identity("bench-org", "bench-branch", "bench-device");
  ShopFacts facts;
  // Lives to the end of the function, so the facts are still written with the fast settings.
  const ThrowawayFile throwaway(db);
  fill_medicines(db, identity, size, random, facts);
  // Built only now because its constructor reads the stock that fill_medicines has written.
  CounterFill(db, identity, size, random, facts.busy_medicine_id).fill();
  // Stored as well as returned: a later run that reuses the file has just the stored copy.
  must(storage::meta_set(db, kFactsBarcode, facts.barcode), "facts");
  must(storage::meta_set(db, kFactsBusy, facts.busy_medicine_id), "facts");
  return facts;
}

// Adds to a shop that already has medicines and batches. It starts a Random of its own, so its
// draws do not depend on how the shop below it was made.
std::string fill_buying_side(storage::Db& db, const BuyingSize& size, std::uint64_t seed) {
  Random random(seed);
  app::Actor buyer;
  buyer.role = domain::Role::Admin;
  buyer.user_id = storage::new_row_id();
  buyer.identity = storage::new_install_identity("bench-org", "bench-branch", "bench-device");
  buyer.identity.created_by = buyer.user_id;
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  const ThrowawayFile throwaway(db);
  const std::vector<RowId> suppliers = fill_suppliers(db, buyer, size, today, random);
  if (size.purchase_lines > 0) fill_purchases(db, buyer, size, suppliers, random);
  // Comes after the purchases, since the levels are set against the stock they leave.
  fill_reorder_levels(db, buyer.identity, size, today, random);
  must(storage::meta_set(db, kFactsSupplier, suppliers.front().text()), "facts");
  return suppliers.front().text();
}

// Takes its own flags out of `argv` and closes the gaps, so that the benchmark library does not
// reject them. `kept` cannot pass `i`, so no argument is overwritten before it is read.
BuyingSize take_buying_size(int& argc, char** argv) {
  BuyingSize size;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (take_number(arg, "--suppliers=", size.suppliers) || take_number(arg, "--purchase-lines=", size.purchase_lines) ||
        take_number(arg, "--reorder-levels=", size.reorder_levels)) {
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  return size;
}

ShopSize take_shop_size(int& argc, char** argv) {
  ShopSize size;
  // A pass of its own for the megabytes, so that single counts override them wherever they stand
  // on the command line. If given twice, the last one wins.
  for (int i = 1; i < argc; ++i) {
    std::int64_t megabytes = 0;
    if (take_number(argv[i], "--megabytes=", megabytes)) size = shop_size_of_megabytes(megabytes);
  }
  bool batches_given = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::int64_t megabytes = 0;
    // Already used in the first pass; here it is just dropped from the arguments.
    if (take_number(arg, "--megabytes=", megabytes)) continue;
    if (take_number(arg, "--medicines=", size.medicines) || take_number(arg, "--moves=", size.busy_moves) ||
        take_number(arg, "--customers=", size.customers) || take_number(arg, "--khata=", size.khata_rows) ||
        take_number(arg, "--sale-lines=", size.sale_lines)) {
      continue;
    }
    if (take_number(arg, "--batches=", size.batches)) {
      batches_given = true;
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  // Two batches per medicine unless told otherwise: --medicines=1000 gives 2,000. This also
  // replaces the count that came from the megabytes.
  if (!batches_given) size.batches = 2 * size.medicines;
  return size;
}

namespace {

// What the generator writes: a shop made by another version of it is never reused.
constexpr int kGeneratorVersion = 2;

// Whatever changes the content has to be in this name, as an existing file is reused without a
// look inside. A new field in ShopSize therefore belongs here too.
std::filesystem::path shop_folder(const ShopSize& size, std::int64_t schema_version) {
  return std::filesystem::temp_directory_path() /
         fmt::format("rivano-bench-shop-v{}-g{}-{}-{}-{}-{}-{}-{}", schema_version, kGeneratorVersion, size.medicines,
                     size.batches, size.busy_moves, size.customers, size.khata_rows, size.sale_lines);
}

// The newest shop of this size that this generator wrote under an earlier schema on this
// machine, if any.
std::optional<std::filesystem::path> older_shop(const ShopSize& size) {
  // Counts down from the version before the present one, so the first hit needs the fewest
  // migrations.
  for (std::int64_t version = storage::kLatestSchemaVersion - 1; version > 0; --version) {
    const auto path = shop_folder(size, version) / "rivano.db";
    if (std::filesystem::exists(path)) return path;
  }
  return std::nullopt;
}

// The program's pending migrations, each in its own transaction and recorded as start-up
// records them, without start-up's safety copy: the file is a copy already.
void apply_pending_migrations(storage::Db& db) {
  // The version the copied file has reached; steps up to it are skipped.
  const std::int64_t current = must(storage::ensure_migrations_table(db), "migrations");
  for (const storage::Migration& migration : storage::migrations()) {
    if (migration.version <= current) continue;
    // The change and its record share a transaction, so a failure leaves neither and the recorded
    // version stays true.
    auto tx = must(storage::Transaction::begin(db), "begin");
    must(db.exec(migration.sql), "migrate");
    must(db.execute("INSERT INTO schema_migrations(version, name, applied_at) VALUES (?1, ?2, ?3)",
                    migration.version, migration.name, domain::now_ms()),
         "migrate");
    must(tx.commit(), "commit");
  }
}

// Writes the shop into `partial`: an older shop of the size copied and brought up to date by
// the program's migrations (minutes, where building takes many), or else a new one.
ShopFacts make_shop(const std::filesystem::path& partial, const ShopSize& size) {
  // A process that died earlier may have had the same id and left its partial file behind.
  std::filesystem::remove(partial);
  if (const auto older = older_shop(size)) {
    // Works on a copy, so the older shop stays usable for a program of that schema.
    std::filesystem::copy_file(*older, partial);
    auto db = must(storage::open_database(partial, kShopKey), "open");
    apply_pending_migrations(db);
    // Closed before the caller renames the file, so that it is complete in itself.
    db.close();
    // Empty facts tell open_synthetic_shop to read them from the meta table, which came over with
    // the copy.
    return {};
  }
  auto db = must(storage::open_database(partial, kShopKey), "open");
  must(storage::migrate_new_database(db), "migrate");
  ShopFacts facts = fill_synthetic_shop(db, size);
  db.close();
  return facts;
}

}  // namespace

std::filesystem::path default_shop_folder(const ShopSize& size) {
  return shop_folder(size, storage::kLatestSchemaVersion);
}

// Opens the shop in `folder`, building it first if there is none. An existing file is taken as it
// is and not checked against `size`, so the caller has to pass a folder that fits.
OpenedShop open_synthetic_shop(const std::filesystem::path& folder, const ShopSize& size) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "rivano.db";
  // Each builder writes a file of its own (two benchmarks may build one shop at once) and
  // renames it when whole, so an interrupted or a rival build is never reused or removed.
  const std::filesystem::path partial = folder / fmt::format("rivano.db.partial-{}", ::getpid());
  ShopFacts facts;
  if (!std::filesystem::exists(path)) {
    facts = make_shop(partial, size);
    // Within one folder a rename is a single step: others see either no shop or a whole one.
    std::filesystem::rename(partial, path);
  }
  auto db = must(storage::open_database(path, kShopKey), "open");
  // True for a reused or migrated file, which brought no facts in memory.
  if (facts.barcode.empty()) {
    facts.barcode = must(storage::meta_get(db, kFactsBarcode), "facts").value_or("");
    facts.busy_medicine_id = must(storage::meta_get(db, kFactsBusy), "facts").value_or("");
  }
  // Outside the branch above because make_shop does not set it, even for a new shop.
  facts.busiest_supplier_id = must(storage::meta_get(db, kFactsSupplier), "facts").value_or("");
  auto ids = must(storage::ensure_install_ids(db), "install ids");
  // The key in the secret store, as start-up leaves it: the backup takes its image on a
  // connection of its own only when it can open one.
  auto secrets = storage::make_memory_secret_store();
  if (!secrets->store_secret(storage::kDatabaseKeyName, kShopKey)) throw std::runtime_error("synthetic shop: key");
  // Takes over the secrets and the connection, so `db` must not be used after this; the ids are
  // read from it before.
  auto app = std::make_shared<app::AppState>(
      folder, "raz.adizide.rarore", "bench", std::move(secrets), app::Kdf{},
      storage::new_install_identity(ids.org_id, ids.branch_id, ids.device_id), std::move(db),
      app::make_local_drives());
  // After the AppState is made, because the read connections are opened into it.
  if (!app::open_read_connections(*app, path, kShopKey)) throw std::runtime_error("synthetic shop: read connections");
  return {std::move(app), std::move(facts)};
}

// Progress goes to stderr, which keeps the benchmark's results on stdout readable for other
// programs.
OpenedShop open_default_shop(const ShopSize& size) {
  const auto folder = default_shop_folder(size);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  const auto started = std::chrono::steady_clock::now();
  OpenedShop shop = open_synthetic_shop(folder, size);
  std::fprintf(stderr, "shop ready in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return shop;
}

// For benchmarks that need a named shop; the fills above do not call it and post with default
// settings.
void save_counter_settings(storage::Db& db) {
  app::ShopSettings settings;
  settings.shop_name = "Bench Medicals";
  settings.address = "1 Main Road";
  settings.drug_licence_20b = "KL-1";
  settings.pharmacist_name = "Anu";
  settings.pharmacist_reg_no = "KSPC 1";
  if (!app::save_shop_settings(db, settings)) throw std::runtime_error("synthetic shop: settings failed");
}

// Medicines that can be sold in any number of units without a scheduled-drug check. The units must
// be in one unexpired batch, not spread over several. Rowid order gives the same choice for the
// same file, day and limits.
std::vector<storage::RowId> sellable_medicines(storage::Db& db, const std::string& today, std::int64_t units,
                                               std::int64_t limit) {
  auto stmt = must(db.prepare_uncached(
                       "SELECT m.id FROM medicines m WHERE m.active = 1 AND m.deleted_at IS NULL AND m.schedule = '' "
                       "AND (m.sell_loose = 1 OR m.pack_size <= 1) "
                       "AND EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
                       "AND b.qty_units >= ?2 AND b.expiry >= ?1) ORDER BY m.rowid LIMIT ?3"),
                   "sellable");
  // Bound by number, not by place in the text: ?1 is the day, ?2 the units and ?3 the limit,
  // though ?2 comes first in the query.
  stmt.bind_all(today, units, limit);
  std::vector<storage::RowId> ids;
  while (must(stmt.step(), "sellable")) ids.push_back(must(storage::column_row_id(stmt, 0), "sellable"));
  // An empty list would leave a benchmark with nothing to measure, so it stops here with a clear
  // message.
  if (ids.empty()) throw std::runtime_error("synthetic shop: no medicine to sell");
  return ids;
}

// An admin with a new user id at each call, but with the app's own identity, so that what it
// writes belongs to the opened installation.
app::Actor shop_owner(const app::AppState& app) {
  app::Actor owner;
  owner.user_id = storage::new_row_id();
  owner.role = domain::Role::Admin;
  owner.identity = app.identity;
  owner.identity.created_by = owner.user_id;
  return owner;
}

namespace {

// The plain shop's folder name with the buying sizes added, so the two kinds cannot take each
// other's file.
std::filesystem::path buying_folder(const ShopSize& size, const BuyingSize& buying, std::int64_t schema_version) {
  return shop_folder(size, schema_version).string() +
         fmt::format("-buying-{}-{}-{}", buying.suppliers, buying.purchase_lines, buying.reorder_levels);
}

// Writes the shop with its buying side into `partial`: an older one of the sizes brought up to
// date by the program's migrations, or else the default shop copied and its buying side filled.
void make_buying_shop(const std::filesystem::path& partial, const ShopSize& size, const BuyingSize& buying) {
  std::filesystem::remove(partial);
  // Tries an earlier buying shop first, since migrating one saves filling the purchases again.
  for (std::int64_t version = storage::kLatestSchemaVersion - 1; version > 0; --version) {
    const auto older = buying_folder(size, buying, version) / "rivano.db";
    if (!std::filesystem::exists(older)) continue;
    std::filesystem::copy_file(older, partial);
    auto db = must(storage::open_database(partial, kShopKey), "open");
    apply_pending_migrations(db);
    db.close();
    return;
  }
  // Builds the plain shop if it is not there yet, which later benchmarks can use as well.
  const std::filesystem::path shared = default_shop_folder(size);
  { OpenedShop made = open_synthetic_shop(shared, size); }  // closed: the file holds every page
  // The buying side goes into a copy; the shared plain shop stays without one.
  std::filesystem::copy_file(shared / "rivano.db", partial);
  auto db = must(storage::open_database(partial, kShopKey), "open");
  fill_buying_side(db, buying);
  db.close();
}

}  // namespace

OpenedShop open_buying_shop(const ShopSize& size, const BuyingSize& buying) {
  const std::filesystem::path folder = buying_folder(size, buying, storage::kLatestSchemaVersion);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  const auto started = std::chrono::steady_clock::now();
  // Must be settled before open_synthetic_shop is called: on finding no file it would build a
  // plain shop in this folder.
  if (!std::filesystem::exists(folder / "rivano.db")) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path partial = folder / fmt::format("rivano.db.partial-{}", ::getpid());
    make_buying_shop(partial, size, buying);
    std::filesystem::rename(partial, folder / "rivano.db");
  }
  OpenedShop shop = open_synthetic_shop(folder, size);
  std::fprintf(stderr, "shop ready in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return shop;
}

// For benchmarks that write: they change the copy, and the shared shop stays the same for the next
// run.
OpenedShop open_synthetic_shop_copy(const std::filesystem::path& scratch, const ShopSize& size) {
  const auto started = std::chrono::steady_clock::now();
  const std::filesystem::path shared = default_shop_folder(size);
  { OpenedShop made = open_synthetic_shop(shared, size); }  // closed: the file holds every page
  // Deletes whatever is in `scratch`, so it has to be a folder meant for this, such as one from
  // scratch_folder.
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  std::filesystem::copy_file(shared / "rivano.db", scratch / "rivano.db");
  // Finds the copied file in place and so opens it without building.
  OpenedShop shop = open_synthetic_shop(scratch, size);
  std::fprintf(stderr, "shop ready in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return shop;
}

// The process id keeps runs at the same time apart. It just makes the name; creating and removing
// the folder is up to the caller.
std::filesystem::path scratch_folder(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("rivano-{}-bench-{}", name, ::getpid());
}

}  // namespace rv::bench
