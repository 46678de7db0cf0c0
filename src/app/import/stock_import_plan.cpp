/*
 * Works out what importing a sheet would do, without writing anything. plan_stock_import loads the
 * shop's medicines, batches and barcodes into hash tables, then feeds each row below the header to
 * a Planner, which matches it in memory and records medicines, batches and issues in the
 * ImportPlan. Planned batches refer to planned medicines by index, so the order of that list
 * matters to whoever writes the plan. Rows are taken in file order and earlier ones influence
 * later ones: a repeated medicine or batch joins the entry its first line made. Totals are
 * computed last, when no more quantities can be merged.
 */
#include "app/import/stock_import_plan.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/core.h>

#include "app/base/mapped.hpp"
#include "app/import/cell_parsers.hpp"
#include "app/import/column_lookup.hpp"
#include "app/import/purchase_cells.hpp"
#include "app/import/text_fold.hpp"
#include "app/medicines/medicine_fields.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/writer.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/imports/import_records.hpp"
#include "storage/medicines/medicine_store.hpp"

namespace rv::app {
namespace {

using domain::DomainError;
using KeyPair = std::pair<std::string, std::string>;

// A reader's refusal as the issue shows it: the sentence alone.
std::string sentence(const DomainError& error) {
  return strip_invalid_input(domain::describe_domain_error(error));
}

// pack_size is the pack the shop already counts this medicine in; it takes precedence over the
// pack the file gives.
struct KnownMedicine {
  storage::RowId id;
  std::int64_t pack_size = 1;
};

// Folds one more value's hash into `seed`.
std::size_t mix_hash(std::size_t seed, std::size_t next) {
  // The shifts make the result depend on order, so a name and maker that trade places don't simply
  // hash alike. Equal hashes are still possible, and the tables settle those with operator==.
  return seed ^ (next + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// The standard library has no hash for std::pair, so the table is given this one.
struct KeyPairHash {
  std::size_t operator()(const KeyPair& keys) const {
    return mix_hash(std::hash<std::string>{}(keys.first), std::hash<std::string>{}(keys.second));
  }
};

// A stored batch as its identity index sees it: medicine, batch number in upper case, MRP.
struct BatchKey {
  storage::RowId medicine;
  // The match is exact, so a number from the file must be put in upper case before it is looked
  // up; read_batch_cells does that.
  std::string batch_no;
  std::int64_t mrp = 0;
  bool operator==(const BatchKey&) const = default;
};

struct BatchKeyHash {
  std::size_t operator()(const BatchKey& key) const {
    // A view over the id's raw bytes, so hashing a key doesn't build a string for it.
    const std::string_view id(reinterpret_cast<const char*>(key.medicine.bytes.data()), key.medicine.bytes.size());
    const std::size_t h = mix_hash(std::hash<std::string_view>{}(id), std::hash<std::string>{}(key.batch_no));
    return mix_hash(h, std::hash<std::int64_t>{}(key.mrp));
  }
};

// The reads of the set-up, hashed for matching every line in memory: the whole shop is read
// under the database lock, so these are built for speed.
struct ShopIndex {
  std::unordered_map<KeyPair, KnownMedicine, KeyPairHash> by_name_and_maker;
  // Keeps every medicine of a name, since a match by name alone counts only when there is exactly
  // one.
  std::unordered_map<std::string, std::vector<KnownMedicine>> by_name;
  std::unordered_set<BatchKey, BatchKeyHash> batches;
  std::unordered_set<std::string> barcodes;  // of live medicines
};

AppResult<ShopIndex> load_shop_index(storage::Db& db) {
  ShopIndex index;
  RV_ASSIGN(auto medicines, read_or_map(storage::list_medicine_identities(db)));
  // Sized in advance, so the tables don't rehash while they fill.
  index.by_name_and_maker.reserve(medicines.size());
  index.by_name.reserve(medicines.size());
  for (auto& m : medicines) {
    // Has to come before the next line, which moves name_key away; the other way round, this table
    // would be filled under moved-from keys.
    index.by_name[m.name_key].push_back({m.id, m.pack_size});
    index.by_name_and_maker[{std::move(m.name_key), std::move(m.manufacturer_key)}] = {m.id, m.pack_size};
  }
  RV_ASSIGN(auto batches, read_or_map(storage::list_batch_identities(db)));
  index.batches.reserve(batches.size());
  for (auto& [id, batch_no, mrp] : batches) index.batches.insert({id, std::move(batch_no), mrp});
  RV_ASSIGN(const auto barcodes, read_or_map(storage::list_live_barcodes(db)));
  index.barcodes.insert(barcodes.begin(), barcodes.end());
  return index;
}

struct BatchCells {
  std::string batch_no;
  domain::Date expiry;
  domain::Paise mrp = 0;
  domain::Paise sale = 0;
  std::optional<domain::Paise> cost;
};

// Reads what a batch needs from one row and gives up at the first problem with a plain sentence;
// the caller adds the line number and the medicine's name. It is called only for rows that bring
// stock.
std::expected<BatchCells, std::string> read_batch_cells(const ColumnLookup& lookup,
                                                        const SheetRow& row,
                                                        const ImportSettings& settings,
                                                        bool sees_costs) {
  const auto cell = [&](ColumnField field) { return lookup.cell(row, field); };
  BatchCells out;
  const auto batch = cell(ColumnField::Batch);
  if (!batch) return std::unexpected("No batch number");
  out.batch_no = upper_case_full(*batch);
  // Measured after upper-casing, which can lengthen a text (ß becomes SS), and in code points, so
  // accented letters count once.
  if (domain::count_code_points(out.batch_no) > 40) {
    return std::unexpected("Batch number is longer than 40 characters");
  }
  const auto expiry = cell(ColumnField::Expiry);
  if (!expiry) return std::unexpected("No expiry");
  auto date = parse_expiry_text(*expiry, settings.date_order);
  if (!date) return std::unexpected(sentence(date.error()));
  out.expiry = *date;
  const auto mrp = cell(ColumnField::Mrp);
  if (!mrp) return std::unexpected("No MRP");
  auto mrp_paise = parse_amount_text(*mrp);
  if (!mrp_paise) return std::unexpected("MRP: " + sentence(mrp_paise.error()));
  // The selling price starts as the MRP and is replaced only if the row has its own, so a blank
  // cell means sold at MRP.
  out.mrp = out.sale = *mrp_paise;
  if (const auto sale = cell(ColumnField::Sale)) {
    auto sale_paise = parse_amount_text(*sale);
    if (!sale_paise) return std::unexpected("Selling price: " + sentence(sale_paise.error()));
    out.sale = *sale_paise;
  }
  // For an account that can't see costs the cell is not even parsed, so an unreadable cost can't
  // fail the line or give anything away in a message.
  if (const auto cost = cell(ColumnField::Cost); cost && sees_costs) {
    auto cost_paise = parse_amount_text(*cost);
    if (!cost_paise) return std::unexpected("Cost: " + sentence(cost_paise.error()));
    out.cost = *cost_paise;
  }
  // Checked together at the end, when the fallback selling price is settled and the cost is known
  // or absent.
  if (auto prices = domain::check_batch_prices(out.mrp, out.sale, out.cost); !prices) {
    return std::unexpected(sentence(prices.error()));
  }
  return out;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // The builtin returns true on overflow. A sum overflows only when both numbers have the same
  // sign, so the sign of b alone tells which limit was passed.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<std::int64_t>::max()
                                                      : std::numeric_limits<std::int64_t>::min();
  return sum;
}

// Plans the lines one at a time; `issue` and `skip` keep the counts of ImportPlan.
class Planner {
 public:
  // The plan, settings and shop index are held by reference and have to outlive the planner; the
  // date is copied.
  Planner(ImportPlan& plan, const ImportSettings& settings, const ShopIndex& shop,
          const domain::Date& today, bool sees_costs)
      : plan_(plan), settings_(settings), lookup_(settings.columns), shop_(shop), today_(today),
        sees_costs_(sees_costs) {}

  void line(const SheetRow& row);

 private:
  void issue(std::uint32_t line, IssueLevel level, std::string_view name, std::string message) {
    switch (level) {
      // An error also counts as a line left out, while a skipped line is counted only as skipped.
      // A warning doesn't stop its line.
      case IssueLevel::Error: ++plan_.errors; ++plan_.left_out; break;
      case IssueLevel::Warning: ++plan_.warnings; break;
      case IssueLevel::Skipped: ++plan_.skipped; break;
    }
    ++plan_.issues_total;
    // The cap limits the list, not the counts: issues_total and the level counters go on rising,
    // so a reader can tell that the list was cut short.
    if (plan_.issues.size() < kMaxListedIssues) {
      plan_.issues.push_back({line, level, std::string(name), std::move(message)});
    }
  }
  // Appends the medicine and returns its index, also noting it under its keys so that later rows
  // of the same medicine find it.
  std::size_t add_medicine(PlannedMedicine medicine, const KeyPair& keys) {
    if (medicine.medicine_id) {
      // One shop medicine can be reached under two keys, once with its maker and once with the
      // maker left blank. That makes two planned entries, but the id is counted once.
      if (counted_.insert(medicine.medicine_id->text()).second) ++plan_.existing_medicines;
    } else {
      ++plan_.new_medicines;
      // Remembered so that a later new medicine with the same barcode is refused on its own line.
      if (!medicine.fields.barcode.empty()) file_barcodes_.insert(medicine.fields.barcode);
    }
    plan_.planned_medicines.push_back(std::move(medicine));
    return of_file_[keys] = plan_.planned_medicines.size() - 1;
  }

  ImportPlan& plan_;
  const ImportSettings& settings_;
  const ColumnLookup lookup_;
  const ShopIndex& shop_;
  const domain::Date today_;
  const bool sees_costs_;
  // The value is an index into planned_medicines.
  std::map<KeyPair, std::size_t> of_file_;  // medicines of this file
  // Keyed by batch number, medicine index and MRP; the value is an index into planned_batches.
  std::map<std::tuple<std::string, std::size_t, std::int64_t>, std::size_t> file_batches_;
  std::unordered_set<std::string> counted_;        // existing medicines counted
  std::unordered_set<std::string> file_barcodes_;  // of the file's new medicines
};

// Checks everything that can be an error before it adds a medicine or batch, so a faulty line
// leaves only issues and counts behind. The steps are: name, descriptive cells, match with the
// file and the shop, quantities, batch, and last the additions to the plan.
void Planner::line(const SheetRow& row) {
  const auto cell = [&](ColumnField field) { return lookup_.cell(row, field); };
  const std::uint32_t at = row.line;
  const auto name_cell = cell(ColumnField::Name);
  const std::string_view name = name_cell.value_or("");
  const auto error = [&](std::string message) { issue(at, IssueLevel::Error, name, std::move(message)); };
  if (!name_cell) return issue(at, IssueLevel::Skipped, name, "No medicine name on this line");
  const std::string folded = normalize_header_text(name);
  // The whole folded name is compared, so a medicine whose name merely contains "total" is still
  // planned.
  if (folded == "grandtotal" || folded == "subtotal" || folded == "total") {
    return issue(at, IssueLevel::Skipped, name, "Total line");
  }

  // Without a pack cell the item is a pack of 1, and quantities are then counted singly.
  PackGuess pack{"pack", "", 1};
  const auto pack_cell = cell(ColumnField::Pack);
  if (pack_cell) {
    auto read = parse_pack_text(*pack_cell);
    if (!read) {
      return error(fmt::format("Can't read the pack “{}” — write it like 10's or 1x15", *pack_cell));
    }
    pack = *read;
  }
  domain::BasisPoints gst = 0;
  if (const auto gst_cell = cell(ColumnField::Gst)) {
    // A rate that is present but unreadable is an error; the default is for blank cells only, so a
    // wrong tax rate is not slipped in quietly.
    auto read = parse_gst_rate_text(*gst_cell);
    if (!read) return error(sentence(read.error()));
    gst = *read;
  } else if (settings_.default_gst_bp) {
    gst = *settings_.default_gst_bp;
  } else {
    return error("No GST rate — choose a rate for rows without one");
  }
  std::string hsn = settings_.default_hsn;
  if (const auto hsn_cell = cell(ColumnField::Hsn)) {
    std::string bare;
    // Spaces and dots are dropped before the check, so "3004.90" is tested as "300490".
    for (char c : *hsn_cell) {
      if (c != ' ' && c != '.') bare.push_back(c);
    }
    if (auto checked = domain::check_hsn(bare)) {
      hsn = std::move(*checked);
    } else {
      // Only a warning: hsn still holds the default, so the line can go on.
      issue(at, IssueLevel::Warning, name,
            fmt::format("HSN “{}” isn't 4, 6 or 8 digits — {} used", *hsn_cell,
                        settings_.default_hsn.empty() ? "left blank" : settings_.default_hsn));
    }
  }
  domain::Schedule schedule = domain::Schedule::None;
  if (const auto schedule_cell = cell(ColumnField::Schedule)) {
    auto read = parse_schedule_text(*schedule_cell);
    if (!read) {
      // Refused rather than taken as None, which would import a restricted medicine as an
      // unrestricted one.
      return error(fmt::format("Schedule “{}” — use H, H1, X or leave it blank", *schedule_cell));
    }
    schedule = *read;
  }
  std::int64_t reorder = 0;
  if (const auto reorder_cell = cell(ColumnField::Reorder)) {
    auto quantity = parse_quantity_text(*reorder_cell);
    if (!quantity) return error("Reorder level: " + sentence(quantity.error()));
    // A level of 2 with packs of 10 is stored as 20 units, or as 2 when the file counts in units.
    // The file's own pack is used, since the medicine has not been matched yet.
    auto units = whole_units(settings_.qty_in_units ? 1 : pack.pack_size, *quantity);
    if (!units) return error("Reorder level: " + sentence(units.error()));
    reorder = *units;
  }

  const auto text_of = [&](ColumnField field) { return std::string(cell(field).value_or("")); };
  storage::MedicineFields fields;
  fields.name = std::string(name);
  fields.manufacturer = text_of(ColumnField::Manufacturer);
  fields.salt = text_of(ColumnField::Salt);
  fields.category = text_of(ColumnField::Category);
  fields.schedule = schedule;
  fields.pack_unit = pack.pack_unit;
  fields.pack_label = std::string(pack_cell.value_or(""));
  fields.pack_size = pack.pack_size;
  fields.loose_unit = pack.loose_unit;
  // Loose sale makes sense only when a pack holds more than one unit.
  fields.sell_loose = pack.pack_size > 1;
  fields.hsn = std::move(hsn);
  fields.gst_rate_bp = gst;
  fields.barcode = text_of(ColumnField::Barcode);
  fields.rack = text_of(ColumnField::Rack);
  fields.reorder_units = reorder;
  auto checked = check_medicine_fields(std::move(fields));
  if (!checked) return error(checked.error().message);

  // Keys come from the checked fields rather than the raw cells, so the match is made on the text
  // that would be stored.
  const KeyPair keys{domain::make_name_key(checked->name), domain::make_name_key(checked->manufacturer)};
  std::optional<std::size_t> repeat;
  std::optional<KnownMedicine> existing;
  // The file's own medicines are tried first, so a second line joins the first instead of starting
  // another entry.
  if (auto it = of_file_.find(keys); it != of_file_.end()) {
    repeat = it->second;
  } else if (auto known = shop_.by_name_and_maker.find(keys); known != shop_.by_name_and_maker.end()) {
    existing = known->second;
  } else if (keys.second.empty()) {
    // With no maker given, a name matches only if the shop has exactly one medicine so called.
    // With two of that name from different makers the choice would be a guess, so the line is
    // planned as a new medicine.
    if (auto named = shop_.by_name.find(keys.first); named != shop_.by_name.end() && named->second.size() == 1) {
      existing = named->second.front();
    }
  }
  // Barcodes are unique among live medicines: a clash is this line's, not the whole commit's.
  if (!repeat && !existing && !checked->barcode.empty() &&
      (shop_.barcodes.contains(checked->barcode) || file_barcodes_.contains(checked->barcode))) {
    return error(fmt::format("Barcode {} is already on another medicine", checked->barcode));
  }

  // When only medicines are imported the line ends here, and its quantity, batch and price cells
  // are never read.
  if (!settings_.add_stock) {
    if (repeat) return issue(at, IssueLevel::Skipped, name, "Listed twice in the file");
    if (existing) return issue(at, IssueLevel::Skipped, name, "Already in your medicine list");
    add_medicine({std::move(*checked), std::nullopt, pack.pack_size}, keys);
    return;
  }

  // Units are counted in the pack already settled for this medicine: the earlier line's, then the
  // shop's, and the file's only for a new one.
  const std::int64_t pack_size = repeat     ? plan_.planned_medicines[*repeat].pack_size
                                 : existing ? existing->pack_size
                                            : pack.pack_size;
  // If the shop counts packs of 10 and the file says 15, a quantity of 2 could mean 20 units or
  // 30, so the line is refused. Quantities given as units don't have this doubt.
  if (lookup_.mapped(ColumnField::Pack) && !settings_.qty_in_units && pack_size != pack.pack_size) {
    return error(fmt::format("Pack here is {} but this medicine is counted in packs of {} — fix the "
                             "pack or import quantities as units",
                             pack.pack_size, pack_size));
  }
  double qty = 0;
  double loose = 0;
  if (const auto qty_cell = cell(ColumnField::Qty)) {
    auto read = parse_quantity_text(*qty_cell);
    if (!read) return error(sentence(read.error()));
    qty = *read;
  }
  if (const auto loose_cell = cell(ColumnField::Loose)) {
    auto read = parse_quantity_text(*loose_cell);
    if (!read) return error(sentence(read.error()));
    loose = *read;
  }
  // A blank quantity has stayed 0 and passes through as no stock.
  auto qty_units = whole_units(settings_.qty_in_units ? 1 : pack_size, qty);
  if (!qty_units) return error(sentence(qty_units.error()));
  // Loose quantities are single units whatever the pack size or the units setting.
  auto loose_units = whole_units(1, loose);
  if (!loose_units) return error(sentence(loose_units.error()));
  // 3 packs of 10 and 4 loose make 34 units.
  const std::int64_t units = *qty_units + *loose_units;
  std::optional<BatchCells> batch;
  // Without stock the batch cells are not read, so a medicine listed with quantity 0 needs no
  // batch number or expiry and is still planned.
  if (units >= 1) {
    auto read = read_batch_cells(lookup_, row, settings_, sees_costs_);
    if (!read) return error(std::move(read).error());
    batch = std::move(*read);
  }
  // The first change to the planned lists, placed after the last check that can fail.
  const std::size_t medicine =
      repeat ? *repeat
             : add_medicine({std::move(*checked),
                             existing ? std::optional<storage::RowId>(existing->id) : std::nullopt,
                             pack_size},
                            keys);
  if (!batch) return;
  const PlannedMedicine& planned = plan_.planned_medicines[medicine];
  // Only a medicine the shop already has can have stored batches. The medicine stays in the plan
  // even though its batch is skipped.
  if (planned.medicine_id &&
      shop_.batches.contains({*planned.medicine_id, batch->batch_no, batch->mrp})) {
    return issue(at, IssueLevel::Skipped, name,
                 fmt::format("Batch {} is already in stock — not added again", batch->batch_no));
  }
  // A batch that expires today is not yet expired.
  if (batch->expiry < today_) {
    issue(at, IssueLevel::Warning, name,
          fmt::format("Batch {} expired {} — imported so it can be returned or written off",
                      batch->batch_no, format_date_mm_yy(batch->expiry)));
    ++plan_.expired_batches;
  }
  // The MRP is part of the key, so one batch number at two prices gives two batches.
  const auto key = std::make_tuple(batch->batch_no, medicine, batch->mrp);
  if (auto earlier = file_batches_.find(key); earlier != file_batches_.end()) {
    issue(at, IssueLevel::Warning, name,
          fmt::format("Batch {} appears again — quantities added together", batch->batch_no));
    auto& merged = plan_.planned_batches[earlier->second];
    // Only the units are added; the expiry, selling price and cost stay those of the first line.
    merged.units = saturating_add(merged.units, units);
    return;
  }
  // The size before the push is the index the new batch is about to get.
  file_batches_[key] = plan_.planned_batches.size();
  plan_.planned_batches.push_back({medicine, std::move(batch->batch_no), batch->expiry, batch->mrp,
                                   batch->sale, batch->cost, units});
}

}  // namespace

// The MRP is for a whole pack while stock is in units, so each batch is worth units × MRP ÷ pack
// size: 25 units at 12000 paise for a pack of 10 come to 30000 paise. Each division drops its
// fraction.
std::int64_t batches_value_mrp(const std::vector<PlannedBatch>& batches,
                               const std::vector<PlannedMedicine>& medicines) {
  using domain::Int128;
  constexpr Int128 kMax = std::numeric_limits<std::int64_t>::max();
  constexpr Int128 kMin = std::numeric_limits<std::int64_t>::min();
  Int128 total = 0;
  for (const PlannedBatch& batch : batches) {
    // At least 1, so that a pack size of zero can't cause a division by zero.
    const std::int64_t pack = std::max<std::int64_t>(medicines[batch.medicine].pack_size, 1);
    // Multiplied in 128 bits, where the product of two 64-bit numbers fits, and divided afterwards
    // so that part packs keep their value.
    total += static_cast<Int128>(batch.units) * batch.mrp_paise / pack;
    // Clamped at every step, so the running total stays small enough for the next product and fits
    // the 64-bit result.
    total = std::clamp(total, kMin, kMax);
  }
  return static_cast<std::int64_t>(total);
}

AppResult<ImportPlan> plan_stock_import(storage::Db& db, const std::vector<SheetRow>& rows,
                                        const ImportSettings& settings, const domain::Date& today,
                                        bool sees_costs) {
  RV_ASSIGN(const ShopIndex shop, load_shop_index(db));
  ImportPlan plan;
  const ColumnLookup lookup(settings.columns);
  // Notes concern the column choices as a whole, so each is given once instead of on every line.
  if (!lookup.mapped(ColumnField::Pack)) {
    plan.notes.emplace_back("No pack column: every item is taken as sold whole (pack of 1). Edit "
                            "the strips afterwards, or map the pack column.");
  }
  if (settings.add_stock && !lookup.mapped(ColumnField::Sale)) {
    plan.notes.emplace_back("No selling-price column: stock is sold at MRP.");
  }
  if (settings.add_stock && lookup.mapped(ColumnField::Cost) && !sees_costs) {
    plan.notes.emplace_back("Cost prices are left out: your account can't see costs.");
  }
  // Rows are told apart by line number, so titles above the header, and the header itself, are
  // neither counted nor planned.
  const auto data_rows = std::ranges::count_if(rows, [&](const SheetRow& row) {
    return row.line > settings.header_line;
  });
  if (data_rows == 0) return std::unexpected(validation_error("No rows below the header line"));
  // Compared at full width before the count is narrowed to 32 bits.
  if (static_cast<std::size_t>(data_rows) > kMaxImportDataRows) {
    return std::unexpected(validation_error(fmt::format(
        "That file has more than {} rows. Split it into smaller files.", kMaxImportDataRows)));
  }
  plan.data_rows = static_cast<std::uint32_t>(data_rows);
  Planner planner(plan, settings, shop, today, sees_costs);
  for (const SheetRow& row : rows) {
    if (row.line > settings.header_line) planner.line(row);
  }
  plan.batches = static_cast<std::uint32_t>(plan.planned_batches.size());
  // Summed after the last line, because a later line may still add units to an earlier batch.
  for (const PlannedBatch& batch : plan.planned_batches) plan.units = saturating_add(plan.units, batch.units);
  plan.value_mrp = batches_value_mrp(plan.planned_batches, plan.planned_medicines);
  return plan;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ImportPlan>& WireRecord<ImportPlan>::layout() {
  using P = ImportPlan;
  // The planned medicines and batches are not part of the answer: the caller sees counts and
  // issues, and the commit makes its own plan.
  static const RecordSpec<P> s{
      "ImportPlan",
      {answer("data_rows", &P::data_rows), answer("new_medicines", &P::new_medicines),
       answer("existing_medicines", &P::existing_medicines), answer("batches", &P::batches),
       answer("units", &P::units), answer("value_mrp", &P::value_mrp),
       answer("expired_batches", &P::expired_batches), answer("errors", &P::errors),
       answer("warnings", &P::warnings), answer("skipped", &P::skipped), answer("issues", &P::issues),
       answer("issues_total", &P::issues_total), answer("notes", &P::notes)}};
  return s;
}

template <>
const RecordSpec<ImportIssue>& WireRecord<ImportIssue>::layout() {
  // line is the row's number in the sheet, so the user can find it there; name is empty for a row
  // without a medicine name.
  static const RecordSpec<ImportIssue> s{
      "ImportIssue",
      {field<U32>("line", Presence::Required, &ImportIssue::line),
       field<Enum<IssueLevel>>("level", Presence::Required, &ImportIssue::level),
       field<Text>("name", Presence::Required, &ImportIssue::name),
       field<Text>("message", Presence::Required, &ImportIssue::message)}};
  return s;
}

}  // namespace rv::app::wire
