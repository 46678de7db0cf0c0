// The business rules the schema itself enforces: CHECK constraints, partial unique indexes,
// append-only triggers, STRICT types and foreign keys. Each case names a write that must be
// refused and a neighbouring one that must pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/core.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

// An insert with the scale-ready columns filled in.
std::string row(std::string_view table, std::string_view id, std::string_view columns,
                std::string_view values) {
  // Only the id is quoted here; columns and values are spliced in as raw SQL, so callers quote
  // their own text. created_by, version and deleted_at are left out, which leaves a new row live
  // and lets the column defaults apply. The closing semicolon lets callers join several inserts
  // with + and run them as one script.
  return fmt::format(
      "INSERT INTO {} (id, org_id, branch_id, device_id, created_at, updated_at, {}) "
      "VALUES ('{}', 'o', 'b', 'd', 1, 1, {});",
      table, columns, id, values);
}

// Role and is_owner are set separately, so a case can add a second admin with is_owner 0 and show
// that the limit is on live owners and not on admins.
std::string user(std::string_view id, std::string_view username, std::string_view role,
                 int is_owner) {
  return row("users", id, "username, display_name, role, password_hash, is_owner",
             fmt::format("'{}', 'Name', '{}', 'h', {}", username, role, is_owner));
}

// The extra arguments are appended directly to the two lists, so each must bring its own leading
// comma: ", schedule" goes with ", 'H1'". The displayed name is 'Medicine' and the maker key is
// 'micro' in each row made here, so two such products collide through name_key or barcode and not
// through anything else the caller sees.
std::string medicine(std::string_view id, std::string_view name_key, std::string_view barcode,
                     std::string_view extra_columns = "", std::string_view extra_values = "") {
  return row("medicines", id,
             fmt::format("name, name_key, manufacturer_key, gst_rate_bp, barcode{}", extra_columns),
             fmt::format("'Medicine', '{}', 'micro', 1200, '{}'{}", name_key, barcode,
                         extra_values));
}

// The batch belongs to medicine m1, so that row must exist first. Expiry and quantity are fixed,
// which leaves the batch number and the two prices as the only things a case can get wrong.
std::string batch(std::string_view id, std::string_view batch_no, int mrp, int sale) {
  return row("batches", id, "medicine_id, batch_no, expiry, mrp_paise, sale_paise, qty_units",
             fmt::format("'m1', '{}', '2027-01-31', {}, {}, 10", batch_no, mrp, sale));
}

// The balance is given by the caller and not worked out from the quantity. SetUp leaves b1 with a
// balance of 10, so the cases pair -11 with -1 and -10 with 0 to stay consistent with it.
std::string stock_move(std::string_view id, int qty, int balance) {
  return row("stock_moves", id, "batch_id, medicine_id, kind, qty_units, balance_after",
             fmt::format("'b1', 'm1', 'adjust', {}, {}", qty, balance));
}

// Seven columns spliced into several inserts. Each insert using it must supply seven values at the
// same place in its list; adding a column here means adding a value in sale, sale_return, purchase
// and the debit note row in SetUp.
constexpr std::string_view kTotals = "gross, discount, taxable, cgst, sgst, igst, round_off";

// The seven kTotals figures stay zero even when grand_total is 100, so accepted bills rely on the
// schema not tying them to the grand total. What a case varies is whether paid plus credit makes
// up the total: 60 + 30 misses 100, while 60 + 40 meets it.
std::string sale(std::string_view id, std::string_view request_id, std::string_view bill_no,
                 int grand_total, int paid, int credit) {
  return row("sales", id,
             fmt::format("request_id, bill_no, fy, bill_date, supply, {}, grand_total, paid, "
                         "credit",
                         kTotals),
             fmt::format("'{}', '{}', '25-26', '2025-06-01', 'intra', 0, 0, 0, 0, 0, 0, 0, {}, "
                         "{}, {}",
                         request_id, bill_no, grand_total, paid, credit));
}

// Hangs the line on bill s1, medicine m1 and batch b1, all written by SetUp, so the foreign keys
// hold and a refusal comes from the units, prices or returned count under test.
std::string sale_line(std::string_view id, int units, int mrp, int rate, int returned) {
  return row("sale_lines", id,
             "sale_id, position, medicine_id, batch_id, name, pack_size, batch_no, expiry, units, "
             "mrp, rate, gst_bp, gross, discount, taxable, cgst, sgst, igst, total, returned_units",
             fmt::format("'s1', 1, 'm1', 'b1', 'Medicine', 10, 'B12', '2027-01-31', {}, {}, {}, "
                         "1200, 0, 0, 0, 0, 0, 0, 0, {}",
                         units, mrp, rate, returned));
}

