/*
 * Checks the medicine search against a real store: which medicines match, in what order, and how
 * pages and totals behave at their limits. Small hand-made masters fix one rule each, while a
 * generated master compares the paged answers with a single SQL statement that sorts every match
 * at once. Searches go through query_medicines as a cashier, and test data is written under a
 * database lock that is let go before searching. The stock summary and the expiry dates have a
 * test each at the end of their fixture's work.
 */
#include "app/medicines/medicine_search.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <random>

#include <fmt/format.h>

#include "app/medicines/medicines_test_fixture.hpp"
#include "domain/checks.hpp"

namespace rv::app {
namespace {

class MedicineSearchTest : public testing::MedicinesTest {
 protected:
  // Runs a query that is expected to succeed. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value; after a refusal the test goes on with an empty page. It calls
  // query_medicines directly, so the text length limit of list_medicines does not apply.
  MedicinePage search(std::string q, StockFilter filter = StockFilter::All, std::int64_t limit = 100,
                      std::int64_t offset = 0, std::optional<domain::Schedule> schedule = std::nullopt) {
    auto page = query_medicines(app(), cashier_, {std::move(q), filter, schedule, limit, offset});
    EXPECT_TRUE(page) << refusal(page);
    return page ? *page : MedicinePage{};
  }
  static std::vector<std::string> names(const MedicinePage& page) {
    std::vector<std::string> out;
    for (const auto& m : page.rows) out.push_back(m.name);
    return out;
  }
  // Creates a medicine from the fixture's default fields after the callback has altered them, so a
  // test states just what matters to it.
  storage::RowId with(std::string name, const std::function<void(storage::MedicineFields&)>& change) {
    storage::MedicineFields f = fields(std::move(name));
    change(f);
    return medicine(f);
  }
  // The lock lasts until the helper returns, which lets the next search take the database. A
  // failed ASSERT here leaves this helper, not the calling test.
  void switch_off(const storage::RowId& id) {
    auto db = lock_db(app());
    ASSERT_TRUE(storage::update_medicine_active(**db, app().identity, id, 1, false));
  }

  void SetUp() override {
    // A fatal failure in the base SetUp returns from that function alone. This wrapper stops here
    // as well, before an actor is made on a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(MedicinesTest::SetUp());
    cashier_ = actor(domain::Role::Cashier);
  }

