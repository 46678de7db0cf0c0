#include "app/reports/gst_returns.hpp"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <vector>

#include "app/frame/read_connection.hpp"
#include "app/reports/gst_sums.hpp"
#include "app/reports/report_files.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/dates.hpp"

namespace rv::app {
namespace {

using json = nlohmann::json;

// One invoice or note while the file is built.
struct Gstr1Document {
  std::string gstin;
  std::string pos;
  json fields;  // no, dt, val, itms
};

std::string portal_date(const ReportCell& cell) {
  const auto date = domain::parse_date(cell_text(cell));
  return date ? fmt::format("{:02}-{:02}-{:04}", date->day, date->month, date->year) : std::string();
}

AppResult<std::vector<Gstr1Document>> gstr1_documents(storage::Db& db, std::string_view from, std::string_view to,
                                                      std::string_view kind, std::string_view condition,
                                                      std::string_view state_code) {
  auto rows = query_cells(
      db,
      outward_query(fmt::format(
          "SELECT o.doc_id, o.gstin, o.no, o.d, o.doc_total, o.st, o.gst_bp, sum(o.taxable), sum(o.igst),\n"
          "  sum(o.cgst), sum(o.sgst)\n"
          "FROM o WHERE o.kind = '{}' AND o.supply <> 'no_tax' AND {}\n"
          "GROUP BY o.doc_id, o.gst_bp ORDER BY o.d, o.no, o.gst_bp",
          kind, condition)),
      {std::string(from), std::string(to)});
  if (!rows) return std::unexpected(std::move(rows).error());
  std::vector<Gstr1Document> documents;
  std::map<std::string, std::size_t> places;
  for (const ReportRow& row : *rows) {
    const std::string id = cell_text(row[0]);
    auto [at, fresh] = places.try_emplace(id, documents.size());
    if (fresh) {
      const std::string st = cell_text(row[5]);
      documents.push_back({cell_text(row[1]), st.empty() ? std::string(state_code) : st,
                           json{{"no", cell_text(row[2])},
                                {"dt", portal_date(row[3])},
                                {"val", rupee_amount(cell_int(row[4]))},
                                {"itms", json::array()}}});
    }
    json& items = documents[at->second].fields["itms"];
    items.push_back(json{{"num", items.size() + 1},
                         {"itm_det",
                          {{"rt", rate_percent(cell_int(row[6]))},
                           {"txval", rupee_amount(cell_int(row[7]))},
                           {"iamt", rupee_amount(cell_int(row[8]))},
                           {"camt", rupee_amount(cell_int(row[9]))},
                           {"samt", rupee_amount(cell_int(row[10]))},
                           {"csamt", 0}}}});
  }
  return documents;
}

// Documents grouped under `group_key` (a GSTIN or a place of supply), each group holding its
// documents made by `entry` under `list_key`.
template <class Entry>
json grouped(const std::vector<Gstr1Document>& documents, std::string_view group_key, std::string_view list_key,
             bool by_gstin, Entry&& entry) {
  std::map<std::string, json> groups;
  for (const Gstr1Document& doc : documents) {
    json& list = groups[by_gstin ? doc.gstin : doc.pos];
    if (list.is_null()) list = json::array();
    list.push_back(entry(doc));
  }
  json out = json::array();
  for (auto& [key, list] : groups) out.push_back(json{{group_key, key}, {list_key, std::move(list)}});
  return out;
}

json tax_amounts_json(const TaxSums& t) {
  return json{{"iamt", rupee_amount(t.igst)}, {"camt", rupee_amount(t.cgst)}, {"samt", rupee_amount(t.sgst)},
              {"csamt", 0}};
}

json with_type_tag(json amounts, std::string_view type) {
  amounts["ty"] = type;
  return amounts;
}

bool ends_with_json(std::string_view path) {
  if (path.size() < 5) return false;
  std::string tail(path.substr(path.size() - 5));
  for (char& c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return tail == ".json";
}

}  // namespace

json rupee_amount(std::int64_t paise) {
  const double rupees = static_cast<double>(paise) / 100.0;
  return std::round(rupees * 100.0) / 100.0;
}

json rate_percent(std::int64_t bp) {
  if (bp % 100 == 0) return bp / 100;
  return static_cast<double>(bp) / 100.0;
}

AppResult<json> build_gstr1_json(storage::Db& db, std::string_view from, std::string_view to, std::string_view gstin,
                                 std::string_view state_code, std::string_view period) {
  json doc{{"gstin", gstin}, {"fp", period}, {"version", "GST3.2.1"}, {"hash", "hash"}};

  auto b2b = gstr1_documents(db, from, to, "sale", "o.gstin <> ''", state_code);
  if (!b2b) return std::unexpected(std::move(b2b).error());
  if (!b2b->empty()) {
    doc["b2b"] = grouped(*b2b, "ctin", "inv", true, [](const Gstr1Document& d) {
      return json{{"inum", d.fields["no"]}, {"idt", d.fields["dt"]}, {"val", d.fields["val"]}, {"pos", d.pos},
                  {"rchrg", "N"},           {"inv_typ", "R"},         {"itms", d.fields["itms"]}};
    });
  }
  auto b2cl = gstr1_documents(db, from, to, "sale", kLargeB2cSql, state_code);
  if (!b2cl) return std::unexpected(std::move(b2cl).error());
  if (!b2cl->empty()) {
    doc["b2cl"] = grouped(*b2cl, "pos", "inv", false, [](const Gstr1Document& d) {
      return json{{"inum", d.fields["no"]}, {"idt", d.fields["dt"]}, {"val", d.fields["val"]}, {"itms", d.fields["itms"]}};
    });
  }
  auto cdnr = gstr1_documents(db, from, to, "return", "o.gstin <> ''", state_code);
  if (!cdnr) return std::unexpected(std::move(cdnr).error());
  if (!cdnr->empty()) {
    doc["cdnr"] = grouped(*cdnr, "ctin", "nt", true, [](const Gstr1Document& d) {
      return json{{"ntty", "C"}, {"nt_num", d.fields["no"]}, {"nt_dt", d.fields["dt"]}, {"val", d.fields["val"]},
                  {"pos", d.pos}, {"rchrg", "N"},            {"inv_typ", "R"},        {"itms", d.fields["itms"]}};
    });
  }

  auto b2cs = query_cells(db, b2cs_query(), {std::string(from), std::string(to), std::string(state_code)});
  if (!b2cs) return std::unexpected(std::move(b2cs).error());
  if (!b2cs->empty()) {
    json& entries = doc["b2cs"] = json::array();
    for (const ReportRow& row : *b2cs) {
      entries.push_back(json{{"sply_ty", cell_text(row[0]) == "inter" ? "INTER" : "INTRA"},
                             {"pos", cell_text(row[1])},
                             {"typ", "OE"},
                             {"rt", rate_percent(cell_int(row[2]))},
                             {"txval", rupee_amount(cell_int(row[3]))},
                             {"iamt", rupee_amount(cell_int(row[4]))},
                             {"camt", rupee_amount(cell_int(row[5]))},
                             {"samt", rupee_amount(cell_int(row[6]))},
                             {"csamt", 0}});
    }
  }

  auto hsn = query_cells(db,
                         outward_query("SELECT o.gstin <> '', o.hsn, min(o.name), o.gst_bp, sum(o.sg * o.units),\n"
                                       "  sum(o.sg * o.taxable), sum(o.sg * o.igst), sum(o.sg * o.cgst),\n"
                                       "  sum(o.sg * o.sgst)\n"
                                       "FROM o WHERE o.supply <> 'no_tax'\n"
                                       "GROUP BY 1, o.hsn, o.gst_bp ORDER BY o.hsn, o.gst_bp"),
                         {std::string(from), std::string(to)});
  if (!hsn) return std::unexpected(std::move(hsn).error());
  if (!hsn->empty()) {
    json b2b_rows = json::array(), b2c_rows = json::array();
    for (const ReportRow& row : *hsn) {
      json& list = cell_int(row[0]) == 1 ? b2b_rows : b2c_rows;
      list.push_back(json{{"num", list.size() + 1},
                          {"hsn_sc", cell_text(row[1])},
                          {"desc", cell_text(row[2])},
                          {"uqc", "NOS"},
                          {"qty", cell_int(row[4])},
                          {"rt", rate_percent(cell_int(row[3]))},
                          {"txval", rupee_amount(cell_int(row[5]))},
                          {"iamt", rupee_amount(cell_int(row[6]))},
                          {"camt", rupee_amount(cell_int(row[7]))},
                          {"samt", rupee_amount(cell_int(row[8]))},
                          {"csamt", 0}});
    }
    doc["hsn"] = json{{"hsn_b2b", std::move(b2b_rows)}, {"hsn_b2c", std::move(b2c_rows)}};
  }

  auto nil = query_cells(db,
                         outward_query("SELECT CASE WHEN o.supply = 'inter' THEN 'INTR' ELSE 'INTRA' END ||\n"
                                       "  CASE WHEN o.gstin <> '' THEN 'B2B' ELSE 'B2C' END, sum(o.sg * o.taxable)\n"
                                       "FROM o WHERE o.gst_bp = 0 OR o.supply = 'no_tax' GROUP BY 1 ORDER BY 1"),
                         {std::string(from), std::string(to)});
  if (!nil) return std::unexpected(std::move(nil).error());
  if (!nil->empty()) {
    json entries = json::array();
    for (const ReportRow& row : *nil) {
      entries.push_back(json{{"sply_ty", cell_text(row[0])},
                             {"nil_amt", rupee_amount(cell_int(row[1]))},
                             {"expt_amt", 0},
                             {"ngsup_amt", 0}});
    }
    doc["nil"] = json{{"inv", std::move(entries)}};
  }

  json doc_det = json::array();
  const struct {
    int num;
    const char* type;
    const char* sql;
  } issued[] = {
      {1, "Invoices for outward supply",
       "SELECT min(bill_no), max(bill_no), count(*), sum(status = 'cancelled') FROM sales\n"
       "WHERE bill_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY fy HAVING count(*) > 0"},
      {5, "Credit Note",
       "SELECT min(return_no), max(return_no), count(*), 0 FROM sale_returns\n"
       "WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY fy HAVING count(*) > 0"},
  };
  for (const auto& kind : issued) {
    auto rows = query_cells(db, kind.sql, {std::string(from), std::string(to)});
    if (!rows) return std::unexpected(std::move(rows).error());
    if (rows->empty()) continue;
    json docs = json::array();
    for (const ReportRow& row : *rows) {
      docs.push_back(json{{"num", docs.size() + 1},
                          {"from", cell_text(row[0])},
                          {"to", cell_text(row[1])},
                          {"totnum", cell_int(row[2])},
                          {"cancel", cell_int(row[3])},
                          {"net_issue", cell_int(row[2]) - cell_int(row[3])}});
    }
    doc_det.push_back(json{{"doc_num", kind.num}, {"doc_typ", kind.type}, {"docs", std::move(docs)}});
  }
  if (!doc_det.empty()) doc["doc_issue"] = json{{"doc_det", std::move(doc_det)}};
  return doc;
}

AppResult<json> build_gstr3b_json(storage::Db& db, std::string_view from, std::string_view to, std::string_view gstin,
                                  std::string_view period) {
  auto sums = gst_sums(db, from, to);
  if (!sums) return std::unexpected(std::move(sums).error());
  const json zero{{"iamt", 0}, {"camt", 0}, {"samt", 0}, {"csamt", 0}};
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
  const std::int64_t months = (static_cast<std::int64_t>(to->year) * 12 + to->month) -
                              (static_cast<std::int64_t>(from->year) * 12 + from->month);
  if (*to < *from || from->day != 1 || months > 2) {
    return std::unexpected(validation_error("Choose one return period: a month (or a quarter), from its first day"));
  }
  const std::string period = fmt::format("{:02}{:04}", to->month, to->year);

  auto db = read_db(app);
  if (!db) return std::unexpected(std::move(db).error());
  auto doc = args.form == GstReturnKind::Gstr1
                 ? build_gstr1_json(**db, args.from, args.to, settings->gstin, settings->state_code, period)
                 : build_gstr3b_json(**db, args.from, args.to, settings->gstin, period);
  end_read(std::move(*db));
  if (!doc) return std::unexpected(std::move(doc).error());

  std::string text;
  try {
    text = doc->dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(validation_error(e.what()));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (auto saved = save_file_atomically(app, args.path, {bytes, text.size()}); !saved) return saved;

  auto again = lock_db(app);
  if (!again) return std::unexpected(std::move(again).error());
  auto audited = audit_file_export(**again, actor, "reports.gst_json",
                                   {{"at", domain::now_ms()},
                                    {"form", args.form == GstReturnKind::Gstr1 ? "GSTR-1" : "GSTR-3B"},
                                    {"period", period}});
  unlock_db(std::move(*again));
  if (!audited) return std::unexpected(map_storage_error(audited.error()));
  return {};
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<GstReturnArgs>& WireRecord<GstReturnArgs>::layout() {
  using G = GstReturnArgs;
  static const RecordSpec<G> s{"GstReturnArgs",
                               {field<Enum<GstReturnKind>>("form", Presence::Required, &G::form),
                                field<Text>("from", Presence::Required, &G::from),
                                field<Text>("to", Presence::Required, &G::to),
                                field<Text>("path", Presence::Required, &G::path)}};
  return s;
}

}  // namespace rv::app::wire