// Attached to bill s1. The amount need not match that bill's paid figure of 100 for the insert
// itself to be formed, so a case can vary mode and amount freely.
std::string payment(std::string_view id, std::string_view mode, int amount) {
  return row("sale_payments", id, "sale_id, mode, amount",
             fmt::format("'s1', '{}', {}", mode, amount));
}

// Mode is quoted here but request_id is not, so the default becomes a real SQL NULL and a caller
// with an id must pass its quotes too, as in "'q1'". That matters for the uniqueness case: two
// NULL ids may stand side by side, because a SQLite unique index treats NULLs as distinct, while
// two 'q1' rows collide.
std::string khata(std::string_view id, int amount, std::string_view mode,
                  std::string_view request_id = "NULL") {
  return row("khata", id, "customer_id, entry_date, kind, amount, mode, request_id",
             fmt::format("'c1', '2025-06-01', 'payment', {}, '{}', {}", amount, mode, request_id));
}

std::string prescriber(std::string_view id, std::string_view name) {
  return row("prescribers", id, "name", fmt::format("'{}'", name));
}

// The return number is built from the row id, so sr2 becomes R-sr2. A case that reuses request id
// sq1 under a new row id can therefore collide only on the request id, not on the number as well.
std::string sale_return(std::string_view id, std::string_view request_id, int total, int to_khata,
                        int refunded, std::string_view mode) {
  return row("sale_returns", id,
             fmt::format("request_id, return_no, fy, return_date, sale_id, reason, {}, total, "
                         "to_khata, refunded, refund_mode",
                         kTotals),
             fmt::format("'{}', 'R-{}', '25-26', '2025-06-02', 's1', 'wrong item', 0, 0, 0, 0, 0, "
                         "0, 0, {}, {}, {}, '{}'",
                         request_id, id, total, to_khata, refunded, mode));
}

// Belongs to return sr1 from SetUp. Restock is an int and not a bool so that a case can send 2, a
// value outside the flag's range.
std::string sale_return_line(std::string_view id, int units, int restock) {
  return row("sale_return_lines", id,
             "return_id, line_position, medicine_id, batch_id, name, batch_no, units, restock, "
             "gross, discount, taxable, cgst, sgst, igst, total",
             fmt::format("'sr1', 1, 'm1', 'b1', 'Medicine', 'B12', {}, {}, 0, 0, 0, 0, 0, 0, 0",
                         units, restock));
}

std::string rx_image(std::string_view id, std::string_view mime) {
  return row("rx_images", id, "request_id, mime, bytes", fmt::format("'r1', '{}', x'00'", mime));
}

std::string supplier(std::string_view id, int credit_days) {
  return row("suppliers", id, "name, credit_days", fmt::format("'Medline', {}", credit_days));
}

// Request id, goods receipt number and invoice number are separate arguments, so a case can repeat
// the invoice number alone. Status is open too, because cancelling the earlier purchase is what
// frees its invoice number.
std::string purchase(std::string_view id, std::string_view request_id, std::string_view grn,
                     std::string_view invoice_no, std::string_view status) {
  return row("purchases", id,
             fmt::format("request_id, grn_no, fy, received_date, supplier_id, supplier_name, "
                         "invoice_no, invoice_date, supply, {}, total, status",
                         kTotals),
             fmt::format("'{}', '{}', '25-26', '2025-06-01', 'p1', 'Medline', '{}', "
                         "'2025-05-30', 'intra', 0, 0, 0, 0, 0, 0, 0, 100, '{}'",
                         request_id, grn, invoice_no, status));
}

// Units are fixed at 20 whatever qty and free say, which is what two packs of 10 come to. The
// accepted line with qty 0 and free 2 therefore adds up, and the refused one with 0 and 0 still
// has nonzero units, so it has to fail on the pack quantities.
std::string purchase_line(std::string_view id, int qty, int free) {
  return row("purchase_lines", id,
             "purchase_id, line_position, medicine_id, batch_id, name, pack_size, batch_no, "
             "expiry, mrp, qty, free, units, rate, discount_bp, gst_bp, gross, discount, "
             "taxable, cgst, sgst, igst, total, cost",
             fmt::format("'pu1', 1, 'm1', 'b1', 'Medicine', 10, 'B12', '2027-01-31', 3000, {}, "
                         "{}, 20, 2000, 0, 1200, 0, 0, 0, 0, 0, 0, 0, 2000",
                         qty, free));
}

