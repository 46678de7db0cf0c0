// Reading import files at the sizes the limits allow: a 12 MB xlsx, a 20,050-row CSV and an
// ods full of repeats, each timed and measured for peak memory (a forked child reads the file
// once and the parent takes its peak resident size; "base_mb" is what the child inherited).
// And the files a crafted workbook could be, which must be refused fast: a zip bomb (with its
// sizes stated honestly, and with them lying) and a sheet with a stray value in column XFD.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "app/import/import_file.hpp"
#include "../tests/test_support/spreadsheet_files.hpp"
#include "../tests/test_support/temp_dir.hpp"

namespace {

using rv::testing::Bytes;

// One directory for all the generated files, made on the first call and kept until the process
// exits. The forked child in child_peak_mb leaves through _exit, which runs no static destructors,
// so it never destroys this object while the parent still uses it.
rv::testing::TempDir& folder() {
  static rv::testing::TempDir dir;
  return dir;
}

std::string random_text(std::mt19937& rng, std::size_t length) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // sizeof counts the terminating NUL, so the last letter sits at sizeof - 2: 63 characters give a
  // range of 0 to 62. None of them is a quote, a comma or an XML special character, so the callers
  // can paste the text into a CSV field unescaped.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string text(length, ' ');
  for (char& c : text) c = kLetters[pick(rng)];
  return text;
}

// 20,000 item rows of a stock list, the free text sized so the file comes close to 12 MB.
std::string twelve_mb_xlsx() {
  const auto path = folder().path() / "stock.xlsx";
  // A repeated run of the benchmark finds the file from the first one and skips the slow writing.
  if (std::filesystem::exists(path)) return path.string();
  lxw_workbook_options options{};
  // In this mode libxlsxwriter flushes each row as the next one starts, so cells must be written
  // row by row in rising order, as the loops below do. Going back to an earlier row would lose the
  // cell.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Stock");
  lxw_format* date = workbook_add_format(book);
  // A date cell in xlsx is a plain serial number; only its number format tells a reader that it is
  // a date.
  format_set_num_format(date, "dd/mm/yyyy");
  const char* titles[] = {"Item Name", "Manufacturer", "Salt", "Pack", "HSN", "GST", "Batch",
                          "Expiry", "MRP", "Sale Rate", "Cost", "Qty", "Rack", "Description"};
  for (lxw_col_t c = 0; c < 14; ++c) worksheet_write_string(sheet, 0, c, titles[c], nullptr);
  std::mt19937 rng(7);
  for (lxw_row_t r = 1; r <= 20'000; ++r) {
    worksheet_write_string(sheet, r, 0, ("Medicine " + random_text(rng, 12)).c_str(), nullptr);
    worksheet_write_string(sheet, r, 1, ("Maker " + std::to_string(r % 300)).c_str(), nullptr);
    worksheet_write_string(sheet, r, 2, random_text(rng, 20).c_str(), nullptr);
    worksheet_write_string(sheet, r, 3, "10's", nullptr);
    worksheet_write_number(sheet, r, 4, 30049099, nullptr);
    worksheet_write_number(sheet, r, 5, 12, nullptr);
    worksheet_write_string(sheet, r, 6, random_text(rng, 8).c_str(), nullptr);
    // The month cycles through 1 to 12 (row 11 gives 12, row 12 gives 1), and day 28 exists in
    // every one of them.
    lxw_datetime expiry{2027, static_cast<int>(1 + r % 12), 28, 0, 0, 0};
    worksheet_write_datetime(sheet, r, 7, &expiry, date);
    // The three prices share r % 500, so cost stays below sale rate and sale rate below MRP on
    // every row: row 1 has 13.50, 12.25 and 10.75.
    worksheet_write_number(sheet, r, 8, 12.5 + r % 500, nullptr);
    worksheet_write_number(sheet, r, 9, 11.25 + r % 500, nullptr);
    worksheet_write_number(sheet, r, 10, 9.75 + r % 500, nullptr);
    worksheet_write_number(sheet, r, 11, r % 1000, nullptr);
    worksheet_write_string(sheet, r, 12, ("R" + std::to_string(r % 40)).c_str(), nullptr);
    // This column carries the bulk of the file: 560 characters over 20,000 rows is 11.2 million,
    // and random letters leave deflate little to squeeze. Change this length to move the file
    // size.
    worksheet_write_string(sheet, r, 13, random_text(rng, 560).c_str(), nullptr);
  }
  // The xlsx is put together only on closing, so its size can't be checked before this.
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("xlsx not written");
  if (std::filesystem::file_size(path) > rv::sheets::kMaxFileBytes) {
    throw std::runtime_error("the benchmark xlsx is over the limit");
  }
  return path.string();
}

std::string write_file(std::string_view name, const Bytes& bytes) {
  const auto path = folder().path() / name;
  rv::testing::write_bytes(path, bytes);
  return path.string();
}

