/*
 * Recognises the titles of a sheet's columns and derives from them the header row, a first guess
 * at the mapping, labels to show and a signature for comparing files. Titles are folded by
 * normalize_header_text and then looked up in the word lists, which are indexed by ColumnField;
 * finding the header row and guessing the map both rest on that one lookup. The signature uses the
 * folded text directly, so it also covers titles that no list knows.
 */
#include "app/import/header_columns.hpp"

#include <array>

#include "domain/unicode.hpp"

namespace rv::app {
namespace {

using Words = std::span<const std::string_view>;

// The words in this and the following lists are compared with a whole folded title, so they must
// be in folded form: "itemname" matches the title "ITEM NAME", but a listed "item name" would
// match nothing.
constexpr std::string_view kName[] = {
    "name", "itemname", "item", "product", "productname", "medicine", "medicinename",
    "description", "itemdescription", "particulars", "drugname", "brandname"};
constexpr std::string_view kManufacturer[] = {
    "manufacturer", "mfr", "mfg", "company", "companyname", "make", "mfgname", "mfrname",
    "manufacturername", "marketedby", "comp"};
constexpr std::string_view kSalt[] = {"salt", "composition", "generic", "genericname",
                                      "molecule", "content", "contents", "saltname", "formula"};
constexpr std::string_view kCategory[] = {"category", "group", "itemgroup", "groupname",
                                          "therapeutic", "class", "itemcategory"};
constexpr std::string_view kPack[] = {"pack", "packing", "packsize", "packaging", "pck",
                                      "unit", "uom", "packs"};
constexpr std::string_view kHsn[] = {"hsn", "hsncode", "hsnsac", "hsnsaccode", "saccode"};
constexpr std::string_view kGst[] = {"gst", "gstrate", "gstpercent", "gstper", "tax", "taxrate",
                                     "taxpercent", "igst", "igstrate", "vat", "gstp"};
constexpr std::string_view kSchedule[] = {"schedule", "sch", "scheduletype", "drugschedule"};
constexpr std::string_view kBarcode[] = {"barcode", "ean", "eancode", "barcodeno", "upc"};
constexpr std::string_view kRack[] = {"rack", "rackno", "location", "shelf", "bin",
                                      "racklocation"};
constexpr std::string_view kReorder[] = {"reorder", "reorderlevel", "reorderqty", "minqty",
                                         "minimumstock", "minstock", "rol"};
constexpr std::string_view kBatch[] = {"batch", "batchno", "batchnumber", "bno", "lot", "lotno"};
constexpr std::string_view kExpiry[] = {"expiry", "exp", "expdate", "expirydate", "expdt",
                                        "validtill"};
constexpr std::string_view kMrp[] = {"mrp", "mrprate", "mrpperpack", "maxretailprice"};
// A column titled only "Sale" names nothing: too many sheets use it for sale quantities.
constexpr std::string_view kSale[] = {"salerate", "srate", "sellingprice", "saleprice",
                                      "sellingrate", "salesrate"};
constexpr std::string_view kCost[] = {"purchaserate", "prate", "cost", "costprice",
                                      "purchaseprice", "purrate", "landingcost", "landingrate",
                                      "pts", "ptr", "netrate"};
constexpr std::string_view kQty[] = {"qty", "quantity", "stock", "closingstock", "clstock",
                                     "balance", "closingqty", "stockqty", "currentstock",
                                     "balanceqty", "closing", "qtyinhand"};
constexpr std::string_view kLoose[] = {"loose", "looseqty", "looseunits", "loosequantity"};
// "schqty" and "scheme" count as free goods here while plain "sch" means the schedule; that works
// because whole words are compared, not beginnings.
constexpr std::string_view kFree[] = {"free", "freeqty", "fqty", "freequantity", "bonus",
                                      "bonusqty", "schqty", "scheme", "schemeqty", "freegoods"};
constexpr std::string_view kDiscount[] = {"disc", "discount", "discper", "discpercent",
                                          "discperc", "discountpercent", "dis", "td", "tdper",
                                          "tradediscount"};

// In ColumnField order.
constexpr std::array<Words, 20> kSynonyms{
    Words{kName}, Words{kManufacturer}, Words{kSalt}, Words{kCategory}, Words{kPack},
    Words{kHsn}, Words{kGst}, Words{kSchedule}, Words{kBarcode}, Words{kRack},
    Words{kReorder}, Words{kBatch}, Words{kExpiry}, Words{kMrp}, Words{kSale},
    Words{kCost}, Words{kQty}, Words{kLoose}, Words{kFree}, Words{kDiscount}};

constexpr std::size_t kHeaderSearchRows = 30;

std::optional<ColumnField> kind_of_folded(std::string_view folded) {
  if (folded.empty()) return std::nullopt;
  // A title with "date" in it can only be an expiry: "invoicedate" stops here, "expdate" goes on
  // to the lists.
  if (folded.find("date") != std::string_view::npos && !folded.starts_with("exp"))
    return std::nullopt;
  // The position in kSynonyms becomes the enum value, so the lists have to keep the enum's order.
  // A word put in two lists would give the earlier one.
  for (std::size_t kind = 0; kind < kSynonyms.size(); ++kind) {
    for (std::string_view word : kSynonyms[kind]) {
      if (word == folded) return static_cast<ColumnField>(kind);
    }
  }
  return std::nullopt;
}

}  // namespace

std::span<const std::string_view> header_words(ColumnField field) {
  return kSynonyms[static_cast<std::size_t>(field)];
}

std::optional<ColumnField> header_column_kind(std::string_view header) {
  return kind_of_folded(normalize_header_text(header));
}

// The first row with two known titles, one of them the name, wins at once. Failing that, it is the
// first row with two known titles, and then the first row of all. If row 1 holds "Batch", "Qty"
// and row 5 "Item", "MRP", the answer is the line of row 5.
std::uint32_t detect_header_row(std::span<const SheetRow> rows) {
  const std::size_t looked_at = rows.size() < kHeaderSearchRows ? rows.size() : kHeaderSearchRows;
  std::optional<std::uint32_t> two_kinds;
  for (std::size_t i = 0; i < looked_at; ++i) {
    std::size_t named = 0;
    bool has_name = false;
    for (const std::string& cell : rows[i].cells) {
      const auto kind = header_column_kind(cell);
      if (!kind) continue;
      ++named;
      has_name = has_name || *kind == ColumnField::Name;
    }
    if (named >= 2 && has_name) return rows[i].line;
    if (named >= 2 && !two_kinds) two_kinds = rows[i].line;
  }
  if (two_kinds) return *two_kinds;
  return rows.empty() ? 1 : rows.front().line;
}

std::vector<ColumnMap> guess_column_map(std::span<const std::string> labels) {
  std::vector<ColumnMap> guess;
  std::array<bool, kSynonyms.size()> taken{};
  for (std::size_t column = 0; column < labels.size(); ++column) {
    const auto kind = header_column_kind(labels[column]);
    if (!kind) continue;
    auto& is_taken = taken[static_cast<std::size_t>(*kind)];
    // The leftmost column of a field wins: "Qty", "Item", "Stock" give Qty 0 and Name 1, and
    // "Stock" stays unmapped. Without this a field would be listed twice and ColumnLookup would
    // take its last column.
    if (is_taken) continue;
    is_taken = true;
    guess.push_back({*kind, static_cast<std::uint32_t>(column)});
  }
  return guess;
}

std::vector<std::string> collect_column_labels(std::span<const SheetRow> rows,
                                               std::span<const std::string> header_cells) {
  // The widest row sets the count, so columns beyond the titles still get a label. With four
  // columns and the titles "Item" and a blank, the labels are Item, Column B, Column C and Column
  // D.
  std::size_t width = 0;
  for (const SheetRow& row : rows) width = row.cells.size() > width ? row.cells.size() : width;
  std::vector<std::string> labels;
  labels.reserve(width);
  for (std::size_t i = 0; i < width; ++i) {
    const std::string_view cell =
        i < header_cells.size() ? domain::trim_unicode(header_cells[i]) : std::string_view{};
    labels.push_back(cell.empty() ? column_letter_label(i) : std::string(cell));
  }
  return labels;
}

std::string column_letter_label(std::size_t index) {
  // Bijective base 26: index + 1 written with the digits A to Z.
  std::string letters;
  // The last letter comes out first, hence the insert at the front. Index 25: n is 26, giving Z,
  // then 0, so "Column Z". Index 27: n is 28, giving B, then 1, giving A, so "Column AB".
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return "Column " + letters;
}

std::string make_header_signature(std::span<const std::string> labels) {
  std::string signature;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // The separator keeps the titles "item", "name" apart from the single title "itemname", and an
    // empty title still holds its place, as in itemname||qty.
    if (i > 0) signature.push_back('|');
    signature += normalize_header_text(labels[i]);
  }
  return signature;
}

}  // namespace rv::app
