/*
 * Tests saving, changing, closing and listing purchase orders by calling the app functions and
 * then looking at the answer, the table rows and the audit entries. PoSaveTest gives each test one
 * supplier and two medicines, and its helpers wrap the calls. States such as a switched-off
 * medicine are set by SQL under the lock. The version carried in a PoDetail matters throughout:
 * passing on an older detail is how the tests provoke a conflict.
 */
#include "app/purchases/po_save.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <fmt/format.h>

#include "app/purchases/po_close.hpp"
#include "app/purchases/po_detail.hpp"
#include "app/purchases/po_receipts.hpp"
#include "app/purchases/po_send.hpp"
#include "app/purchases/purchase_posting.hpp"
#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;
// Leaving the rate out sends none at all, which the save counts as 0.
PoLineInput line(const storage::RowId& medicine_id, std::int64_t qty,
                 std::optional<domain::Paise> rate = std::nullopt) {
  return PoLineInput{medicine_id, qty, rate};
}

class PoSaveTest : public PurchaseTest {
 protected:
  void SetUp() override {
    // Runs first because the supplier and medicines below are made with the base fixture's
    // helpers.
    PurchaseTest::SetUp();
    seller = supplier("Medplus");
    storage::MedicineFields f = fields("Dolo 650");
    // Set so that a test can see the label arrive on the order line.
    f.pack_label = "strip of 15";
    dolo = medicine(f);
    pan = medicine("Pan 40");
  }

  // Hands back the raw result, for tests that expect a refusal; saved is for saves that must
  // succeed.
  AppResult<PoDetail> save(PoInput in, std::optional<PoKey> id = std::nullopt) {
    return save_purchase_order(app(), actor_, SavePoArgs{id, std::move(in)});
  }
  PoDetail saved(PoInput in, std::optional<PoKey> id = std::nullopt) {
    auto d = save(std::move(in), id);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and works only in void
    // functions. After a failure the test goes on with an empty detail.
    EXPECT_TRUE(d.has_value()) << refusal(d);
    return d ? *d : PoDetail{};
  }
  // Each call draws a new request id, so equal lines still make separate orders. A test of a retry
  // has to reuse the same PoInput.
  PoInput order(std::vector<PoLineInput> lines, std::string note = "") const {
    return PoInput{storage::new_row_id(), seller.id, std::move(lines), std::move(note)};
  }
  // Sends the version held in d, so an outdated detail tests the version check, provided the
  // status checks let it through.
  AppResult<PoDetail> close(const PoDetail& d, bool cancel, std::string reason = "Ordered elsewhere") {
    return close_po(app(), actor_, ClosePoArgs{d.po.id, d.po.version, cancel, std::move(reason)});
  }
  PoDetail reload(const storage::RowId& id) {
    auto d = po_detail(app(), actor_, PoIdArgs{id});
    EXPECT_TRUE(d.has_value()) << refusal(d);
    return d ? *d : PoDetail{};
  }
  // n is padded to six digits, so 1 gives 000001.
  std::string po_no(int n) const {
    return fmt::format("PHPO/{}/{:06}", domain::financial_year_label(today_), n);
  }

  storage::Supplier seller;
  storage::RowId dolo, pan;
};

