/*
 * Turns the GST figures of a period into the JSON of a GSTR-1 or GSTR-3B return and saves it as a
 * file. gst_return_json checks the request, reads through one of the two builders, ends the read,
 * and only then turns the document into text, writes it and takes the lock for the audit entry.
 * GSTR-1 is put together from several loads and leaves out a section that has no rows, while
 * GSTR-3B has a fixed shape filled up with zeros. The first load that fails ends the build, so no
 * partial return reaches the disk.
 */
#include "app/reports/gst_returns.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/reports/gst_sums.hpp"
#include "app/reports/report_files.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"

namespace rv::app {
namespace {

using json = nlohmann::json;

// One invoice or note while the file is built.
struct Gstr1Document {
  // The group key for registered buyers' bills and notes; the large B2C bills are grouped by pos
  // instead.
  std::string gstin;
  // Place of supply as a state code; the shop's own state stands in when the loaded row has none.
  std::string pos;
  json fields;  // no, dt, val, itms
};

// Turns "2024-06-05" into "05-06-2024". A text that does not parse gives an empty string and not
// an error, so the return is still built.
std::string portal_date(std::string_view text) {
  const auto date = domain::parse_date(text);
  return date ? fmt::format("{:02}-{:02}-{:04}", date->day, date->month, date->year) : std::string();
}

// Folds the loaded rows, one per document and rate, into one entry per document with a list of
// items. Number, date and total are taken from the first row of a document; later rows only add
// items. Documents keep the order in which they first appear.
AppResult<std::vector<Gstr1Document>> gstr1_documents(storage::Db& db, std::string_view from, std::string_view to,
                                                      storage::GstDocumentSet set, std::string_view state_code) {
  auto rates = read_or_map(storage::load_gst_document_rates(db, from, to, set));
  if (!rates) return std::unexpected(std::move(rates).error());
  std::vector<Gstr1Document> documents;
  // Holds positions and not pointers, because the vector may move its elements as it grows.
  std::map<std::string, std::size_t> places;
  for (const storage::GstDocumentRate& rate : *rates) {
    // The size before the push is the position the new document will get. For an id already seen,
    // try_emplace leaves the stored position alone, so the rows of a document need not be next to
    // each other.
    auto [at, fresh] = places.try_emplace(rate.doc_id, documents.size());
    if (fresh) {
      documents.push_back({rate.gstin, rate.state.empty() ? std::string(state_code) : rate.state,
                           json{{"no", rate.number},
                                {"dt", portal_date(rate.date)},
                                {"val", rupee_amount(rate.doc_total)},
                                {"itms", json::array()}}});
    }
    // This reference is taken after the push above, which could have moved the documents.
    json& items = documents[at->second].fields["itms"];
    // Items are numbered from 1 within their document: a bill with 5 % and 12 % lines gets num 1
    // and num 2.
    items.push_back(json{{"num", items.size() + 1},
                         {"itm_det",
                          {{"rt", rate_percent(rate.gst_bp)},
                           {"txval", rupee_amount(rate.sums.taxable)},
                           {"iamt", rupee_amount(rate.sums.igst)},
                           {"camt", rupee_amount(rate.sums.cgst)},
                           {"samt", rupee_amount(rate.sums.sgst)},
                           {"csamt", 0}}}});
  }
  return documents;
}

// Documents grouped under `group_key` (a GSTIN or a place of supply), each group holding its
// documents made by `entry` under `list_key`.
template <class Entry>
json grouped(const std::vector<Gstr1Document>& documents, std::string_view group_key, std::string_view list_key,
             bool by_gstin, Entry&& entry) {
  // The sorted map fixes the order of the groups: 07AAACD1234F1Z5 comes before 27AAACR1234F1Z5
  // whichever was billed first. Within a group the documents keep their incoming order.
  std::map<std::string, json> groups;
  for (const Gstr1Document& doc : documents) {
    // A key seen for the first time gets a null value here, which the next line makes an array.
    json& list = groups[by_gstin ? doc.gstin : doc.pos];
    if (list.is_null()) list = json::array();
    list.push_back(entry(doc));
  }
  json out = json::array();
  // The lists are moved out of the map, which is dropped on return.
  for (auto& [key, list] : groups) out.push_back(json{{group_key, key}, {list_key, std::move(list)}});
  return out;
}

// Leaves out the taxable value, since the credit entries of GSTR-3B carry tax amounts only.
json tax_amounts_json(const TaxSums& t) {
  return json{{"iamt", rupee_amount(t.igst)}, {"camt", rupee_amount(t.cgst)}, {"samt", rupee_amount(t.sgst)},
              {"csamt", 0}};
}

// Works on its own copy, so one set of amounts can be tagged several times without the tags
// mixing.
json with_type_tag(json amounts, std::string_view type) {
  amounts["ty"] = type;
  return amounts;
}

// Accepts any mix of upper and lower case, so "GSTR.JSON" passes. The length check comes first
// because the unsigned subtraction would wrap round on a shorter path and make substr throw. Only
// ASCII letters are folded, whatever the locale.
bool ends_with_json(std::string_view path) {
  if (path.size() < 5) return false;
  std::string tail(path.substr(path.size() - 5));
  for (char& c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return tail == ".json";
}

}  // namespace

// The value is a JSON real even for whole rupees, so 0 paise is written as 0.0, while the fixed
// zeros elsewhere in the returns are integers and are written as 0.
json rupee_amount(std::int64_t paise) {
  const double rupees = static_cast<double>(paise) / 100.0;
  return std::round(rupees * 100.0) / 100.0;
}

// The two returns build different JSON number types, and the type decides whether the text has a
// decimal point.
json rate_percent(std::int64_t bp) {
  if (bp % 100 == 0) return bp / 100;
  return static_cast<double>(bp) / 100.0;
}

// Adds the sections one load at a time, each only when it has rows. A period without documents
// therefore gives just the four keys set on the first line. The texts passed in are copied into
// the document, so the views need to last only for the call.
AppResult<json> build_gstr1_json(storage::Db& db, std::string_view from, std::string_view to, std::string_view gstin,
                                 std::string_view state_code, std::string_view period) {
  json doc{{"gstin", gstin}, {"fp", period}, {"version", "GST3.2.1"}, {"hash", "hash"}};

  auto b2b = gstr1_documents(db, from, to, storage::GstDocumentSet::RegisteredBills, state_code);
  if (!b2b) return std::unexpected(std::move(b2b).error());
  if (!b2b->empty()) {
    // The entry functions read no, dt, val and itms from a const object, where looking up a
    // missing key is undefined; gstr1_documents has to set all four.
    doc["b2b"] = grouped(*b2b, "ctin", "inv", true, [](const Gstr1Document& d) {
      return json{{"inum", d.fields["no"]}, {"idt", d.fields["dt"]}, {"val", d.fields["val"]}, {"pos", d.pos},
                  {"rchrg", "N"},           {"inv_typ", "R"},         {"itms", d.fields["itms"]}};
    });
  }
  auto b2cl = gstr1_documents(db, from, to, storage::GstDocumentSet::LargeB2cBills, state_code);
  if (!b2cl) return std::unexpected(std::move(b2cl).error());
  if (!b2cl->empty()) {
    // Grouped by place of supply, so the state stands on the group and is not repeated on each
    // invoice.
    doc["b2cl"] = grouped(*b2cl, "pos", "inv", false, [](const Gstr1Document& d) {
      return json{{"inum", d.fields["no"]}, {"idt", d.fields["dt"]}, {"val", d.fields["val"]}, {"itms", d.fields["itms"]}};
    });
  }
  auto cdnr = gstr1_documents(db, from, to, storage::GstDocumentSet::RegisteredNotes, state_code);
  if (!cdnr) return std::unexpected(std::move(cdnr).error());
  if (!cdnr->empty()) {
    // Notes have the same items as invoices under other key names. Their amounts are positive: the
    // type "C" marks them as credits.
    doc["cdnr"] = grouped(*cdnr, "ctin", "nt", true, [](const Gstr1Document& d) {
      return json{{"ntty", "C"}, {"nt_num", d.fields["no"]}, {"nt_dt", d.fields["dt"]}, {"val", d.fields["val"]},
                  {"pos", d.pos}, {"rchrg", "N"},            {"inv_typ", "R"},        {"itms", d.fields["itms"]}};
    });
  }

  auto b2cs = read_or_map(storage::load_b2cs_rows(db, from, to, state_code));
  if (!b2cs) return std::unexpected(std::move(b2cs).error());
  if (!b2cs->empty()) {
    // The assignment yields the array inside the document, so the entries below go straight into
    // it.
    json& entries = doc["b2cs"] = json::array();
    for (const storage::B2csRow& row : *b2cs) {
      entries.push_back(json{{"sply_ty", row.supply == "inter" ? "INTER" : "INTRA"},
                             {"pos", row.state},
                             {"typ", "OE"},
                             {"rt", rate_percent(row.gst_bp)},
                             {"txval", rupee_amount(row.sums.taxable)},
                             {"iamt", rupee_amount(row.sums.igst)},
                             {"camt", rupee_amount(row.sums.cgst)},
                             {"samt", rupee_amount(row.sums.sgst)},
                             {"csamt", 0}});
    }
  }

  auto hsn = read_or_map(storage::load_hsn_rows(db, from, to));
  if (!hsn) return std::unexpected(std::move(hsn).error());
  if (!hsn->empty()) {
    // Each list counts its own num from 1. Once there is any HSN row both keys are written, so one
    // of the lists can be empty.
    json b2b_rows = json::array(), b2c_rows = json::array();
    for (const storage::HsnRow& row : *hsn) {
      json& list = row.registered ? b2b_rows : b2c_rows;
      list.push_back(json{{"num", list.size() + 1},
                          {"hsn_sc", row.hsn},
                          {"desc", row.name},
                          {"uqc", "NOS"},
                          {"qty", row.units},
                          {"rt", rate_percent(row.gst_bp)},
                          {"txval", rupee_amount(row.sums.taxable)},
                          {"iamt", rupee_amount(row.sums.igst)},
                          {"camt", rupee_amount(row.sums.cgst)},
                          {"samt", rupee_amount(row.sums.sgst)},
                          {"csamt", 0}});
    }
    doc["hsn"] = json{{"hsn_b2b", std::move(b2b_rows)}, {"hsn_b2c", std::move(b2c_rows)}};
  }

  auto nil = read_or_map(storage::load_nil_rated_rows(db, from, to));
  if (!nil) return std::unexpected(std::move(nil).error());
  if (!nil->empty()) {
    // The portal's supply types, in their own order.
    std::vector<std::pair<std::string, std::int64_t>> supplies;
    for (const storage::NilRatedRow& row : *nil) {
      supplies.emplace_back(std::string(row.inter_state ? "INTR" : "INTRA") + (row.registered ? "B2B" : "B2C"),
                            row.taxable);
    }
    // Plain text order is enough: "INTRAB2B", "INTRAB2C", "INTRB2B", "INTRB2C", as the A of INTRA
    // sorts before the B of B2B.
    std::ranges::sort(supplies);
    json entries = json::array();
    for (const auto& [type, taxable] : supplies) {
      entries.push_back(json{{"sply_ty", type}, {"nil_amt", rupee_amount(taxable)}, {"expt_amt", 0}, {"ngsup_amt", 0}});
    }
    doc["nil"] = json{{"inv", std::move(entries)}};
  }

  json doc_det = json::array();
  // The function pointers let invoices and credit notes share one loop, as both loaders take the
  // same arguments and return the same ranges.
  const struct {
    int num;
    const char* type;
    storage::StorageResult<std::vector<storage::IssuedRange>> (*load)(storage::Db&, std::string_view,
                                                                      std::string_view);
  } issued[] = {
      {1, "Invoices for outward supply", &storage::load_issued_invoices},
      {5, "Credit Note", &storage::load_issued_credit_notes},
  };
  for (const auto& kind : issued) {
    auto ranges = read_or_map(kind.load(db, from, to));
    if (!ranges) return std::unexpected(std::move(ranges).error());
    // A kind without documents gets no entry, and with neither kind present doc_issue is left out
    // altogether.
    if (ranges->empty()) continue;
    json docs = json::array();
    for (const storage::IssuedRange& range : *ranges) {
      docs.push_back(json{{"num", docs.size() + 1},
                          {"from", range.first_no},
                          {"to", range.last_no},
                          {"totnum", range.total},
                          {"cancel", range.cancelled},
                          {"net_issue", range.total - range.cancelled}});
    }
    doc_det.push_back(json{{"doc_num", kind.num}, {"doc_typ", kind.type}, {"docs", std::move(docs)}});
  }
  if (!doc_det.empty()) doc["doc_issue"] = json{{"doc_det", std::move(doc_det)}};
  return doc;
}

// Writes the whole fixed structure whatever the period holds. Only outward supplies, nil-rated
// value and input credit come from gst_sums; the other entries are constant zeros.
AppResult<json> build_gstr3b_json(storage::Db& db, std::string_view from, std::string_view to, std::string_view gstin,
                                  std::string_view period) {
  auto sums = gst_sums(db, from, to);
  if (!sums) return std::unexpected(std::move(sums).error());
  const json zero{{"iamt", 0}, {"camt", 0}, {"samt", 0}, {"csamt", 0}};
  // Used both for the available credit of type OTH and for the net credit. The two are equal
  // because the reversal entries are zero.
  const json credit = tax_amounts_json(sums->itc);
  const json zero_pair = json::array({with_type_tag(zero, "RUL"), with_type_tag(zero, "OTH")});
  return json{
      {"gstin", gstin},
      {"ret_period", period},
      {"sup_details",
       {{"osup_det",
         {{"txval", rupee_amount(sums->outward.taxable)},
          {"iamt", rupee_amount(sums->outward.igst)},
          {"camt", rupee_amount(sums->outward.cgst)},
          {"samt", rupee_amount(sums->outward.sgst)},
          {"csamt", 0}}},
        {"osup_zero", {{"txval", 0}, {"iamt", 0}, {"csamt", 0}}},
        {"osup_nil_exmp", {{"txval", rupee_amount(sums->nil_rated.taxable)}}},
        {"isup_rev", {{"txval", 0}, {"iamt", 0}, {"camt", 0}, {"samt", 0}, {"csamt", 0}}},
        {"osup_nongst", {{"txval", 0}}}}},
      {"itc_elg",
       {{"itc_avl", json::array({with_type_tag(zero, "IMPG"), with_type_tag(zero, "IMPS"), with_type_tag(zero, "ISRC"),
                                 with_type_tag(zero, "ISD"), with_type_tag(credit, "OTH")})},
        {"itc_rev", zero_pair},
        {"itc_net", credit},
        {"itc_inelg", zero_pair}}},
      {"inward_sup",
       {{"isup_details", json::array({json{{"ty", "GST"}, {"inter", 0}, {"intra", 0}},
                                      json{{"ty", "NONGST"}, {"inter", 0}, {"intra", 0}}})}}},
  };
}

// Each step returns its own error and stops the rest: a refused request reads no figures, and a
// failed save leaves no audit entry. An audit error is returned when the file is already in place.
AppResult<void> gst_return_json(AppState& app, const Actor& actor, const GstReturnArgs& args) {
  if (!ends_with_json(args.path)) return std::unexpected(validation_error("Save as a .json file"));
  auto settings = load_settings(app);
  if (!settings) return std::unexpected(std::move(settings).error());
  if (settings->gst_mode != GstMode::Regular || settings->gstin.empty()) {
    return std::unexpected(validation_error(
        "GST returns need a regular GST registration and the shop's GSTIN in Shop settings"));
  }
  const auto from = domain::parse_date(args.from);
  if (!from) return std::unexpected(validation_error("From date is not valid"));
  const auto to = domain::parse_date(args.to);
  if (!to) return std::unexpected(validation_error("To date is not valid"));
  // Counts calendar months across years: April to June 2024 is 2 and passes, April to July is 3
  // and is refused, November 2024 to January 2025 is 2.
  const std::int64_t months = (static_cast<std::int64_t>(to->year) * 12 + to->month) -
                              (static_cast<std::int64_t>(from->year) * 12 + from->month);
  if (*to < *from || from->day != 1 || months > 2) {
    return std::unexpected(validation_error("Choose one return period: a month (or a quarter), from its first day"));
  }
  // A return is named after its last month, so April to June 2024 becomes "062024".
  const std::string period = fmt::format("{:02}{:04}", to->month, to->year);

  auto db = read_db(app);
  if (!db) return std::unexpected(std::move(db).error());
  auto doc = args.form == GstReturnKind::Gstr1
                 ? build_gstr1_json(**db, args.from, args.to, settings->gstin, settings->state_code, period)
                 : build_gstr3b_json(**db, args.from, args.to, settings->gstin, period);
  // The read ends before the result is looked at, so it ends on failure too and is not held while
  // the file is written.
  end_read(std::move(*db));
  if (!doc) return std::unexpected(std::move(doc).error());

  std::string text;
  // dump throws when a text is not valid UTF-8, which a stored name or number could be; the
  // exception is turned into an ordinary error here.
  try {
    text = doc->dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(validation_error(e.what()));
  }
  // Only a view of the text, which has to stay alive and unchanged until the save is done.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (auto saved = save_file_atomically(app, args.path, {bytes, text.size()}); !saved) return saved;

  // The lock is taken only now, so writing a slow disk does not hold up other users of the
  // database.
  auto again = lock_db(app);
  if (!again) return std::unexpected(std::move(again).error());
  auto audited = audit_file_export(**again, actor, "reports.gst_json",
                                   {{"at", domain::now_ms()},
                                    {"form", args.form == GstReturnKind::Gstr1 ? "GSTR-1" : "GSTR-3B"},
                                    {"period", period}});
  // Unlocked before the audit result is returned, so a failed audit releases the lock as well.
  unlock_db(std::move(*again));
  return read_or_map(std::move(audited));
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<GstReturnArgs>& WireRecord<GstReturnArgs>::layout() {
  using G = GstReturnArgs;
  // Built on the first call and kept for the rest of the run, which is what makes returning a
  // reference to it valid.
  static const RecordSpec<G> s{"GstReturnArgs",
                               {field<Enum<GstReturnKind>>("form", Presence::Required, &G::form),
                                field<Text>("from", Presence::Required, &G::from),
                                field<Text>("to", Presence::Required, &G::to),
                                field<Text>("path", Presence::Required, &G::path)}};
  return s;
}

}  // namespace rv::app::wire