  Actor cashier_;
};

using Names = std::vector<std::string>;

// Text that trims to nothing must behave like no text: switched-off medicines stay out of both the
// rows and the total, and the Inactive filter shows them alone.
TEST_F(MedicineSearchTest, EmptyTextListsActiveMedicinesByName) {
  medicine("zinc");
  medicine("Azee");
  switch_off(medicine("Benadryl"));
  EXPECT_EQ(names(search("")), (Names{"Azee", "zinc"}));
  EXPECT_EQ(names(search(" \t ")), (Names{"Azee", "zinc"})) << "spaces only are no text";
  EXPECT_EQ(names(search("", StockFilter::Inactive)), (Names{"Benadryl"}));
  EXPECT_EQ(search("").total, 2);
}

TEST_F(MedicineSearchTest, CodesMatchExactlyAndComeFirst) {
  with("Crocin", [](auto& f) { f.barcode = "8901"; });
  with("8901 Syrup", [](auto&) {});
  with("Pan 40", [](auto& f) { f.sku = "PAN-40"; });
  switch_off(with("Old Stock", [](auto& f) { f.barcode = "5555"; }));

  // Crocin matches by barcode alone, yet it precedes a medicine whose name begins with the typed
  // text, because a code hit outranks a name prefix.
  EXPECT_EQ(names(search("8901")), (Names{"Crocin", "8901 Syrup"}));
  EXPECT_EQ(names(search("PAN-40")), (Names{"Pan 40"}));
  // The SKU differs in case, so this match comes from the words "pan" and "40" in the name.
  EXPECT_EQ(names(search("pan-40")), (Names{"Pan 40"})) << "the words still find it";
  EXPECT_EQ(names(search("5555")), (Names{"Old Stock"})) << "a switched-off medicine's scan comes back";
  EXPECT_EQ(names(search("---")), Names{}) << "no words and no code";
  with("Dashes", [](auto& f) { f.sku = "---"; });
  // The same text found nothing a moment ago. It holds no words, so the new SKU is its only way to
  // match.
  EXPECT_EQ(names(search("---")), (Names{"Dashes"}));
}

TEST_F(MedicineSearchTest, WordsArePrefixesOfNameCompositionOrMaker) {
  with("Dolo 650", [](auto& f) { f.salt = "Paracetamol 650mg"; f.manufacturer = "Micro Labs"; });
  with("Calpol", [](auto& f) { f.salt = "Paracetamol 500mg"; });
  with("Paracetamol 500", [](auto&) {});
  with("Azee", [](auto& f) { f.manufacturer = "Cipla"; });

  // Every typed word must match, but a prefix will do: "para" begins Paracetamol and "65" begins
  // 650mg. Calpol fails on the second word because its strength is 500mg.
  Names salt_and_strength = names(search("para 65"));
  EXPECT_EQ(salt_and_strength, (Names{"Dolo 650"})) << "the composition alone is enough";
  EXPECT_EQ(names(search("micro")), (Names{"Dolo 650"}));
  EXPECT_EQ(names(search("CIP")), (Names{"Azee"})) << "words match from their start only";
  EXPECT_EQ(names(search("paracetamol")), (Names{"Paracetamol 500", "Calpol", "Dolo 650"}))
      << "a name starting with the typed words ranks above composition matches";
}

TEST_F(MedicineSearchTest, OperatorsAndWildcardsAreOnlySeparators) {
  with("Dolo 650", [](auto&) {});
  with("Near Or Far", [](auto&) {});
  // Two medicines exist, so a total below 2 shows that no symbol acted as a match-all. Operators
  // count as plain words: "OR" can find Near Or Far, whereas "d*o" asks for a word starting with d
  // and one starting with o, and finds neither medicine.
  for (const char* typed : {"\"", "*", "-", "NEAR", "OR", ":", "%", "_", "\\", "\" * - : % _ \\",
                            "dolo\"", "name:dolo", "dolo OR", "NEAR(dolo", "^dolo", "d*o"}) {
    auto page = query_medicines(app(), cashier_, {typed, StockFilter::All, std::nullopt, 100, 0});
    ASSERT_TRUE(page) << typed << ": " << refusal(page);
    EXPECT_LT(page->total, 2) << typed << " matched everything";
  }
  EXPECT_EQ(names(search("NEAR OR")), (Names{"Near Or Far"}));
  EXPECT_EQ(names(search("dolo\"")), (Names{"Dolo 650"}));
}

TEST_F(MedicineSearchTest, ActiveAndInStockComeFirstAmongTies) {
  storage::RowId stocked = medicine("Amlo 5");
  batch(stocked, "A", "2030-01-31", 5);
  medicine("Amlo 5 Forte");
  switch_off(medicine("Amlo 5 Old"));
  storage::RowId older = medicine("Amlo 5 Plus");
  batch(older, "B", "2030-01-31", 0);
  // All four names start with the typed text, so the later keys decide. The one with stock leads,
  // and the switched-off one comes last. Plus has a batch of zero units, which counts as no stock,
  // so it ties with Forte and follows it by name.
  EXPECT_EQ(names(search("amlo")), (Names{"Amlo 5", "Amlo 5 Forte", "Amlo 5 Plus", "Amlo 5 Old"}));
  EXPECT_EQ(names(search("amlo", StockFilter::Inactive)), (Names{"Amlo 5 Old"}));
}

TEST_F(MedicineSearchTest, PagesFollowTheWholeOrderAcrossItsGroups) {
  // Code hit, name prefix, active and stock each split the matches; every page is the same
  // slice of the whole order.
  with("Other Amlo", [](auto& f) { f.barcode = "amlo"; });
  // Makes six names that start with the text and six medicines that match through their
  // composition. Stock goes to Amlo 0, 2 and 4 and to Tab 0 and 3, and Amlo 5 is switched off, so
  // the groups are of uneven size and page borders fall inside them as well as between them.
  for (int i = 0; i < 6; ++i) {
    storage::RowId prefixed = medicine(fmt::format("Amlo {}", i));
    if (i % 2 == 0) batch(prefixed, "P", "2030-01-31", 1);
    if (i == 5) switch_off(prefixed);
    storage::RowId inside = with(fmt::format("Tab {}", i), [](auto& f) { f.salt = "Amlodipine"; });
    if (i % 3 == 0) batch(inside, "S", "2030-01-31", 2);
  }
  const Names whole = names(search("amlo"));
  // Six, six and the barcode hit make 13. Other Amlo matches by its name as well as its barcode
  // and must be counted once.
  ASSERT_EQ(whole.size(), 13u);
  EXPECT_EQ(whole.front(), "Other Amlo");
  for (std::int64_t size : {1, 2, 3, 5}) {
    Names paged;
    // Running to 15 goes past the 13 matches: pages of one row at offsets 13 and 14 must be empty
    // and still report the total.
    for (std::int64_t offset = 0; offset < 15; offset += size) {
      MedicinePage page = search("amlo", StockFilter::All, size, offset);
      EXPECT_EQ(page.total, 13);
      for (const auto& m : page.rows) paged.push_back(m.name);
    }
    EXPECT_EQ(paged, whole) << "pages of " << size;
  }
}

TEST_F(MedicineSearchTest, TheLargestOffsetAnswersAnEmptyPageWithTheTotal) {
  batch(medicine("Amlo 5"), "A", "2030-01-31", 1);
  medicine("Amlo 10");
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
  for (const auto& [q, filter] : {std::pair{"amlo", StockFilter::All}, std::pair{"", StockFilter::All},
                                  std::pair{"", StockFilter::Out}}) {
    // With a limit of 500 the offset is cut to the largest 64-bit value less 500, so their sum
    // just reaches that value without overflowing. Out counts one medicine, Amlo 10, which has no
    // batch.
    MedicinePage page = search(q, filter, 500, kLast);
    EXPECT_TRUE(page.rows.empty()) << q;
    EXPECT_EQ(page.total, filter == StockFilter::Out ? 1 : 2) << q;
  }
}

TEST_F(MedicineSearchTest, StockFilters) {
  // A stock equal to the reorder level is already low: 10 units against a level of 10 qualify, 11
  // do not.
  storage::RowId low = with("Low", [](auto& f) { f.reorder_units = 10; });
  batch(low, "L", "2031-01-31", 10);
  storage::RowId enough = with("Enough", [](auto& f) { f.reorder_units = 10; });
  batch(enough, "E", "2031-01-31", 11);
  batch(medicine("NoLevel"), "N", "2031-01-31", 0);  // only an empty batch, no reorder level
  storage::RowId today = medicine("Today");
  batch(today, "T", date_in_days(0), 1);
  storage::RowId edge = medicine("Edge");
  batch(edge, "D", date_in_days(90), 1);
  storage::RowId past = medicine("Past");
  batch(past, "P", date_in_days(-1), 1);
  batch(medicine("Beyond"), "Y", date_in_days(91), 1);

  EXPECT_EQ(names(search("", StockFilter::Low)), (Names{"Low"}));
  // Past is absent here although its single unit has expired, so expired units still count as
  // stock for this filter.
  EXPECT_EQ(names(search("", StockFilter::Out)), (Names{"NoLevel"}));
  // Both ends of the window belong to it: a batch expiring today and one expiring in 90 days are
  // listed, nearest first. Day 91 is outside, and yesterday falls under Expired instead.
  EXPECT_EQ(names(search("", StockFilter::Expiring)), (Names{"Today", "Edge"}));
  EXPECT_EQ(names(search("", StockFilter::Expired)), (Names{"Past"}));
  EXPECT_EQ(names(search("e", StockFilter::Expiring)), (Names{"Edge"}));
}

TEST_F(MedicineSearchTest, PagesAreClampedAndTheTotalIgnoresThem) {
  {
    // The inner block drops the lock before the first search. One transaction around the 501
    // inserts spares a commit for each.
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->exec("BEGIN"));
    for (int i = 0; i < 501; ++i) {
      // The number is padded to three digits so that name order equals number order, which the
      // page checks below rely on.
      ASSERT_TRUE(storage::insert_medicine(**db, app().identity, fields(fmt::format("Item {:03}", i)), std::nullopt));
    }
    ASSERT_TRUE((*db)->exec("COMMIT"));
  }
  EXPECT_EQ(search("", StockFilter::All, 0).rows.size(), 1u);
  EXPECT_EQ(search("", StockFilter::All, -5).rows.size(), 1u);
  MedicinePage big = search("", StockFilter::All, 10000);
  EXPECT_EQ(big.rows.size(), 500u);
  EXPECT_EQ(big.total, 501);
  // Items run from 000 to 500, so offset 495 leaves six rows even though ten were asked for.
  MedicinePage last = search("item", StockFilter::All, 10, 495);
  EXPECT_EQ(names(last).front(), "Item 495");
  EXPECT_EQ(last.rows.size(), 6u);
  EXPECT_EQ(last.total, 501);
  EXPECT_EQ(names(search("", StockFilter::All, 1, -3)), (Names{"Item 000"}));
  for (const char* q : {"", "item"}) {
    MedicinePage beyond = search(q, StockFilter::All, 10, 600);
    EXPECT_TRUE(beyond.rows.empty()) << q;
    EXPECT_EQ(beyond.total, 501) << q << ": a page past the end still counts";
  }
}

TEST_F(MedicineSearchTest, NineWordsSearchEightButCompareTheWholeText) {
  with("A B C D E F G H", [](auto&) {});
  with("Nine", [](auto& f) { f.sku = "a b c d e f g h zzz"; });
  // The eight searched words match the first medicine's name. Nine has none of them in its name
  // and is found through its SKU, which equals all nine words; as a code hit it comes first.
  EXPECT_EQ(names(search("a b c d e f g h zzz")), (Names{"Nine", "A B C D E F G H"}))
      << "the ninth word does not have to match, the SKU compares the whole text";
}

TEST_F(MedicineSearchTest, ScheduleFilter) {
  with("Plain", [](auto&) {});
  with("Alprax", [](auto& f) { f.schedule = domain::Schedule::H1; });
  // Schedule::None is a value to filter by and finds medicines without a schedule. Leaving the
  // filter unset is different and finds both medicines.
  EXPECT_EQ(names(search("", StockFilter::All, 100, 0, domain::Schedule::None)), (Names{"Plain"}));
  EXPECT_EQ(names(search("", StockFilter::All, 100, 0, domain::Schedule::H1)), (Names{"Alprax"}));
  EXPECT_EQ(search("").total, 2);
}

TEST_F(MedicineSearchTest, StockValueAtCostOnlyForCostViewers) {
  batch(medicine("Valued"), "V", "2031-01-31", 7, 1000, 800);
  auto for_cashier = stock_summary(app(), cashier_);
  ASSERT_TRUE(for_cashier);
  // The cost must be missing altogether for a cashier, not zero, while the value at MRP is still
  // given.
  EXPECT_FALSE(for_cashier->value_cost.has_value());
  EXPECT_EQ(for_cashier->value_mrp, 700);
  auto for_store = stock_summary(app(), actor(domain::Role::Pharmacist, {domain::Role::Store}));
  // The same seven units come to 700 at a price of 1000 and to 560 at a cost of 800, a tenth of
  // the price for each unit.
  EXPECT_EQ(for_store->value_cost, 560);
}

// Ids of the whole order by the one statement that sorts every match by all its keys (row id
// last, for ties).
class MedicineSearchOrderTest : public MedicineSearchTest {
 protected:
  // The yardstick for the paged search: it ranks and sorts all matches in one statement, without
  // limit or offset. It understands the All and Inactive filters only, and the text must come
  // without outer spaces, since it is compared as given.
  std::vector<std::string> whole_order(const std::string& q, StockFilter filter,
                                       std::optional<domain::Schedule> schedule) {
    auto db = lock_db(app());
    // A medicine found by code and by words appears twice in the UNION ALL, but IN yields its row
    // once. The LEFT JOIN keeps code hits that have no full-text match; their rank is NULL, which
    // SQLite sorts first in ascending order. bm25 gives better matches smaller numbers, so
    // ascending order is best first.
    const std::string sql = fmt::format(
        "WITH f AS MATERIALIZED (SELECT rowid AS rid, bm25(medicines_fts, 10.0, 3.0, 1.0) AS rank "
        "FROM medicines_fts WHERE medicines_fts MATCH ?1) "
        "SELECT m.id FROM medicines m LEFT JOIN f ON f.rid = m.rowid WHERE m.deleted_at IS NULL "
        "AND m.rowid IN (SELECT rid FROM f UNION ALL SELECT rowid FROM medicines WHERE barcode = ?2 "
        "AND barcode <> '' AND deleted_at IS NULL UNION ALL SELECT rowid FROM medicines WHERE sku = ?2 "
        "AND sku <> '' AND deleted_at IS NULL) {} {} "
        "ORDER BY (m.barcode = ?2) DESC, (m.name_key LIKE ?3 || '%') DESC, m.active DESC, ({} > 0) DESC, "
        "f.rank, m.name COLLATE NOCASE, m.rowid",
        filter == StockFilter::Inactive ? "AND m.active = 0" : "", schedule ? "AND m.schedule = ?4" : "",
        storage::medicine_stock_sql());
    auto stmt = (*db)->prepare(sql);
    EXPECT_TRUE(stmt);
    stmt->bind(1, storage::fts_match_expression(q, 8)).bind(2, q).bind(3, domain::make_name_key(q));
    // Parameter 4 exists in the statement only when a schedule is asked for, so it must not be
    // bound otherwise.
    if (schedule) stmt->bind(4, std::string(domain::schedule_text(*schedule)));
    std::vector<std::string> ids;
    while (true) {
      auto more = stmt->step();
      EXPECT_TRUE(more);
      // Ends on an error as well as after the last row. The EXPECT above records the error but
      // does not leave the loop.
      if (!more || !*more) break;
      ids.push_back(stmt->text(0));
    }
    return ids;
  }
  static std::vector<std::string> ids(const MedicinePage& page) {
    std::vector<std::string> out;
    for (const auto& m : page.rows) out.push_back(m.id.text());
    return out;
  }
};

TEST_F(MedicineSearchOrderTest, EveryPageIsASliceOfTheWholeOrder) {
  // Few words, so ranks and names repeat; a code hit, switched-off, deleted and stocked
  // medicines among them. The master is small, so both many and few matches occur.
  const std::vector<std::string> words{"Dolo", "Dox", "Amlo", "Azee", "Para", "Pan", "Dolomite", "Amlodac"};
  // A fixed seed makes a failing master come back on the next run. Adding or moving a pick call
  // changes everything generated after it.
  std::mt19937 rng(7);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  {
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->exec("BEGIN"));
    for (int i = 0; i < 240; ++i) {
      std::string name = fmt::format("{} {}", words[pick(words.size())], pick(3) * 250);
      // Names that differ only in case tie on the name order, which folds ASCII letters alone.
      if (pick(4) == 0) {
        for (char& c : name) c = static_cast<char>(pick(2) == 0 ? std::toupper(c) : std::tolower(c));
      }
      // Only 24 names are possible apart from case, so many of the 240 repeat. The numbered maker
      // keeps such medicines apart.
      storage::MedicineFields f = fields(name, fmt::format("Lab {}", i));
      if (pick(2) == 0) f.salt = words[pick(words.size())] + "ine";
      if (i == 3) f.barcode = "dox";
      if (i == 6) f.salt = "Zyrtec";  // one match among many switched-off and deleted medicines
      // Two medicines share this SKU, so code hits can tie as well. Only number 5 also has
      // schedule H, which leaves one of them under the schedule filter.
      if (i == 4 || i == 5) f.sku = "zz9";
      if (i % 5 == 0) f.schedule = domain::Schedule::H;
      auto id = storage::insert_medicine(**db, app().identity, f, std::nullopt);
      ASSERT_TRUE(id) << f.name;
      // About two in three get a batch. Its one unit comes from the opening move, not from
      // inserting the batch.
      if (pick(3) != 0) {
        storage::NewBatch b{"B", "2031-01-31", std::nullopt, 1000, 1000, std::nullopt};
        auto batch_id = storage::insert_batch(**db, app().identity, *id, b, std::nullopt);
        ASSERT_TRUE(batch_id);
        ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, *batch_id,
                                              {"", 1, std::nullopt, storage::StockMoveKind::Opening}));
      }
      if (i % 11 == 0) {
        ASSERT_TRUE((*db)->execute("UPDATE medicines SET active = 0 WHERE id = ?1", id->text()));
      }
      if (i % 13 == 0) {
        ASSERT_TRUE((*db)->execute("UPDATE medicines SET deleted_at = 1 WHERE id = ?1", id->text()));
      }
    }
    ASSERT_TRUE((*db)->exec("COMMIT"));
  }
  for (const char* q : {"d", "do", "dol", "a", "am", "amlo", "pa", "dox", "zz9", "zyr", "ine", "dolo 250", "p 5"}) {
    for (StockFilter filter : {StockFilter::All, StockFilter::Inactive}) {
      for (std::optional<domain::Schedule> schedule : {std::optional<domain::Schedule>{}, std::optional{domain::Schedule::H}}) {
        const std::vector<std::string> whole = whole_order(q, filter, schedule);
        const std::string label = fmt::format("{} {} {}", q, static_cast<int>(filter), schedule.has_value());
        std::vector<std::string> paged;
        // The comparison includes the end, so an empty result is still checked once, and a total
        // of 14 also gets the empty page at offset 14.
        for (std::int64_t offset = 0; offset <= static_cast<std::int64_t>(whole.size()); offset += 7) {
          MedicinePage page = search(q, filter, 7, offset, schedule);
          EXPECT_EQ(page.total, static_cast<std::int64_t>(whole.size())) << label;
          for (const auto& id : ids(page)) paged.push_back(id);
        }
        EXPECT_EQ(paged, whole) << label;
        if (whole.size() > 20) {
          // A single row taken from deep in the order, at an offset that is no multiple of the
          // page size of seven.
          EXPECT_EQ(ids(search(q, filter, 1, 20, schedule)), std::vector{whole[20]}) << label;
        }
      }
    }
  }
}

TEST(ExpiryWindow, TodayInIndiaAndNinetyDaysOn) {
  // 2026-03-14 18:30 UTC is already the 15th in India.
  const ExpiryWindow w = expiry_window_at(1773513000000);
  EXPECT_EQ(w.today, "2026-03-15");
  // Sixteen days are left in March, then 30 in April and 31 in May make 77, and the remaining 13
  // lead to 13 June.
  EXPECT_EQ(w.horizon, "2026-06-13");
}

}  // namespace
}  // namespace rv::app
