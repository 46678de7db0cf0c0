#include "synthetic_shop.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "app/backup/drives.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/frame/read_connection.hpp"
#include "app/purchases/purchase_posting.hpp"
#include "app/purchases/purchase_pricing.hpp"
#include "app/purchases/supplier_save.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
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

constexpr std::string_view kFactsBarcode = "bench.barcode";
constexpr std::string_view kFactsBusy = "bench.busy_medicine";
constexpr std::string_view kFactsSupplier = "bench.busiest_supplier";
constexpr std::int64_t kRowsPerTransaction = 5000;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& from) {
    return from[static_cast<std::size_t>(below(static_cast<std::int64_t>(N)))];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 48> kSyllables{
    "a",  "ce", "do", "pa", "ra", "zi", "mo", "lo", "ti", "ca", "ne", "vi", "ro", "su", "fe", "li",
    "me", "xo", "ba", "ku", "te", "no", "ga", "pi", "sa", "ve", "lu", "mi", "ze", "co", "da", "fi",
    "ge", "ho", "ja", "ke", "le", "na", "or", "pe", "qu", "re", "si", "to", "un", "va", "wo", "ye"};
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
constexpr std::array<std::string_view, 48> kMakers{
    "Cipla",        "Sun Pharma",      "Dr. Reddy's",  "Lupin",          "Mankind",   "Alkem",
    "Torrent",      "Zydus",           "Intas",        "Glenmark",       "Micro Labs", "Abbott",
    "Pfizer",       "GSK",             "Sanofi",       "Macleods",       "Ipca",      "Aristo",
    "FDC",          "Emcure",          "Ajanta",       "Wockhardt",      "Unichem",   "Mylan",
    "Biocon",       "Hetero",          "Natco",        "Indoco",         "Eris",      "USV",
    "Franco-Indian", "Blue Cross",     "Medley",       "Leeford",        "Shine",     "Koye",
    "La Renon",     "Corona Remedies", "Akums",        "East West",      "Fourrts",   "Bharat Serums",
    "Systopic",     "Centaur",         "Elder",        "Mercury",        "Troikaa",   "Jagsonpal"};
struct Form {
  std::string_view word;       // in the name
  std::string_view pack_unit;
  std::int64_t pack_size;
  std::string_view loose_unit;
  std::string_view label;      // "{}" is the pack size
};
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
constexpr std::array<domain::BasisPoints, 4> kGstRates{1200, 1200, 500, 1800};

template <class R>
auto must(R result, std::string_view what) {
  if (!result) throw std::runtime_error(fmt::format("synthetic shop: {}: {}", what, storage::describe_storage_error(result.error())));
  if constexpr (!std::is_void_v<typename R::value_type>) return std::move(*result);
}

std::string brand(Random& random) {
  std::string name;
  const int parts = 1 + static_cast<int>(random.below(2));
  for (int i = 0; i < parts; ++i) name += random.pick(kSyllables);
  name += random.pick(kEndings);
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string composition(Random& random) {
  std::string salt = fmt::format("{} {}mg", random.pick(kSalts), random.pick(kStrengths));
  if (random.chance(25)) salt += fmt::format(" + {} {}mg", random.pick(kSalts), random.pick(kStrengths));
  return salt;
}

MedicineFields medicine_fields(Random& random, std::int64_t n) {
  const Form& form = random.pick(kForms);
  MedicineFields f;
  f.salt = composition(random);
  f.name = fmt::format("{} {} {}", brand(random), random.pick(kStrengths), form.word);
  f.manufacturer = std::string(random.pick(kMakers));
  f.category = std::string(random.pick(kCategories));
  f.product_type = "medicine";
  const std::int64_t schedule = random.below(1000);
  f.schedule = schedule < 100 ? domain::Schedule::H : schedule < 120 ? domain::Schedule::H1
             : schedule < 125 ? domain::Schedule::X : domain::Schedule::None;
  f.pack_unit = std::string(form.pack_unit);
  f.pack_size = form.pack_size;
  f.pack_label = fmt::format(fmt::runtime(form.label), form.pack_size);
  f.loose_unit = std::string(form.loose_unit);
  f.sell_loose = form.pack_size > 1 && random.chance(60);
  f.hsn = "3004";
  f.gst_rate_bp = random.pick(kGstRates);
  // EAN-13-like codes, unique by construction; a fifth of the master has none.
  if (random.chance(80)) f.barcode = fmt::format("890{:010}", 1'000'003 * n % 10'000'000'000);
  if (random.chance(10)) f.sku = fmt::format("SKU{:06}", n);
  f.rack = fmt::format("{}{}", static_cast<char>('A' + random.below(12)), 1 + random.below(20));
  if (random.chance(30)) f.reorder_units = f.pack_size * (1 + random.below(10));
  return f;
}

std::string date_after(const domain::Date& today, std::int64_t days) {
  return domain::format_date(*domain::civil_from_days(domain::days_from_civil(today) + days));
}

void fill_medicines(storage::Db& db, const storage::InstallIdentity& identity, const ShopSize& size,
                    Random& random, ShopFacts& facts) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  std::unordered_set<std::string> identities;
  std::int64_t batches_left = size.batches;

  for (std::int64_t first = 0; first < size.medicines; first += kRowsPerTransaction) {
    auto tx = must(storage::Transaction::begin(db), "begin");
    const std::int64_t last = std::min(size.medicines, first + kRowsPerTransaction);
    for (std::int64_t n = first; n < last; ++n) {
      MedicineFields f = medicine_fields(random, n);
      // One active product per name and maker, as the save refuses a second.
      while (!identities.insert(domain::make_name_key(f.name) + '|' + domain::make_name_key(f.manufacturer)).second) {
        f.name += fmt::format(" {}", random.pick(kForms).word);
      }
      const RowId medicine = must(storage::insert_medicine(db, identity, f, std::nullopt), "medicine");
      if (facts.barcode.empty() && n >= size.medicines / 2 && !f.barcode.empty()) facts.barcode = f.barcode;
      // Batches are shared out evenly with a little spread: 0 to 2 × the average.
      const std::int64_t medicines_left = size.medicines - n;
      const std::int64_t average = batches_left / medicines_left;
      std::int64_t count = n + 1 == size.medicines ? batches_left : random.below(2 * average + 1);
      count = std::min(count, batches_left);
      batches_left -= count;
      for (std::int64_t b = 0; b < count; ++b) {
        const domain::Paise mrp = 500 + random.below(200'000);
        storage::NewBatch batch{fmt::format("{}{:05}", static_cast<char>('A' + random.below(26)), random.below(100'000)),
                                date_after(today, random.below(1200) - 120),
                                std::nullopt,
                                mrp,
                                mrp - mrp * random.below(15) / 100,
                                random.chance(90) ? std::optional(mrp * 70 / 100) : std::nullopt};
        // A batch number seen twice at one MRP would break the batch identity: try another.
        while (must(storage::find_batch_by_identity(db, medicine, batch.batch_no, batch.mrp_paise, std::nullopt), "identity")) {
          batch.batch_no += 'X';
        }
        const RowId id = must(storage::insert_batch(db, identity, medicine, batch, std::nullopt), "batch");
        const std::int64_t units = random.chance(15) ? 0 : f.pack_size * (1 + random.below(20)) + random.below(f.pack_size);
        if (units > 0) {
          must(storage::apply_stock_move(db, identity, id, {"", units, std::nullopt, storage::StockMoveKind::Opening}),
               "opening");
        }
      }
    }
    must(tx.commit(), "commit");
  }

  // One medicine sold every day for years: a long ledger for the detail screen.
  auto tx = must(storage::Transaction::begin(db), "begin");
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
  must(storage::apply_stock_move(db, identity, batch_id, {"", 1000, std::nullopt, storage::StockMoveKind::Opening}), "busy opening");
  for (std::int64_t i = 1; i < size.busy_moves; ++i) {
    const bool sale = i % 2 == 1;
    must(storage::apply_stock_move(db, identity, batch_id,
                                   {sale ? "" : "counted", sale ? -1 : 1, std::nullopt,
                                    sale ? storage::StockMoveKind::Sale : storage::StockMoveKind::Adjust}),
         "busy move");
  }
  facts.busy_medicine_id = medicine.text();
  must(tx.commit(), "commit");
}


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

// Customers with Indian names and mobile numbers, and their khata written day by day across
// the shop as a counter writes it, so one customer's rows lie scattered over the table and an
// index seek costs what it costs in a real shop: an opening due first, then bills on credit
// (each with the header of its posted bill, so the latest visit is real; the lines and
// payments come with billing), payments (two in five settle the account) and corrections.
// One customer in ten has a reminder, one in fifty of those who owe an open promise.
void fill_customers(storage::Db& db, const storage::InstallIdentity& identity, const ShopSize& size,
                    Random& random) {
  if (size.customers <= 0) return;
  app::Actor clerk;
  clerk.identity = identity;
  const std::int64_t now = domain::now_ms();
  constexpr std::int64_t kDayMs = 86'400'000;
  constexpr std::int64_t kSpanDays = 730;
  const std::int64_t start = now - kSpanDays * kDayMs;
  const auto count = static_cast<std::size_t>(size.customers);
  std::vector<RowId> customers;
  customers.reserve(count);
  {
    auto tx = must(storage::Transaction::begin(db), "begin");
    for (std::size_t i = 0; i < count; ++i) {
      storage::CustomerFields f;
      f.name = fmt::format("{} {}", random.pick(kFirstNames), random.pick(kLastNames));
      if (!random.chance(15)) f.phone = fmt::format("{}{:09}", 7 + random.below(3), random.below(1'000'000'000));
      f.address = fmt::format("{} Main Road", 1 + random.below(400));
      if (random.chance(20)) f.credit_limit = 500'000;
      customers.push_back(storage::new_row_id());
      must(storage::insert_customer(db, identity, customers.back(), f), "customer");
    }
    must(tx.commit(), "commit");
  }

  std::vector<domain::Paise> balance(count, 0);
  std::vector<bool> opened(count, false);
  std::int64_t bills = 0;
  for (std::int64_t first = 0; first < size.khata_rows; first += kRowsPerTransaction) {
    auto tx = must(storage::Transaction::begin(db), "begin");
    const std::int64_t last = std::min(size.khata_rows, first + kRowsPerTransaction);
    for (std::int64_t n = first; n < last; ++n) {
      const std::size_t c = static_cast<std::size_t>(random.below(size.customers));
      const std::string date =
          domain::format_date(domain::ist_date_from_ms(start + n * kSpanDays * kDayMs / size.khata_rows));
      app::KhataEntry entry;
      entry.customer_id = customers[c];
      entry.entry_date = date;
      const std::int64_t pick = random.below(100);
      if (!opened[c]) {
        entry.kind = app::KhataKind::Opening;
        entry.amount = 10'000 + random.below(500'000);
        opened[c] = true;
      } else if (pick < 45 || balance[c] <= 100) {
        entry.kind = app::KhataKind::Sale;
        entry.amount = 5'000 + random.below(200'000);
        const RowId bill = storage::new_row_id();
        must(storage::insert_row(db, "sales", identity, bill,
                                 {{"request_id", bill},
                                  {"bill_no", fmt::format("PH/{:07}", ++bills)},
                                  {"fy", domain::financial_year_label(*domain::parse_date(date))},
                                  {"bill_date", date},
                                  {"customer_id", customers[c]},
                                  {"supply", "intra"},
                                  {"gross", entry.amount},
                                  {"discount", 0},
                                  {"taxable", entry.amount},
                                  {"cgst", 0},
                                  {"sgst", 0},
                                  {"igst", 0},
                                  {"round_off", 0},
                                  {"grand_total", entry.amount},
                                  {"paid", 0},
                                  {"credit", entry.amount}}),
             "bill");
        entry.ref = app::KhataRef{"sales", bill};
      } else if (pick < 92) {
        entry.kind = app::KhataKind::Payment;
        entry.amount = pick % 5 < 2 ? -balance[c] : -(1 + random.below(balance[c]));
        entry.mode = pick % 3 == 0 ? domain::PaymentMode::Upi : domain::PaymentMode::Cash;
        entry.request_id = storage::new_row_id();
        entry.receipt_no = fmt::format("PHRC/{:07}", n);
      } else {
        entry.kind = app::KhataKind::Adjust;
        entry.amount = -std::max<domain::Paise>(1, balance[c] / 10);
        entry.note = "rounded off";
      }
      balance[c] += entry.amount;
      must(app::append_khata_entry(db, clerk, entry), "khata");
    }
    must(tx.commit(), "commit");
  }

  auto tx = must(storage::Transaction::begin(db), "begin");
  const std::string promised_on = domain::format_date(domain::ist_date_from_ms(now + 5 * kDayMs));
  for (std::size_t c = 0; c < count; ++c) {
    if (c % 10 == 3) must(storage::insert_khata_reminder(db, identity, customers[c], balance[c]), "reminder");
    if (c % 50 == 7 && balance[c] > 0) {
      must(storage::insert_khata_promise(db, identity, customers[c], promised_on, balance[c] / 2, ""), "promise");
    }
  }
  must(tx.commit(), "commit");
}

// Counter bills across the same two years, written through the bill store as a posting writes
// them: one to seven lines from batches that have the stock, each taken by a sale move, paid
// in cash or by UPI; a third name a customer with a phone, a tenth a patient. Their numbers
// run in a series of their own ("SY/"), so the program's own bills never meet them.
void fill_sales(storage::Db& db, const storage::InstallIdentity& identity, const ShopSize& size, Random& random,
                const std::string& busy_medicine_id) {
  if (size.sale_lines <= 0) return;
  struct Stock {
    RowId batch;
    storage::SaleLine line;  // the medicine and batch texts of a line from it
    std::int64_t left = 0;
  };
  std::vector<Stock> stock;
  {
    auto stmt = must(db.prepare("SELECT b.id, b.medicine_id, m.name, m.manufacturer, m.pack_size, m.pack_unit, "
                                "m.loose_unit, b.batch_no, b.expiry, b.mrp_paise, b.qty_units, m.gst_rate_bp, m.hsn FROM batches b "
                                "JOIN medicines m ON m.id = b.medicine_id WHERE b.qty_units > 0 AND m.id <> ?1 ORDER BY b.rowid"),
                     "stock");
    stmt.bind_all(busy_medicine_id);
    while (must(stmt.step(), "stock")) {
      Stock s;
      s.batch = *storage::parse_row_id(stmt.text(0));
      s.line.medicine_id = *storage::parse_row_id(stmt.text(1));
      s.line.batch_id = s.batch;
      s.line.name = stmt.text(2);
      s.line.manufacturer = stmt.text(3);
      s.line.pack_size = stmt.int64(4);
      s.line.pack_unit = stmt.text(5);
      s.line.loose_unit = stmt.text(6);
      s.line.batch_no = stmt.text(7);
      s.line.expiry = stmt.text(8);
      s.line.mrp = s.line.rate = stmt.int64(9);
      s.left = stmt.int64(10);
      s.line.gst_bp = static_cast<domain::BasisPoints>(stmt.int64(11));
      s.line.hsn = stmt.text(12);
      stock.push_back(std::move(s));
    }
  }
  std::int64_t units_left = 0;
  for (const auto& s : stock) units_left += s.left;
  constexpr std::int64_t kDayMs = 86'400'000;
  constexpr std::int64_t kSpanDays = 730;
  const std::int64_t start = domain::now_ms() - kSpanDays * kDayMs;
  std::map<std::string, std::uint32_t> numbers;  // per financial year
  std::int64_t written = 0;
  // A shop too small for its bills sells what it has and stops there.
  while (written < size.sale_lines && units_left > 0) {
    auto tx = must(storage::Transaction::begin(db), "begin");
    const std::int64_t stop = std::min(size.sale_lines, written + kRowsPerTransaction);
    while (written < stop && units_left > 0) {
      const std::int64_t lines = std::min<std::int64_t>(1 + random.below(7), stop - written);
      const domain::Date day = domain::ist_date_from_ms(start + written * kSpanDays * kDayMs / size.sale_lines);
      storage::NewSale sale;
      sale.request_id = storage::new_row_id();
      sale.bill_date = domain::format_date(day);
      sale.fy = domain::financial_year_label(day);
      sale.bill_no = fmt::format("SY/{}/{:06}", sale.fy, ++numbers[sale.fy]);
      // Within the state, at each medicine's own rate: the prices include the tax.
      sale.supply = domain::Supply::Intra;
      if (random.chance(33)) {
        sale.party.customer_name = fmt::format("{} {}", random.pick(kFirstNames), random.pick(kLastNames));
        sale.party.customer_phone = fmt::format("{}{:09}", 7 + random.below(3), random.below(1'000'000'000));
      }
      if (random.chance(10)) sale.party.patient_name = fmt::format("{} {}", random.pick(kFirstNames), random.pick(kLastNames));
      std::vector<std::pair<std::size_t, storage::SaleLine>> rows;
      for (std::int64_t l = 0; l < lines && units_left > 0; ++l) {
        std::size_t at = static_cast<std::size_t>(random.below(static_cast<std::int64_t>(stock.size())));
        while (stock[at].left == 0) at = (at + 1) % stock.size();
        storage::SaleLine line = stock[at].line;
        line.units = 1 + random.below(std::min(stock[at].left, line.pack_size));
        stock[at].left -= line.units;
        units_left -= line.units;
        const domain::Paise total = (line.mrp * line.units + line.pack_size / 2) / line.pack_size;
        const domain::Paise taxable = (total * 10'000 + (10'000 + line.gst_bp) / 2) / (10'000 + line.gst_bp);
        const domain::Paise cgst = (total - taxable) / 2;
        line.calc = {total, 0, taxable, cgst, total - taxable - cgst, 0, total};
        sale.totals.gross += total;
        sale.totals.taxable += taxable;
        sale.totals.cgst += cgst;
        sale.totals.sgst += total - taxable - cgst;
        rows.emplace_back(at, std::move(line));
      }
      sale.totals.exact = sale.totals.grand_total = sale.totals.gross;
      sale.paid = sale.totals.grand_total;
      const RowId id = storage::new_row_id();
      must(storage::insert_sale(db, identity, id, sale), "sale");
      for (std::size_t i = 0; i < rows.size(); ++i) {
        must(storage::insert_sale_line(db, identity, id, static_cast<std::int64_t>(i), rows[i].second), "sale line");
        must(storage::apply_stock_move(db, identity, stock[rows[i].first].batch,
                                       {"", -rows[i].second.units, storage::StockReference{"sales", id.text()},
                                        storage::StockMoveKind::Sale}),
             "sale move");
      }
      must(storage::insert_sale_payment(
               db, identity, id,
               {random.chance(30) ? domain::PaymentMode::Upi : domain::PaymentMode::Cash, sale.paid, ""}),
           "payment");
      written += static_cast<std::int64_t>(rows.size());
    }
    must(tx.commit(), "commit");
  }
  // Each bill made at a time of its own day, as the counter would have.
  must(db.execute("UPDATE sales SET created_at = (CAST(julianday(bill_date) * 86400000 AS INTEGER) - "
                  "210866760000000 + (rowid * 7919) % 43200000 + 14400000) WHERE bill_no LIKE 'SY/%'"),
       "sale times");
}

template <class T>
T must_app(app::AppResult<T> result, std::string_view what) {
  if (!result) throw std::runtime_error(fmt::format("synthetic shop: {}: {}", what, result.error().message));
  return std::move(*result);
}

// Suppliers of both states (one in eight out of state), each with a drug licence so that they
// may deliver scheduled medicines.
std::vector<RowId> fill_suppliers(storage::Db& db, const app::Actor& buyer, const BuyingSize& size,
                                  const std::string& today, Random& random) {
  std::vector<RowId> suppliers;
  for (std::int64_t i = 0; i < std::max<std::int64_t>(size.suppliers, 1); ++i) {
    app::SupplierSave save;
    save.fields.name = fmt::format("{} {} {}", random.pick(kMakers), i % 3 == 0 ? "Pharma" : "Distributors", i + 1);
    save.fields.state_code = i % 8 == 5 ? "29" : "32";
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
// tenth of the bills go to the first supplier, a quarter of the rest to the first five.
void fill_purchases(storage::Db& db, const app::Actor& buyer, const BuyingSize& size,
                    const std::vector<RowId>& suppliers, Random& random) {
  struct Known {
    RowId medicine;
    std::string batch_no, expiry;
    domain::Paise mrp = 0;
  };
  std::vector<Known> batches;
  {
    auto stmt = must(db.prepare("SELECT b.medicine_id, b.batch_no, b.expiry, b.mrp_paise FROM batches b JOIN "
                                "medicines m ON m.id = b.medicine_id WHERE b.deleted_at IS NULL AND m.active = 1 "
                                "AND m.deleted_at IS NULL ORDER BY b.rowid"),
                     "batches");
    while (must(stmt.step(), "batches")) {
      batches.push_back({must(storage::column_row_id(stmt, 0), "batch"), stmt.text(1), stmt.text(2), stmt.int64(3)});
    }
    if (batches.empty()) throw std::runtime_error("synthetic shop: no batch to buy");
  }
  constexpr std::int64_t kDayMs = 86'400'000;
  constexpr std::int64_t kSpanDays = 730;
  const std::int64_t start = domain::now_ms() - kSpanDays * kDayMs;
  const app::ShopSettings settings;
  std::int64_t written = 0;
  for (std::int64_t bill = 0; written < size.purchase_lines; ++bill) {
    const domain::Date day = domain::ist_date_from_ms(start + written * kSpanDays * kDayMs / size.purchase_lines);
    const std::string date = domain::format_date(day);
    const auto count = static_cast<std::int64_t>(suppliers.size());
    const std::int64_t s = random.chance(10) ? 0 : random.chance(25) ? random.below(std::min<std::int64_t>(5, count))
                                                                     : random.below(count);
    app::PurchaseInput in;
    in.request_id = storage::new_row_id();
    in.supplier_id = suppliers[static_cast<std::size_t>(s)];
    in.invoice_no = fmt::format("SI-{:07}", bill + 1);
    in.invoice_date = date;
    const std::int64_t lines = std::min<std::int64_t>(5 + random.below(36), size.purchase_lines - written);
    std::unordered_set<std::size_t> taken;
    for (int tries = 0; static_cast<std::int64_t>(in.lines.size()) < lines && tries < 1000; ++tries) {
      const auto at = static_cast<std::size_t>(random.below(static_cast<std::int64_t>(batches.size())));
      const Known& b = batches[at];
      if (b.expiry < date || !taken.insert(at).second) continue;
      app::PurchaseLineInput line;
      line.medicine_id = b.medicine;
      line.batch_no = b.batch_no;
      line.expiry = b.expiry;
      line.mrp = b.mrp;
      line.qty = 1 + random.below(10);
      line.free = random.chance(10) ? 1 : 0;
      line.rate = std::max<domain::Paise>(1, b.mrp * (50 + random.below(15)) / 100);
      line.discount_bp = random.chance(20) ? 500 : 0;
      in.lines.push_back(std::move(line));
    }
    if (in.lines.empty()) continue;
    const app::PurchaseQuote quote = must_app(app::price_purchase(db, settings, day, in), "purchase pricing");
    const app::PurchasePosting posting{domain::financial_year_label(day), date, "", in.request_id, std::nullopt,
                                       std::nullopt};
    must_app(app::write_purchase(db, buyer, quote, posting), "purchase");
    written += static_cast<std::int64_t>(in.lines.size());
  }
}

// Reorder levels on exactly `size.reorder_levels` medicines, none on the rest: a third at or
// above their unexpired stock today (so they are listed), the others below it.
void fill_reorder_levels(storage::Db& db, const storage::InstallIdentity& identity, const BuyingSize& size,
                         const std::string& today, Random& random) {
  struct Level {
    RowId medicine;
    std::int64_t pack_size = 1, stock = 0, level = 0;
  };
  std::vector<Level> medicines;
  {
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
  for (std::size_t i = 0; i < count; ++i) {
    const auto j = i + static_cast<std::size_t>(random.below(static_cast<std::int64_t>(medicines.size() - i)));
    std::swap(medicines[i], medicines[j]);
  }
  for (std::size_t first = 0; first < medicines.size(); first += kRowsPerTransaction) {
    auto tx = must(storage::Transaction::begin(db), "begin");
    const std::size_t last = std::min(medicines.size(), first + kRowsPerTransaction);
    for (std::size_t i = first; i < last; ++i) {
      Level& m = medicines[i];
      const std::int64_t pack = std::max<std::int64_t>(m.pack_size, 1);
      std::int64_t level = 0;
      if (i < count) {
        level = random.chance(33) ? m.stock + pack * random.below(5) : m.stock * (20 + random.below(70)) / 100;
        level = std::max(level, pack);
      }
      if (level == m.level) continue;
      must(storage::update_row(db, "medicines", identity, m.medicine, std::nullopt, {{"reorder_units", level}}),
           "reorder level");
    }
    must(tx.commit(), "commit");
  }
}

bool take_number(std::string_view arg, std::string_view flag, std::int64_t& out) {
  if (!arg.starts_with(flag)) return false;
  arg.remove_prefix(flag.size());
  return std::from_chars(arg.data(), arg.data() + arg.size(), out).ec == std::errc();
}

}  // namespace

ShopSize shop_size_of_megabytes(std::int64_t megabytes) {
  // The default shop's file is about 4,630 MB.
  const auto scaled = [&](std::int64_t count) { return std::max<std::int64_t>(count * megabytes / 4630, 1); };
  const ShopSize full;
  return {scaled(full.medicines), scaled(full.batches),   scaled(full.busy_moves),
          scaled(full.customers), scaled(full.khata_rows), scaled(full.sale_lines)};
}

ShopFacts fill_synthetic_shop(storage::Db& db, const ShopSize& size, std::uint64_t seed) {
  Random random(seed);
  const storage::InstallIdentity identity =
      storage::new_install_identity("bench-org", "bench-branch", "bench-device");
  ShopFacts facts;
  fill_medicines(db, identity, size, random, facts);
  fill_customers(db, identity, size, random);
  fill_sales(db, identity, size, random, facts.busy_medicine_id);
  must(storage::meta_set(db, kFactsBarcode, facts.barcode), "facts");
  must(storage::meta_set(db, kFactsBusy, facts.busy_medicine_id), "facts");
  return facts;
}

std::string fill_buying_side(storage::Db& db, const BuyingSize& size, std::uint64_t seed) {
  Random random(seed);
  app::Actor buyer;
  buyer.role = domain::Role::Admin;
  buyer.user_id = storage::new_row_id();
  buyer.identity = storage::new_install_identity("bench-org", "bench-branch", "bench-device");
  buyer.identity.created_by = buyer.user_id;
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  // Each bill is a transaction of its own, as posting makes it; the file is a throwaway copy
  // until it is whole, so its commits need not wait for the disk.
  must(db.exec("PRAGMA synchronous = 'OFF'"), "pragma");
  const std::vector<RowId> suppliers = fill_suppliers(db, buyer, size, today, random);
  if (size.purchase_lines > 0) fill_purchases(db, buyer, size, suppliers, random);
  fill_reorder_levels(db, buyer.identity, size, today, random);
  must(storage::meta_set(db, kFactsSupplier, suppliers.front().text()), "facts");
  must(db.exec("ANALYZE"), "analyze");
  must(db.exec("PRAGMA synchronous = 'FULL'"), "pragma");
  return suppliers.front().text();
}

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
  for (int i = 1; i < argc; ++i) {
    std::int64_t megabytes = 0;
    if (take_number(argv[i], "--megabytes=", megabytes)) size = shop_size_of_megabytes(megabytes);
  }
  bool batches_given = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::int64_t megabytes = 0;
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
  if (!batches_given) size.batches = 2 * size.medicines;
  return size;
}

namespace {

std::filesystem::path shop_folder(const ShopSize& size, std::int64_t schema_version) {
  return std::filesystem::temp_directory_path() /
         fmt::format("rivano-bench-shop-v{}-{}-{}-{}-{}-{}-{}", schema_version, size.medicines, size.batches,
                     size.busy_moves, size.customers, size.khata_rows, size.sale_lines);
}

// The newest shop of this size that an earlier schema built on this machine, if any.
std::optional<std::filesystem::path> older_shop(const ShopSize& size) {
  for (std::int64_t version = storage::kLatestSchemaVersion - 1; version > 0; --version) {
    const auto path = shop_folder(size, version) / "rivano.db";
    if (std::filesystem::exists(path)) return path;
  }
  return std::nullopt;
}

// The program's pending migrations, each in its own transaction and recorded as start-up
// records them, without start-up's safety copy: the file is a copy already.
void apply_pending_migrations(storage::Db& db) {
  const std::int64_t current = must(storage::ensure_migrations_table(db), "migrations");
  for (const storage::Migration& migration : storage::migrations()) {
    if (migration.version <= current) continue;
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
  std::filesystem::remove(partial);
  if (const auto older = older_shop(size)) {
    std::filesystem::copy_file(*older, partial);
    auto db = must(storage::open_database(partial, kShopKey), "open");
    apply_pending_migrations(db);
    db.close();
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

OpenedShop open_synthetic_shop(const std::filesystem::path& folder, const ShopSize& size) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "rivano.db";
  // Each builder writes a file of its own (two benchmarks may build one shop at once) and
  // renames it when whole, so an interrupted or a rival build is never reused or removed.
  const std::filesystem::path partial = folder / fmt::format("rivano.db.partial-{}", ::getpid());
  ShopFacts facts;
  if (!std::filesystem::exists(path)) {
    facts = make_shop(partial, size);
    std::filesystem::rename(partial, path);
  }
  auto db = must(storage::open_database(path, kShopKey), "open");
  if (facts.barcode.empty()) {
    facts.barcode = must(storage::meta_get(db, kFactsBarcode), "facts").value_or("");
    facts.busy_medicine_id = must(storage::meta_get(db, kFactsBusy), "facts").value_or("");
  }
  facts.busiest_supplier_id = must(storage::meta_get(db, kFactsSupplier), "facts").value_or("");
  auto ids = must(storage::ensure_install_ids(db), "install ids");
  // The key in the secret store, as start-up leaves it: the backup takes its image on a
  // connection of its own only when it can open one.
  auto secrets = storage::make_memory_secret_store();
  if (!secrets->store_secret(storage::kDatabaseKeyName, kShopKey)) throw std::runtime_error("synthetic shop: key");
  auto app = std::make_shared<app::AppState>(
      folder, "raz.adizide.rarore", "bench", std::move(secrets), app::Kdf{},
      storage::new_install_identity(ids.org_id, ids.branch_id, ids.device_id), std::move(db),
      app::make_local_drives());
  if (!app::open_read_connections(*app, path, kShopKey)) throw std::runtime_error("synthetic shop: read connections");
  return {std::move(app), std::move(facts)};
}

OpenedShop open_default_shop(const ShopSize& size) {
  const auto folder = default_shop_folder(size);
  std::fprintf(stderr, "shop: %s\n", folder.c_str());
  const auto started = std::chrono::steady_clock::now();
  OpenedShop shop = open_synthetic_shop(folder, size);
  std::fprintf(stderr, "shop ready in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return shop;
}

void save_counter_settings(storage::Db& db) {
  app::ShopSettings settings;
  settings.shop_name = "Bench Medicals";
  settings.address = "1 Main Road";
  settings.drug_licence_20b = "KL-1";
  settings.pharmacist_name = "Anu";
  settings.pharmacist_reg_no = "KSPC 1";
  if (!app::save_shop_settings(db, settings)) throw std::runtime_error("synthetic shop: settings failed");
}

std::vector<storage::RowId> sellable_medicines(storage::Db& db, const std::string& today, std::int64_t units,
                                               std::int64_t limit) {
  auto stmt = must(db.prepare_uncached(
                       "SELECT m.id FROM medicines m WHERE m.active = 1 AND m.deleted_at IS NULL AND m.schedule = '' "
                       "AND (m.sell_loose = 1 OR m.pack_size <= 1) "
                       "AND EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
                       "AND b.qty_units >= ?2 AND b.expiry >= ?1) ORDER BY m.rowid LIMIT ?3"),
                   "sellable");
  stmt.bind_all(today, units, limit);
  std::vector<storage::RowId> ids;
  while (must(stmt.step(), "sellable")) ids.push_back(must(storage::column_row_id(stmt, 0), "sellable"));
  if (ids.empty()) throw std::runtime_error("synthetic shop: no medicine to sell");
  return ids;
}

app::Actor shop_owner(const app::AppState& app) {
  app::Actor owner;
  owner.user_id = storage::new_row_id();
  owner.role = domain::Role::Admin;
  owner.identity = app.identity;
  owner.identity.created_by = owner.user_id;
  return owner;
}

namespace {

std::filesystem::path buying_folder(const ShopSize& size, const BuyingSize& buying, std::int64_t schema_version) {
  return shop_folder(size, schema_version).string() +
         fmt::format("-buying-{}-{}-{}", buying.suppliers, buying.purchase_lines, buying.reorder_levels);
}

// Writes the shop with its buying side into `partial`: an older one of the sizes brought up to
// date by the program's migrations, or else the default shop copied and its buying side filled.
void make_buying_shop(const std::filesystem::path& partial, const ShopSize& size, const BuyingSize& buying) {
  std::filesystem::remove(partial);
  for (std::int64_t version = storage::kLatestSchemaVersion - 1; version > 0; --version) {
    const auto older = buying_folder(size, buying, version) / "rivano.db";
    if (!std::filesystem::exists(older)) continue;
    std::filesystem::copy_file(older, partial);
    auto db = must(storage::open_database(partial, kShopKey), "open");
    apply_pending_migrations(db);
    db.close();
    return;
  }
  const std::filesystem::path shared = default_shop_folder(size);
  { OpenedShop made = open_synthetic_shop(shared, size); }  // closed: the file holds every page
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

OpenedShop open_synthetic_shop_copy(const std::filesystem::path& scratch, const ShopSize& size) {
  const auto started = std::chrono::steady_clock::now();
  const std::filesystem::path shared = default_shop_folder(size);
  { OpenedShop made = open_synthetic_shop(shared, size); }  // closed: the file holds every page
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  std::filesystem::copy_file(shared / "rivano.db", scratch / "rivano.db");
  OpenedShop shop = open_synthetic_shop(scratch, size);
  std::fprintf(stderr, "shop ready in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return shop;
}

std::filesystem::path scratch_folder(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("rivano-{}-bench-{}", name, ::getpid());
}

}  // namespace rv::bench