// The amount carries its sign from the caller. The cases use +100 for a purchase and -100 for a
// payment, so a payment lowers what is owed to the supplier.
std::string supplier_entry(std::string_view id, std::string_view kind, int amount,
                           std::string_view mode) {
  return row("supplier_ledger", id, "supplier_id, entry_date, kind, amount, mode",
             fmt::format("'p1', '2025-06-01', '{}', {}, '{}'", kind, amount, mode));
}

// purchase_line_id is spliced in unquoted, so "NULL" gives a debit note line with no purchase line
// behind it; a real id would need its own quotes.
std::string debit_note_line(std::string_view id, std::string_view purchase_line_id, int units) {
  return row("purchase_return_lines", id,
             "return_id, line_position, purchase_line_id, medicine_id, batch_id, name, batch_no, "
             "expiry, pack_size, units, rate, gst_bp, gross, discount, taxable, cgst, sgst, "
             "igst, total",
             fmt::format("'dn1', 1, {}, 'm1', 'b1', 'Medicine', 'B12', '2027-01-31', 10, {}, "
                         "2000, 1200, 0, 0, 0, 0, 0, 0, 0",
                         purchase_line_id, units));
}

// The request id and order number both come from the row id (po1 gives q-po1 and PO-po1), so
// orders with different ids cannot clash on either and the status is what gets tested.
std::string purchase_order(std::string_view id, std::string_view status) {
  return row("purchase_orders", id,
             "request_id, po_no, fy, order_date, supplier_id, supplier_name, status",
             fmt::format("'q-{}', 'PO-{}', '25-26', '2025-06-01', 'p1', 'Medline', '{}'", id, id,
                         status));
}

std::string stock_count(std::string_view id, std::string_view scope) {
  return row("stock_counts", id, "count_no, fy, title, scope",
             fmt::format("'SC-{}', '25-26', 'Rack A', '{}'", id, scope));
}

// The batch is b1 in each line, so two lines with the same count_id clash, while the same batch
// under another count passes.
std::string count_line(std::string_view id, std::string_view count_id) {
  return row("stock_count_lines", id,
             "count_id, batch_id, medicine_id, expected_units, counted_units, counted_at",
             fmt::format("'{}', 'b1', 'm1', 10, 9, 1", count_id));
}

// Request id and order number follow the row id, leaving bill_request_id as the one value a case
// can repeat: ro2 with br1 collides with ro1 from SetUp, ro2 with br2 does not.
std::string rx_order(std::string_view id, std::string_view bill_request_id) {
  return row("rx_orders", id, "request_id, order_no, fy, bill_request_id, source, status_at",
             fmt::format("'q-{}', 'RX-{}', '25-26', '{}', 'phone', 1", id, id, bill_request_id));
}

std::string rx_line(std::string_view id, int packed) {
  return row("rx_order_lines", id, "order_id, line_position, medicine_id, name, units, packed",
             fmt::format("'ro1', 1, 'm1', 'Medicine', 10, {}", packed));
}

// The parameter order is counted, kept, variance, but the columns run counted_cash, variance,
// kept_cash, so the format call swaps the last two. A call ending in 500, 500, -20 stores counted
// 500, variance -20 and kept 500. Keep both orders in mind when adding an argument.
std::string day_close(std::string_view id, std::string_view date, int counted, int kept,
                      int variance) {
  return row("day_closes", id,
             "close_date, opening_cash, bills, sales_total, cash, upi, card, credit_given, "
             "collected, collected_cash, refunded, refunded_cash, paid_out_cash, expected_cash, "
             "counted_cash, variance, kept_cash, closed_by, closed_at",
             fmt::format("'{}', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, 'u1', 1", date,
                         counted, variance, kept));
}

// Written without row() because audit_log lacks the shared columns. The detail column is left out
// on purpose of the defaults test, which reads it back, and both hash values are the same in each
// row, so the cases need the schema to accept repeats.
std::string audit(std::string_view id) {
  return fmt::format(
      "INSERT INTO audit_log (id, at, action, prev_hash, hash) VALUES ('{}', 1, 'test.write', "
      "'0', '1');",
      id);
}