std::string csv_20050() {
  std::string text = "Item Name,Manufacturer,Batch,Expiry,MRP,Qty,Rack\n";
  std::mt19937 rng(11);
  // Rows 1 to 20,049 plus the title line make 20,050 lines.
  for (int r = 1; r < 20'050; ++r) {
    text += "\"Medicine " + random_text(rng, 14) + "\",Maker " + std::to_string(r % 300) + "," +
            random_text(rng, 8) + ",08/27," + std::to_string(10 + r % 900) + ".50," +
            std::to_string(r % 1000) + ",R" + std::to_string(r % 40) + "\n";
  }
  return write_file("stock.csv", rv::testing::as_bytes(text));
}

// Rows repeated in runs, values repeated over columns, and the trailing empty area that
// spreadsheet programs write as a repeat over every row and column.
std::string ods_with_repeats() {
  // Eight columns: Item, Qty and one Note cell repeated six times.
  std::string rows =
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Item</text:p>"
      "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Qty</text:p>"
      "</table:table-cell><table:table-cell office:value-type=\"string\" "
      "table:number-columns-repeated=\"6\"><text:p>Note</text:p></table:table-cell></table:table-row>";
  // 2,000 row elements repeated 10 times stand for 20,000 rows, and each spans 1 + 1 + 6 + 1,016 =
  // 1,024 columns, of which the last 1,016 are empty.
  for (int r = 0; r < 2'000; ++r) {
    rows += "<table:table-row table:number-rows-repeated=\"10\"><table:table-cell "
            "office:value-type=\"string\"><text:p>Medicine " + std::to_string(r) +
            "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" "
            "office:value=\"" + std::to_string(r % 100) + "\"/><table:table-cell "
            "office:value-type=\"float\" office:value=\"1.5\" table:number-columns-repeated=\"6\"/>"
            "<table:table-cell table:number-columns-repeated=\"1016\"/></table:table-row>";
  }
  // With the title and the 20,000 item rows this makes 1,048,001 rows of 1,024 columns, nearly all
  // empty. A reader that expanded the repeats literally would build over a billion cells.
  rows += "<table:table-row table:number-rows-repeated=\"1028000\"><table:table-cell "
          "table:number-columns-repeated=\"1024\"/></table:table-row>";
  return write_file("stock.ods", rv::testing::make_ods({{"Stock", rows}}));
}

// A zip whose one sheet part inflates to `size` bytes of repeated rows, streamed into libzip
// so the bomb is never held whole.
struct Repeating {
  // The stream is head, then unit over and over, then tail, size bytes in all. size must be at
  // least the lengths of head and tail together, as the end of the body is found by unsigned
  // subtraction.
  std::uint64_t size;
  std::uint64_t done = 0;
  std::string head, unit, tail;
};

// libzip drives this callback: it opens the source, reads until a read returns 0, and closes it.
// Opening rewinds done, so the source can be read again from the start.
zip_int64_t repeating_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* r = static_cast<Repeating*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: r->done = 0; return 0;
    case ZIP_SOURCE_READ: {
      auto* out = static_cast<char*>(data);
      zip_uint64_t n = 0;
      const std::uint64_t body_end = r->size - r->tail.size();
      while (n < length && r->done < r->size) {
        char c;
        // The offset alone picks the byte, so a read may stop and resume anywhere. With a head of
        // 109 bytes and a unit of 35, offset 144 gives (144 - 109) % 35 = 0, the start of the
        // second unit.
        if (r->done < r->head.size()) c = r->head[r->done];
        else if (r->done >= body_end) c = r->tail[r->done - body_end];
        else c = r->unit[(r->done - r->head.size()) % r->unit.size()];
        out[n++] = c;
        ++r->done;
      }
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = r->size;
      // libzip looks only at the fields flagged in valid, so the size counts for nothing without
      // this flag.
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list of commands must end with -1. Seeking is not offered, so libzip reads the source
      // from front to back.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

Bytes bomb_bytes(std::uint64_t size) {
  // Starts from a complete small workbook, so that only the sheet part is out of the ordinary.
  const Bytes shell = rv::testing::make_xlsx({{{"Sheet1", ""}}, {}, {}, false});
  rv::testing::TempDir dir;
  const auto path = dir.path() / "bomb.xlsx";
  rv::testing::write_bytes(path, shell);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), 0, &error);
  // Must outlive zip_close: libzip keeps the pointer and pulls the rows through it only while
  // closing.
  Repeating state{size, 0,
                  "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                  "spreadsheetml/2006/main\"><sheetData>",
                  "<row><c t=\"e\"><v>#N/A</v></c></row>", "</sheetData></worksheet>"};
  zip_source_t* source = zip_source_function(archive, repeating_source, &state);
  // The overwrite flag replaces the shell's own sheet; without it, adding a second part of that
  // name fails.
  if (!source || zip_file_add(archive, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE) < 0 ||
      zip_close(archive) != 0) {
    throw std::runtime_error("bomb not written");
  }
  return rv::testing::read_bytes(path);
}

