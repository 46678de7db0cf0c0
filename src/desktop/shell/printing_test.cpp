/*
 * Tests page setup and printer listing against the real GTK, plus the one-shot reply type used to
 * wait for an answer. Nothing is printed, and the listing test makes no demand on which printers
 * the machine has.
 */
#include "desktop/shell/printing.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "desktop/frame/one_shot.hpp"

namespace rv::desktop {
namespace {

using namespace std::chrono_literals;

TEST(PrintPageSetup, ThePaperInMillimetresWithNoMargins) {
  // Points are millimetres / 25.4 * 72: 210 mm gives 595.28 and 25 mm gives 70.87. "A5 sideways"
  // is wider than tall yet still portrait, which shows that the sizes are not swapped.
  const struct {
    const char* name;
    std::optional<PaperSize> paper;
    double width_pt;
    double height_pt;
  } cases[] = {
      {"A4", PaperSize{210, 297}, 595.28, 841.89},
      {"A5 sideways", PaperSize{210, 148}, 595.28, 419.53},
      {"label roll", PaperSize{78, 25}, 221.10, 70.87},
  };
  for (const auto& c : cases) {
    GtkPageSetup* setup = page_setup_for(c.paper);
    EXPECT_NEAR(gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS), c.width_pt, 0.01) << c.name;
    EXPECT_NEAR(gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS), c.height_pt, 0.01) << c.name;
    EXPECT_EQ(gtk_page_setup_get_orientation(setup), GTK_PAGE_ORIENTATION_PORTRAIT) << c.name;
    g_object_unref(setup);
  }
  // Without a size the default paper stays; the margins are 0 either way.
  GtkPageSetup* plain = page_setup_for(std::nullopt);
  // GTK's default paper can vary with the locale, so the expected width is read from a new setup
  // and not written as a number.
  GtkPageSetup* fresh = gtk_page_setup_new();
  EXPECT_EQ(gtk_page_setup_get_paper_width(plain, GTK_UNIT_MM), gtk_page_setup_get_paper_width(fresh, GTK_UNIT_MM));
  for (double margin : {gtk_page_setup_get_top_margin(plain, GTK_UNIT_MM), gtk_page_setup_get_bottom_margin(plain, GTK_UNIT_MM),
                        gtk_page_setup_get_left_margin(plain, GTK_UNIT_MM), gtk_page_setup_get_right_margin(plain, GTK_UNIT_MM)}) {
    EXPECT_EQ(margin, 0);
  }
  g_object_unref(fresh);
  g_object_unref(plain);
}

TEST(PrinterList, HoldsTheSystemsPrintersButNotGtksFilePrinter) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::optional<std::vector<PrinterEntry>> listed;
  list_printers_now([&](std::vector<PrinterEntry> printers) {
    listed = std::move(printers);
    g_main_loop_quit(loop);
  });
  // The callback may already have run inside list_printers_now. Its quit would then have come
  // before the loop started, and running the loop now would wait forever.
  if (!listed) g_main_loop_run(loop);
  g_main_loop_unref(loop);
  ASSERT_TRUE(listed);
  for (const PrinterEntry& p : *listed) EXPECT_NE(p.name, "Print to File");
  // At most one, not exactly one: a computer without printers, or without a default, passes as
  // well.
  EXPECT_LE(std::ranges::count_if(*listed, [](const PrinterEntry& p) { return p.is_default; }), 1);
}

TEST(OneShot, TheFirstReplyCountsAndALateOneIsDropped) {
  auto reply = OneShot<int>::make();
  std::thread late([reply] {
    std::this_thread::sleep_for(200ms);
    reply->send(1);
  });
  // The wait gives up after 20 ms, well before the thread sends at 200 ms, so it returns empty.
  EXPECT_FALSE(reply->wait_until(std::chrono::steady_clock::now() + 20ms));
  // Joining makes sure that 1 is sent before 2.
  late.join();
  reply->send(2);
  // The deadline is already due, but the stored 1 is returned: the earlier timeout did not close
  // the reply, and the second send did not replace the first.
  EXPECT_EQ(reply->wait_until(std::chrono::steady_clock::now()), 1);
}

}  // namespace
}  // namespace rv::desktop