// Seeds one row of most kinds before each test, so that a case can write a single child row or
// clash with a known value. Changing a seeded id, name or number can turn a refusal below into an
// acceptance, or the other way round.
class SchemaTest : public testing::MigratedDbTest {
 protected:
  void SetUp() override {
    // A fatal assertion in the base SetUp returns only from that function. The wrapper stops this
    // one as well, so the seeding never runs on a database that failed to open or migrate.
    ASSERT_NO_FATAL_FAILURE(MigratedDbTest::SetUp());
    // Parents come before the rows that refer to them, as with m1 before b1 and s1 before sr1, so
    // that each foreign key finds its target when the insert runs. The COMMIT ends the
    // transaction, so the savepoints opened by the tests start from a settled state.
    const std::string base =
        "BEGIN;" + user("u1", "asha", "admin", 1) + medicine("m1", "dolo650", "8901") +
        batch("b1", "B12", 3000, 3000) + row("customers", "c1", "name", "'Ravi'") +
        sale("s1", "r1", "A/25-26/000001", 100, 100, 0) + supplier("p1", 30) +
        purchase("pu1", "pr1", "G1", "INV-7", "posted") +
        row("purchase_returns", "dn1",
            fmt::format("request_id, dn_no, fy, return_date, supplier_id, supplier_name, supply, "
                        "reason, {}, total",
                        kTotals),
            "'d1', 'DN1', '25-26', '2025-06-02', 'p1', 'Medline', 'intra', 'expired', 0, 0, 0, "
            "0, 0, 0, 0, 0") +
        sale_return("sr1", "sq1", 0, 0, 0, "") + rx_order("ro1", "br1") +
        stock_count("sc1", "all") + stock_count("sc2", "rack") + stock_move("sm1", 10, 10) +
        khata("k1", -500, "cash") + supplier_entry("sl1", "purchase", 100, "") + audit("a1") +
        "COMMIT;";
    ASSERT_TRUE(db_.exec(base)) << describe_storage_error(db_.exec(base).error());
  }
};

// One rule with its evidence. The three scripts run in the order setup, refused, accepted on the
// same data, so the accepted script may build on setup, for instance by soft-deleting the row it
// added before using its name again.
struct RuleCase {
  const char* name;
  std::string setup;     // runs first and must pass
  std::string refused;   // must fail
  const char* message;   // part of the refusal's text
  std::string accepted;  // must pass after the refusal
};

