#pragma once
// What every GST report and return file is drawn from: the outward documents of a period (the
// lines of posted bills and of sale returns, returns signed -1) grouped as each table needs
// them, the documents issued, and the sums of a period. A returned line takes the rate and HSN
// of its bill's line of the same batch (0 and '' when there is none). Each only reads; the
// caller holds a read connection.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

struct TaxSums {
  std::int64_t taxable = 0;
  std::int64_t igst = 0;
  std::int64_t cgst = 0;
  std::int64_t sgst = 0;
};

// Bills to GST-registered buyers; inter-state bills over ₹1,00,000.00 to others; returns
// from GST-registered buyers.
enum class GstDocumentSet : std::uint8_t { RegisteredBills, LargeB2cBills, RegisteredNotes };

// One rate of one taxable document, unsigned.
struct GstDocumentRate {
  std::string doc_id;
  std::string gstin;
  std::string party;
  std::string number;
  std::string date;
  std::int64_t doc_total = 0;
  std::string state;  // the buyer's state code, '' when not known
  std::int64_t gst_bp = 0;
  TaxSums sums;
};

// B2C small: the net sums of every unregistered taxable line but those of large-B2C bills.
struct B2csRow {
  std::string supply;  // "inter" or "intra"
  std::string state;   // the buyer's state code, else the shop's
  std::int64_t gst_bp = 0;
  TaxSums sums;
};

struct HsnRow {
  bool registered = false;  // to a buyer with a GSTIN
  std::string hsn;
  std::string name;  // the first name under the code
  std::int64_t gst_bp = 0;
  std::int64_t units = 0;
  std::int64_t total = 0;
  TaxSums sums;
};

// Supplies at 0 % or without GST, net.
struct NilRatedRow {
  bool inter_state = false;
  bool registered = false;
  std::int64_t taxable = 0;
};

// The numbers of one financial year's documents in the period.
struct IssuedRange {
  std::string first_no;
  std::string last_no;
  std::int64_t total = 0;
  std::int64_t cancelled = 0;
};

struct GstPeriodSums {
  TaxSums outward;            // taxable supplies net of returns
  std::int64_t nil_rated = 0;  // taxable value at 0 % or without GST, net of returns
  TaxSums bought;             // posted purchases with GST
  TaxSums sent_back;          // debit notes with GST
};

struct CompositionSums {
  std::int64_t turnover = 0;  // bills less returns, before rounding
  std::int64_t bought_taxable = 0;  // from registered suppliers
  std::int64_t bought_gst = 0;
};

// By date, number and rate.
StorageResult<std::vector<GstDocumentRate>> load_gst_document_rates(Db& db, std::string_view from,
                                                                    std::string_view to, GstDocumentSet set);
// By state and rate; `shop_state` stands for an unknown buyer state.
StorageResult<std::vector<B2csRow>> load_b2cs_rows(Db& db, std::string_view from, std::string_view to,
                                                   std::string_view shop_state);
// Registered first, then by HSN and rate.
StorageResult<std::vector<HsnRow>> load_hsn_rows(Db& db, std::string_view from, std::string_view to);
// Inter-state first, registered first.
StorageResult<std::vector<NilRatedRow>> load_nil_rated_rows(Db& db, std::string_view from, std::string_view to);
// Per financial year with documents in the period.
StorageResult<std::vector<IssuedRange>> load_issued_invoices(Db& db, std::string_view from, std::string_view to);
StorageResult<std::vector<IssuedRange>> load_issued_credit_notes(Db& db, std::string_view from, std::string_view to);
StorageResult<GstPeriodSums> load_gst_period_sums(Db& db, std::string_view from, std::string_view to);
StorageResult<CompositionSums> load_composition_sums(Db& db, std::string_view from, std::string_view to);

}  // namespace rv::storage