TEST_F(PoSaveTest, ANewOrderIsMadeOnceForItsRequestId) {
  // The note has spaces at both ends and a double space inside, so the cleaning shows in the
  // stored text.
  PoInput in = order({line(dolo, 10, 2250), line(pan, 3, std::nullopt)}, "  deliver  by Saturday ");
  PoDetail d = saved(in);
  EXPECT_EQ(d.po.po_no, po_no(1));
  EXPECT_EQ(d.po.order_date, today_text());
  EXPECT_EQ(d.po.status, PoStatus::Open);
  EXPECT_EQ(d.po.supplier_name, "Medplus");
  // 10 × 2250 for the first line; the second has no rate and adds nothing.
  EXPECT_EQ(d.po.est_total, 22500);
  EXPECT_EQ(d.po.note, "deliver by Saturday");
  EXPECT_EQ(d.po.by_name, "Asha Rao");
  EXPECT_EQ(d.po.items, 2);
  EXPECT_EQ(d.po.sent_at, std::nullopt);
  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[0].position, 1);
  EXPECT_EQ(d.lines[0].name, "Dolo 650");
  EXPECT_EQ(d.lines[0].pack_label, "strip of 15");
  EXPECT_EQ(d.lines[1].rate, 0);  // no rate given
  ASSERT_EQ(d.medicines.size(), 2u);
  EXPECT_EQ(d.medicines[1].id, pan);
  EXPECT_EQ(d.supplier.id, seller.id);
  EXPECT_TRUE(d.editable);
  EXPECT_EQ(last_audit("purchases.po_create"), fmt::format(R"({{"lines":2,"po_no":"{}"}})", po_no(1)));

  // The same request again, even for another supplier with a switched-off medicine, answers it.
  PoInput again = in;
  again.supplier_id = supplier("Other").id;
  // The medicine is unknown, the quantity is 0 and the rate is negative, so each would be refused
  // if the line were checked. The save succeeding shows that the request id is looked up first.
  again.lines = {line(storage::new_row_id(), 0, -5)};
  PoDetail repeat = saved(again);
  EXPECT_EQ(repeat.po.id, d.po.id);
  EXPECT_EQ(repeat.lines.size(), 2u);
  EXPECT_EQ(count("SELECT count(*) FROM purchase_orders"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'purchases.po_create'"), 1);
  // The note is cleaned and checked before the look-up.
  again.note = std::string(301, 'n');
  EXPECT_EQ(refusal(save(again)), "Note is too long (max 300)");

  // Number 2 shows that neither the repeat nor the refused note used up a number.
  EXPECT_EQ(saved(order({line(pan, 1)})).po.po_no, po_no(2));
}

TEST_F(PoSaveTest, RefusesAndWritesNothing) {
  const storage::RowId crocin = medicine("Crocin");
  {
    // The block ends the guard's life before the saves below, which take the lock themselves.
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE medicines SET active = 0 WHERE id = ?1", crocin.text()));
  }
  storage::Supplier idle = supplier("Idle");
  {
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE suppliers SET active = 0 WHERE id = ?1", idle.id.text()));
  }
  // All 301 lines name the same unknown medicine, so a look-up made before the size check would
  // answer "medicine not found" instead.
  const std::vector<PoLineInput> too_many(301, line(storage::new_row_id(), 1));
  struct Case {
    std::string name;
    std::vector<PoLineInput> lines;
    std::optional<storage::RowId> supplier;
    std::string error;
  };
  // A case without a supplier uses seller. The quantities 0 and 100001 lie just outside the range,
  // and the repeated medicine has another line in between and a different rate, so neither can
  // hide it. The supplier cases carry a valid line, leaving the supplier as the only ground for
  // refusal.
  const std::vector<Case> cases{
      {"no lines", {}, {}, "Add at least one item"},
      {"301 lines, before any look-up", too_many, {}, "An order can have at most 300 items"},
      {"unknown medicine", {line(storage::new_row_id(), 1)}, {}, "medicine not found"},
      {"switched-off medicine", {line(crocin, 1)}, {}, "Crocin is switched off"},
      {"no packs", {line(dolo, 0)}, {}, "Dolo 650: enter how many packs"},
      {"too many packs", {line(dolo, 100001)}, {}, "Dolo 650: enter how many packs"},
      {"twice, other rates", {line(dolo, 1, 100), line(pan, 1), line(dolo, 2, 200)}, {}, "Dolo 650 is on the order twice"},
      {"negative rate", {line(dolo, 1, -1)}, {}, "Rate can't be negative"},
      {"unknown supplier", {line(dolo, 1)}, storage::new_row_id(), "supplier not found"},
      {"switched-off supplier", {line(dolo, 1)}, idle.id, "This supplier is switched off — switch them on first"},
  };
  for (const Case& c : cases) {
    PoInput in = order(c.lines);
    if (c.supplier) in.supplier_id = *c.supplier;
    EXPECT_EQ(refusal(save(in)), c.error) << c.name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM purchase_orders"), 0);
  // No counter row exists because the refusals come before create_purchase_order draws a number.
  EXPECT_EQ(count("SELECT count(*) FROM counters"), 0);

  // The largest quantity passes, and an estimate beyond 64 bits stays at the largest value.
  PoDetail big = saved(order({line(dolo, 100000, std::numeric_limits<std::int64_t>::max() / 2), line(pan, 3, 7)}));
  // 100,000 × half the maximum is capped at the first line already; adding 3 × 7 = 21 must then
  // leave it there, not wrap round to a negative number.
  EXPECT_EQ(big.po.est_total, std::numeric_limits<std::int64_t>::max());
}

TEST_F(PoSaveTest, AnOrderChangesOnlyWhileNothingCameIn) {
  PoDetail d = saved(order({line(dolo, 10, 100), line(pan, 5)}));
  const PoKey key{d.po.id, d.po.version};

  // Sending moves the version: the screen needs a fresh load, and may then still change it.
  ASSERT_TRUE(send_purchase_order(app(), actor_, SendPoArgs{d.po.id, false}).has_value());
  // key still holds the version from before the sending. The whole error is compared, its kind as
  // well as its text.
  EXPECT_EQ(save(order({line(pan, 1)}), key).error(), AppError::conflict("record was changed by someone else; reload and try again"));
  PoDetail sent = reload(d.po.id);
  // order draws a new request id here, but a change is found by its PoKey and the request id is
  // not looked up.
  PoInput change = order({line(pan, 2, 300)}, "less");
  PoDetail changed = saved(change, PoKey{d.po.id, sent.po.version});
  EXPECT_EQ(changed.po.po_no, d.po.po_no);
  EXPECT_EQ(changed.po.order_date, d.po.order_date);
  // 2 packs × 300; nothing of the old estimate of 1000 remains.
  EXPECT_EQ(changed.po.est_total, 600);
  EXPECT_EQ(changed.po.note, "less");
  ASSERT_EQ(changed.lines.size(), 1u);
  EXPECT_EQ(changed.lines[0].position, 1);
  EXPECT_EQ(changed.lines[0].medicine_id, pan);
  // Both lines of the first save stay in the table, marked as deleted, beside the one new line.
  EXPECT_EQ(count("SELECT count(*) FROM purchase_order_lines WHERE deleted_at IS NOT NULL"), 2);
  EXPECT_EQ(last_audit("purchases.po_update"), fmt::format(R"({{"lines":1,"po_no":"{}"}})", d.po.po_no));

  PoInput other = change;
  other.supplier_id = supplier("Other").id;
  EXPECT_EQ(refusal(save(other, PoKey{d.po.id, changed.po.version})), "An order's supplier can't be changed");
  // The supplier and the lines are valid, so the save gets as far as loading the order and fails
  // there.
  EXPECT_EQ(refusal(save(change, PoKey{storage::new_row_id(), 1})), "purchase order not found");

  // One pack in, and the order is no longer editable.
  {
    auto db = lock_db(app());
    // The first star unwraps the result and the second the guard. One of the 2 ordered packs comes
    // in, which makes the order partial.
    ASSERT_TRUE(receive_against_po(**db, actor_, d.po.id, {PoReceipt{pan, 1}}).has_value());
  }
  PoDetail partial = reload(d.po.id);
  EXPECT_EQ(partial.po.status, PoStatus::Partial);
  EXPECT_FALSE(partial.editable);
  EXPECT_EQ(refusal(save(change, PoKey{d.po.id, partial.po.version})),
            "Goods already came in on this order, or it is closed — make a new order instead");

  PoDetail closed = saved(order({line(dolo, 1)}));
  ASSERT_TRUE(close(closed, true).has_value());
  // save_purchase_order tests editable before it uses the version, so the refusal comes from the
  // cancelled status.
  EXPECT_EQ(refusal(save(order({line(dolo, 2)}), PoKey{closed.po.id, closed.po.version + 1})),
            "Goods already came in on this order, or it is closed — make a new order instead");
}

TEST_F(PoSaveTest, ClosingAndCancellingNeedAReasonAndAnOpenOrder) {
  PoDetail d = saved(order({line(dolo, 10)}));
  // This refusal and the next come before anything is written, so d's version still holds for the
  // cancel that follows.
  EXPECT_EQ(refusal(close(d, true, "   ")), "Give a reason");
  EXPECT_EQ(refusal(close(d, true, std::string(201, 'r'))), "Reason is too long (max 200)");
  ASSERT_TRUE(close(d, true, "x").has_value());
  // d is outdated by now, yet the answer is about the status, because close_po tests that before
  // the version is compared.
  EXPECT_EQ(refusal(close(d, false)), "This order is no longer open");
  PoDetail gone = reload(d.po.id);
  EXPECT_EQ(gone.po.status, PoStatus::Cancelled);
  EXPECT_EQ(gone.po.closed_reason, "x");
  EXPECT_EQ(last_audit("purchases.po_cancel"), fmt::format(R"({{"po_no":"{}","reason":"x"}})", d.po.po_no));

  // A posted bill against the order: it can be closed, not cancelled; an old version conflicts.
  PoDetail e = saved(order({line(dolo, 10), line(pan, 4)}));
  // The bill has no line for pan, so the order can't become received and may still be closed.
  PurchaseInput bill = bill_input(seller.id, {bill_line(dolo, "B-1", 10)});
  bill.po_id = e.po.id;
  ASSERT_TRUE(post_purchase(app(), actor_, PurchaseArgs{bill}).has_value());
  PoDetail part = reload(e.po.id);
  EXPECT_EQ(part.po.bills, 1);
  EXPECT_EQ(refusal(close(part, true)), "Goods already came in on this order — close it instead");
  // e dates from before the bill, but the order is still open enough to pass the status check, so
  // the version is what stops it.
  EXPECT_EQ(close(e, false).error().kind, ErrorKind::Conflict);
  auto closed = close(part, false, " Rest will come  on a new order ");
  ASSERT_TRUE(closed.has_value()) << refusal(closed);
  EXPECT_EQ(closed->po.status, PoStatus::Closed);
  EXPECT_EQ(closed->po.closed_reason, "Rest will come on a new order");
  EXPECT_EQ(last_audit("purchases.po_close"),
            fmt::format(R"({{"po_no":"{}","reason":"Rest will come on a new order"}})", e.po.po_no));
  // The detail from the close has the new version, so this tests the status and not a conflict.
  EXPECT_EQ(refusal(close(*closed, false)), "This order is no longer open");
}

TEST_F(PoSaveTest, TheListFiltersAndPages) {
  // The name holds a percent sign, a wildcard in SQL LIKE, for the searches below.
  storage::Supplier other = supplier("50% Traders");
  PoDetail first = saved(order({line(dolo, 1)}));
  PoInput theirs = order({line(pan, 1)});
  theirs.supplier_id = other.id;
  PoDetail second = saved(theirs);
  // Cancelled so that live_only has an order to leave out.
  ASSERT_TRUE(close(first, true).has_value());

  auto list = [&](storage::PoQuery q) {
    auto page = list_pos(app(), actor_, ListPosArgs{std::move(q)});
    EXPECT_TRUE(page.has_value()) << refusal(page);
    return page ? *page : storage::PoPage{};
  };
  storage::PoPage one = list({});
  // The total counts the matching orders, not the rows of the page, which has just one.
  EXPECT_EQ(one.total, 2);
  ASSERT_EQ(one.rows.size(), 1u);  // limit 0 counts as 1
  EXPECT_EQ(one.rows[0].id, second.po.id);  // newest first
  // A limit of 1000 and a negative offset are accepted and still bring both orders.
  EXPECT_EQ(list({.limit = 1000, .offset = -4}).rows.size(), 2u);
  EXPECT_EQ(list({.limit = 10, .live_only = true}).total, 1);
  EXPECT_EQ(list({.limit = 10, .supplier_id = seller.id}).rows.at(0).id, first.po.id);
  EXPECT_EQ(list({.q = "50%", .limit = 10}).total, 1);
  // As LIKE wildcards, 5_% would fit "50% Traders"; finding nothing shows that the characters are
  // matched as they stand.
  EXPECT_EQ(list({.q = "5_%", .limit = 10}).total, 0);
  // A search of spaces alone filters nothing out.
  EXPECT_EQ(list({.q = "   ", .limit = 10}).total, 2);
  // Part of an order number is enough to find the order, here the second one made.
  EXPECT_EQ(list({.q = "000002", .limit = 10}).rows.at(0).id, second.po.id);
  // One character over the limit, so list_pos refuses before it reads the database.
  EXPECT_EQ(refusal(list_pos(app(), actor_, ListPosArgs{{.q = std::string(101, 'q')}})), "Search text is too long");
}

}  // namespace
}  // namespace rv::app