// Runs each table entry in its own savepoint. In the user name case, setup adds u2 as ravi, a
// second ravi is refused, and then u2 is marked deleted and the same insert passes, which shows
// that the unique index covers live rows only.
TEST_F(SchemaTest, BusinessRulesRefuseAndAccept) {
  // Where a rule is a limit, the two writes sit on either side of it: with an MRP of 3000 a sale
  // price of 3001 is refused and 3000 passes, and 366 credit days fail where 365 pass. Each
  // refused entry is a single statement, so its failure undoes nothing that setup wrote. New
  // entries should differ from their neighbour in as little as possible, or the pair stops
  // pointing at one rule.
  const std::vector<RuleCase> cases = {
      // Core tables.
      {"change_log op", "",
       "INSERT INTO change_log (at, device_id, entity, entity_id, op, payload) "
       "VALUES (1, 'd', 'users', 'u1', 'upsert', '{}');",
       "CHECK",
       "INSERT INTO change_log (at, device_id, entity, entity_id, op, payload) "
       "VALUES (1, 'd', 'users', 'u1', 'delete', '{}');"},
      {"audit log update", "", "UPDATE audit_log SET action = 'x' WHERE id = 'a1';",
       "audit log is append-only", audit("a2")},
      {"audit log delete inside a transaction that wrote", audit("a2"),
       "DELETE FROM audit_log WHERE id = 'a1';", "audit log is append-only", audit("a3")},
      {"live user name is unique", user("u2", "ravi", "cashier", 0),
       user("u3", "ravi", "store", 0), "UNIQUE",
       "UPDATE users SET deleted_at = 2 WHERE id = 'u2';" + user("u3", "ravi", "store", 0)},
      {"one live owner", "", user("u2", "neha", "admin", 1), "UNIQUE",
       user("u2", "neha", "admin", 0) + user("u3", "omar", "admin", 0)},
      {"user role", "", user("u2", "neha", "manager", 0), "CHECK",
       user("u2", "neha", "pharmacist", 0)},
      {"STRICT integer column", "", medicine("m2", "crocin", "", ", reorder_units", ", 'ten'"),
       "cannot store TEXT value in INTEGER column",
       medicine("m2", "crocin", "", ", reorder_units", ", 10")},
      {"foreign key", "", "UPDATE batches SET medicine_id = 'nope' WHERE id = 'b1';",
       "FOREIGN KEY", "UPDATE batches SET qty_units = 9 WHERE id = 'b1';"},
      // Medicines, batches, stock moves.
      {"one active product per name and maker", "", medicine("m2", "dolo650", ""), "UNIQUE",
       "UPDATE medicines SET active = 0 WHERE id = 'm1';" + medicine("m2", "dolo650", "")},
      {"empty name keys never collide", medicine("m2", "", ""), medicine("m3", "", "8901"),
       "UNIQUE", medicine("m3", "", "")},
      {"barcode is unique among live rows", "", medicine("m2", "crocin", "8901"), "UNIQUE",
       "UPDATE medicines SET deleted_at = 2 WHERE id = 'm1';" + medicine("m2", "crocin", "8901")},
      {"schedule", "", medicine("m2", "crocin", "", ", schedule", ", 'G'"), "CHECK",
       medicine("m2", "crocin", "", ", schedule", ", 'H1'")},
      {"gst rate", "",
       row("medicines", "m2", "name, name_key, gst_rate_bp", "'Crocin', 'crocin', 1000"),
       "CHECK", row("medicines", "m2", "name, name_key, gst_rate_bp", "'Crocin', 'crocin', 4000")},
      {"blank medicine name", "",
       row("medicines", "m2", "name, name_key, gst_rate_bp", "'   ', 'x', 500"), "CHECK",
       row("medicines", "m2", "name, name_key, gst_rate_bp", "'X', 'x', 500")},
      {"batch number ignores letter case", "", batch("b2", "b12", 3000, 3000),
       "batches_identity", batch("b2", "b12", 3200, 3000)},
      {"sale price above MRP", "", batch("b2", "C1", 3000, 3001), "CHECK",
       batch("b2", "C1", 3000, 3000)},
      {"MRP of zero", "", batch("b2", "C1", 0, 0), "CHECK", batch("b2", "C1", 1, 1)},
      {"stock below zero", "", stock_move("sm2", -11, -1), "CHECK", stock_move("sm2", -10, 0)},
      {"stock move of nothing", "", stock_move("sm2", 0, 10), "CHECK", stock_move("sm2", 1, 11)},
      {"stock ledger update", "", "UPDATE stock_moves SET reason = 'x' WHERE id = 'sm1';",
       "stock ledger is append-only", stock_move("sm2", -1, 9)},
      {"stock ledger delete", "", "DELETE FROM stock_moves WHERE id = 'sm1';",
       "stock ledger is append-only", stock_move("sm2", -1, 9)},
      // Customers, bills, khata.
      {"bill paid plus credit is the total", "", sale("s2", "r2", "B2", 100, 60, 30), "CHECK",
       sale("s2", "r2", "B2", 100, 60, 40)},
      {"request id once, even cancelled and removed",
       "UPDATE sales SET status = 'cancelled', deleted_at = 2 WHERE id = 's1';",
       sale("s2", "r1", "B2", 0, 0, 0), "UNIQUE", sale("s2", "r2", "B2", 0, 0, 0)},
      {"live bill number is unique", "", sale("s2", "r2", "A/25-26/000001", 0, 0, 0), "UNIQUE",
       "UPDATE sales SET deleted_at = 2 WHERE id = 's1';" +
           sale("s2", "r2", "A/25-26/000001", 0, 0, 0)},
      {"line rate above MRP", "", sale_line("l1", 10, 3000, 3001, 0), "CHECK",
       sale_line("l1", 10, 3000, 3000, 0)},
      {"line of no units", "", sale_line("l1", 0, 3000, 3000, 0), "CHECK",
       sale_line("l1", 1, 3000, 3000, 0)},
      {"more returned than sold", "", sale_line("l1", 10, 3000, 3000, 11), "CHECK",
       sale_line("l1", 10, 3000, 3000, 10)},
      {"payment of zero", "", payment("sp1", "cash", 0), "CHECK", payment("sp1", "credit", 100)},
      {"khata mode credit", "", khata("k2", -100, "credit"), "CHECK", khata("k2", -100, "upi")},
      {"khata amount zero", "", khata("k2", 0, "cash"), "CHECK", khata("k2", 100, "")},
      {"khata update", "", "UPDATE khata SET note = 'x' WHERE id = 'k1';",
       "khata is append-only", khata("k2", 100, "")},
      {"khata delete", "", "DELETE FROM khata WHERE id = 'k1';", "khata is append-only",
       khata("k2", 100, "")},
      {"khata request id once", khata("k2", -100, "cash", "'q1'"),
       khata("k3", -100, "cash", "'q1'"), "UNIQUE",
       khata("k3", -100, "cash") + khata("k4", -100, "cash")},
      {"prescriber names ignore letter case", prescriber("d1", "Dr Mehta"),
       prescriber("d2", "dr mehta"), "UNIQUE", prescriber("d2", "Dr Mehra")},
      {"customers may share a phone",
       row("customers", "c2", "name, phone", "'Asha', '9800000000'"),
       row("customers", "c3", "name", "''"), "CHECK",
       row("customers", "c3", "name, phone", "'Ravi', '9800000000'")},
      // Returns, reminders, photos.
      {"return split must add up", "", sale_return("sr2", "sq2", 100, 50, 40, "cash"), "CHECK",
       sale_return("sr2", "sq2", 100, 60, 40, "cash")},
      {"refund names its mode", "", sale_return("sr2", "sq2", 100, 0, 100, ""), "CHECK",
       sale_return("sr2", "sq2", 100, 100, 0, "")},
      {"return request id once", "", sale_return("sr2", "sq1", 0, 0, 0, ""), "UNIQUE",
       sale_return("sr2", "sq2", 0, 0, 0, "")},
      {"return line restock flag", "", sale_return_line("rl1", 1, 2), "CHECK",
       sale_return_line("rl1", 1, 0)},
      {"return line of no units", "", sale_return_line("rl1", 0, 1), "CHECK",
       sale_return_line("rl1", 1, 1)},
      {"photo type", "", rx_image("i1", "image/gif"), "CHECK", rx_image("i1", "image/png")},
      // Suppliers and purchasing.
      {"supplier credit days", "", supplier("p2", 366), "CHECK", supplier("p2", 365)},
      {"invoice number once per supplier, ignoring case", "",
       purchase("pu2", "pr2", "G2", "inv-7", "posted"), "UNIQUE",
       "UPDATE purchases SET status = 'cancelled' WHERE id = 'pu1';" +
           purchase("pu2", "pr2", "G2", "inv-7", "posted")},
      {"purchase line of nothing", "", purchase_line("pl1", 0, 0), "CHECK",
       purchase_line("pl1", 0, 2)},
      {"supplier payment raising the balance", "", supplier_entry("sl2", "payment", 100, "cash"),
       "CHECK", supplier_entry("sl2", "payment", -100, "cheque")},
      {"supplier payment without mode", "", supplier_entry("sl2", "payment", -100, ""), "CHECK",
       supplier_entry("sl2", "adjust", -100, "")},
      {"supplier ledger update", "", "UPDATE supplier_ledger SET note = 'x' WHERE id = 'sl1';",
       "supplier ledger is append-only", supplier_entry("sl2", "adjust", 5, "")},
      {"supplier ledger delete", "", "DELETE FROM supplier_ledger WHERE id = 'sl1';",
       "supplier ledger is append-only", supplier_entry("sl2", "adjust", 5, "")},
      {"debit note line", "", debit_note_line("dl1", "NULL", 0), "CHECK",
       debit_note_line("dl1", "NULL", 5)},
      {"purchase order state", "", purchase_order("po1", "sent"), "CHECK",
       purchase_order("po1", "partial")},
      // Counts, orders, promises, day closes.
      {"batch once per live count", count_line("cl1", "sc1"), count_line("cl2", "sc1"), "UNIQUE",
       count_line("cl2", "sc2")},
      {"count scope", "", stock_count("sc3", "shelf"), "CHECK", stock_count("sc3", "manual")},
      {"one order per bill request", "", rx_order("ro2", "br1"), "UNIQUE",
       rx_order("ro2", "br2")},
      {"order line packed flag", "", rx_line("ol1", 2), "CHECK", rx_line("ol1", 1)},
      {"kept above counted", "", day_close("dc1", "2025-06-01", 500, 501, 0), "CHECK",
       day_close("dc1", "2025-06-01", 500, 500, -20)},
      {"negative counted cash", "", day_close("dc1", "2025-06-01", -1, 0, 0), "CHECK",
       day_close("dc1", "2025-06-01", 0, 0, 0)},
      {"one live close per day", day_close("dc1", "2025-06-01", 0, 0, 0),
       day_close("dc2", "2025-06-01", 0, 0, 0), "UNIQUE",
       "UPDATE day_closes SET deleted_at = 2 WHERE id = 'dc1';" +
           day_close("dc2", "2025-06-01", 0, 0, 0)},
  };

  for (const RuleCase& c : cases) {
    // Adds the case name to any failure reported in this pass of the loop; the assertions share
    // the same lines for all cases and could not be told apart without it.
    SCOPED_TRACE(c.name);
    // Outside a transaction SQLite treats a savepoint as the start of one, so everything the case
    // writes, setup included, can be undone together.
    ASSERT_TRUE(db_.exec("SAVEPOINT rule_case"));
    // Most entries have no setup. A failing one is reported without stopping the loop, so the
    // remaining rules are still checked.
    if (!c.setup.empty()) {
      auto setup = db_.exec(c.setup);
      EXPECT_TRUE(setup) << describe_storage_error(setup.error());
    }
    auto refused = db_.exec(c.refused);
    EXPECT_FALSE(refused) << "must be refused: " << c.refused;
    // EXPECT_FALSE does not stop the test, so a write that wrongly succeeded gets here too and has
    // no error to read.
    if (!refused) {
      EXPECT_EQ(refused.error().kind, StorageErrorKind::Sqlite);
      // Only a fragment is compared. "CHECK" fits any failed check, so the accepted neighbour is
      // what narrows down the cause. Trigger cases look for the trigger's own message, and the
      // batch case looks for the index name, which SQLite reports instead of columns when a unique
      // index is built on an expression.
      EXPECT_NE(refused.error().text.find(c.message), std::string::npos)
          << refused.error().text;
    }
    // Runs after the refusal within the same savepoint, which also shows that the refused
    // statement left the connection usable and the data unchanged enough for the valid write.
    auto accepted = db_.exec(c.accepted);
    EXPECT_TRUE(accepted) << c.accepted << "\n"
                          << (accepted ? "" : describe_storage_error(accepted.error()));
    // ROLLBACK TO undoes the writes but keeps the savepoint open; RELEASE then removes it and ends
    // the transaction. Both are needed: many cases reuse ids such as m2 or sm2, and without the
    // release each pass would nest one level deeper. A failure here is fatal because later cases
    // would start from leftover rows.
    ASSERT_TRUE(db_.exec("ROLLBACK TO rule_case; RELEASE rule_case;"));
  }
}