// The same bomb stating a size of 1 KB for its sheet in both headers.
Bytes lying_bomb(Bytes bytes, std::uint64_t real_size) {
  const auto real = static_cast<std::uint32_t>(real_size);
  // 46 bytes is the fixed part of a central header, so the four-byte size read below stays inside
  // the buffer for both kinds.
  for (std::size_t i = 0; i + 46 <= bytes.size(); ++i) {
    const bool local = std::memcmp(&bytes[i], "PK\x03\x04", 4) == 0;
    const bool central = std::memcmp(&bytes[i], "PK\x01\x02", 4) == 0;
    // The uncompressed size lies 22 bytes into a local header and 24 into a central one. Zero can
    // mean "no header here", since a real position is at least 22.
    const std::size_t at = local ? i + 22 : central ? i + 24 : 0;
    if (!at) continue;
    std::uint32_t stated;
    std::memcpy(&stated, &bytes[at], 4);
    // Only headers that state the bomb's own size are changed; the other parts keep their true
    // sizes.
    if (stated != real) continue;
    const std::uint32_t small = 1024;
    std::memcpy(&bytes[at], &small, 4);
  }
  return bytes;
}

std::string bomb(bool lying) {
  static const std::uint64_t kSize = 512ull * 1024 * 1024;  // 512 MiB of rows in a few hundred KB
  // Built once and shared by both cases; lying_bomb takes its bytes by value and so patches a
  // copy.
  static const Bytes honest = bomb_bytes(kSize);
  return write_file(lying ? "lying-bomb.xlsx" : "bomb.xlsx",
                    lying ? lying_bomb(honest, kSize) : honest);
}

std::string xfd_sheet() {
  // XFD is column 16,384, the last one xlsx allows. Padding all 20,000 rows to that width would
  // take 327,680,000 cells, from a file holding 20,001 values.
  std::string data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
                     "<c r=\"XFD1\"><v>1</v></c></row>";
  for (int r = 2; r <= 20'000; ++r) {
    data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
            "\"><v>" + std::to_string(r) + "</v></c></row>";
  }
  return write_file("xfd.xlsx", rv::testing::make_xlsx({{{"Sheet1", data}}, {}, {}, false}));
}

// One whole import read: the file, then its rows. True when it was read, false when refused.
bool read_once(const std::string& path) {
  auto bytes = rv::app::open_import_file(path);
  // A failure to open throws, so it can't pass for the refusal that some cases expect; false comes
  // only from read_table_file.
  if (!bytes) throw std::runtime_error(bytes.error().message);
  auto table = rv::app::read_table_file(path, *bytes, std::nullopt);
  benchmark::DoNotOptimize(table);
  return table.has_value();
}

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  // The first two fields of statm are total and resident size in pages; 25,600 pages of 4,096
  // bytes make 100 MB.
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Peak resident size of a child that reads the file once.
double child_peak_mb(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const bool ok = read_once(path);
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest of all
  // children so far. A result of -1 means that nothing was measured.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  // Linux states ru_maxrss in kilobytes.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The caller builds the file while making the path argument, so that work falls outside the timed
// loop, as do the counters set after it.
void run(benchmark::State& state, const std::string& path, bool expect_read) {
  for (auto _ : state) {
    if (read_once(path) != expect_read) {
      state.SkipWithError(expect_read ? "refused" : "read, but should be refused");
      return;
    }
  }
  // Taken just before the fork, so it shows how much of peak_mb the child started with.
  state.counters["base_mb"] = resident_mb();
  state.counters["peak_mb"] = child_peak_mb(path);
  state.counters["file_mb"] =
      static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
}

void BM_Xlsx12MB(benchmark::State& state) { run(state, twelve_mb_xlsx(), true); }
BENCHMARK(BM_Xlsx12MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Csv20050Rows(benchmark::State& state) { run(state, csv_20050(), true); }
BENCHMARK(BM_Csv20050Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OdsWithRepeats(benchmark::State& state) { run(state, ods_with_repeats(), true); }
BENCHMARK(BM_OdsWithRepeats)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZipBombRefused(benchmark::State& state) { run(state, bomb(false), false); }
BENCHMARK(BM_ZipBombRefused)->Unit(benchmark::kMillisecond)->Iterations(3);

// Its sheet claims 1 KB and inflates to 512 MiB, so a check of the stated size alone would let it
// through.
void BM_LyingZipBombRefused(benchmark::State& state) { run(state, bomb(true), false); }
BENCHMARK(BM_LyingZipBombRefused)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ValueInXfdRefused(benchmark::State& state) { run(state, xfd_sheet(), false); }
BENCHMARK(BM_ValueInXfdRefused)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