// Reads back rows whose inserts did not name the columns in question, so each value seen can only
// have come from the schema.
TEST_F(SchemaTest, DefaultsFillTheOmittedColumns) {
  ASSERT_TRUE(db_.exec(audit("a2")));
  auto detail = db_.query_row("SELECT detail FROM audit_log WHERE id = 'a2'");
  // There are two things to check before reading: that the query ran, and that it found a row.
  ASSERT_TRUE(detail && *detail);
  EXPECT_EQ((**detail).text(0), "{}");
  // Lets go of the row and its statement before the next query is made.
  detail->reset();

  // SetUp inserted m1 through medicine(), which names none of these columns.
  auto medicine_row = db_.query_row(
      "SELECT version, deleted_at IS NULL, pack_size, pack_unit, product_type, active, schedule "
      "FROM medicines WHERE id = 'm1'");
  ASSERT_TRUE(medicine_row && *medicine_row);
  const Stmt& m = **medicine_row;
  EXPECT_EQ(m.int64(0), 1);
  // SQLite gives 1 for a true IS NULL, so this says that a new row starts out not deleted.
  EXPECT_EQ(m.int64(1), 1);
  EXPECT_EQ(m.int64(2), 1);
  EXPECT_EQ(m.text(3), "strip");
  EXPECT_EQ(m.text(4), "medicine");
  EXPECT_EQ(m.int64(5), 1);
  EXPECT_EQ(m.text(6), "");
}

// Changes only the medicines table and queries only medicines_fts, so each count shows whether the
// index was kept in step with the write. With m1 as the sole medicine, the answers are 1 for found
// and 0 for not found.
TEST_F(SchemaTest, SearchFollowsRenamesAndKeepsRemovedRows) {
  const char* search =
      "SELECT count(*) FROM medicines_fts WHERE medicines_fts MATCH ?1";
  ASSERT_TRUE(db_.exec("UPDATE medicines SET name = 'Dolo 650', salt = 'Paracetamol' "
                       "WHERE id = 'm1'"));
  // A quoted term followed by a star is a prefix query, so "d"* finds Dolo whatever its case.
  EXPECT_EQ(*db_.query_int(search, "\"d\"*"), 1) << "one-character prefix";
  EXPECT_EQ(*db_.query_int(search, "\"par\"*"), 1);
  ASSERT_TRUE(db_.exec("UPDATE medicines SET name = 'Calpol 500' WHERE id = 'm1'"));
  // The old name has to leave the index and not merely be joined by the new one.
  EXPECT_EQ(*db_.query_int(search, "\"dolo\"*"), 0);
  EXPECT_EQ(*db_.query_int(search, "\"calpol\"*"), 1);
  ASSERT_TRUE(db_.exec("UPDATE medicines SET deleted_at = 5, active = 0 WHERE id = 'm1'"));
  // Soft deletion leaves the entry in the index, so code that searches must filter on deleted_at
  // or active itself.
  EXPECT_EQ(*db_.query_int(search, "\"calpol\"*"), 1) << "searches filter removed rows";
}

TEST_F(SchemaTest, EveryTableIsStrict) {
  // Lists the ordinary tables that are not STRICT, leaving out SQLite's own and the full-text
  // ones. Collecting the names instead of counting them lets the failure name a culprit.
  auto stmt = db_.prepare(
      "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
      "AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'medicines_fts%' AND strict = 0");
  ASSERT_TRUE(stmt);
  std::vector<std::string> loose;
  while (*stmt->step()) loose.push_back(stmt->text(0));
  EXPECT_TRUE(loose.empty()) << loose.front();
  // The pattern here has an extra underscore, which LIKE reads as one required character. It drops
  // the search index's helper tables but still counts medicines_fts itself, unlike the query
  // above. A migration that adds a table must raise this number.
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM pragma_table_list WHERE schema = 'main' AND "
                           "name NOT LIKE 'sqlite_%' AND name NOT LIKE 'medicines_fts_%'"),
            40)
      << "39 tables of the migrations and schema_migrations";
}

// Every business table opens with the nine scale-ready columns, in order and with their rules;
// only the key/value, counter, log, draft, kept figure and search tables go without them.
TEST_F(SchemaTest, BusinessTablesBeginWithTheScaleReadyColumns) {
  // Each string is what the query below builds for one column: name, type, then the key, not-null
  // and default parts that apply. Version, for example, reads "version INTEGER not null default
  // 1".
  const std::vector<std::string> expected = {
      "id TEXT pk not null", "org_id TEXT not null", "branch_id TEXT not null",
      "device_id TEXT not null", "created_at INTEGER not null", "created_by TEXT",
      "updated_at INTEGER not null", "version INTEGER not null default 1", "deleted_at INTEGER"};
  // The exclusion list must grow when a migration adds a table without the shared columns. The
  // numbers fit together: 40 tables from the test above, less medicines_fts and the ten names
  // listed here, leaves 29.
  auto tables = db_.prepare(
      "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
      "AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'medicines_fts%' AND name NOT IN "
      "('meta', 'counters', 'change_log', 'audit_log', 'bill_drafts', 'customer_balances', 'sale_days', 'medicine_stock', 'stock_figures', 'schema_migrations') "
      "ORDER BY name");
  ASSERT_TRUE(tables);
  int count = 0;
  while (*tables->step()) {
    const std::string table = tables->text(0);
    ++count;
    // The table name is part of the SQL, so each pass has a different text and the uncached call
    // is used. notnull is quoted because it is also an SQLite operator. Joining text to a NULL
    // default yields NULL, which coalesce turns into an empty string.
    auto columns = db_.prepare_uncached(fmt::format(
        "SELECT name || ' ' || type || iif(pk, ' pk', '') || iif(\"notnull\", ' not null', '') "
        "|| coalesce(' default ' || dflt_value, '') FROM pragma_table_info('{}') ORDER BY cid "
        "LIMIT 9",
        table));
    ASSERT_TRUE(columns) << table;
    std::vector<std::string> found;
    while (*columns->step()) found.push_back(columns->text(0));
    // Comparing whole vectors checks order as well as content, and a table with fewer than nine
    // columns fails too.
    EXPECT_EQ(found, expected) << table;
  }
  // Guards against the loop passing because it saw too few tables, or none.
  EXPECT_EQ(count, 29) << "users and every table of migrations 2 to 10 but the drafts and search";
}

}  // namespace
}  // namespace rv::storage
