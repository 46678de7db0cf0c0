// The printing commands against a window that stands in for the web view: what reaches the
// print system, and what save_pdf leaves on disk when the print succeeds or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/auth/auth_test_fixture.hpp"
#include "desktop/frame/call.hpp"
#include "test_support/command_client.hpp"

namespace rv::desktop {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Answers every job at once, as the print system would after "finished" or "failed": a PDF
// job writes `bytes` to its file first.
class FakeWindow final : public PageHost {
 public:
  // Records the paper and then confirms. It does not look at `failure`, so a test cannot make the
  // dialog fail through that field.
  void print_page(std::optional<PaperSize> paper, DialogDone done) override {
    {
      // The lock covers only the push. Its block ends before done runs, so a callback that comes
      // back into this window does not meet a mutex its own thread still holds.
      std::lock_guard lock(mutex);
      dialogs.push_back(paper);
    }
    done(true);
  }
  // The job is recorded before its outcome is decided, so tests can read the path of a failed job
  // too.
  void print(PrintJob job, PrintDone done) override {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(job);
    }
    // A failure returns before the file is opened, so a failed job leaves nothing on disk from
    // this window.
    if (!failure.empty()) return done(std::unexpected(failure));
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before done runs. With empty `bytes` the file is still created, at zero length.
    if (!job.pdf_path.empty()) std::ofstream(job.pdf_path, std::ios::binary) << bytes;
    done({});
  }

  std::mutex mutex;
  std::vector<PrintJob> jobs;
  std::vector<std::optional<PaperSize>> dialogs;  // the paper each print dialog started with
  // Empty means that print succeeds; other text becomes the error passed to done.
  std::string failure;
  std::string bytes = "%PDF-1.5 a page";
};

// Fixture with one signed-in account, a fake window and an output folder outside the data folder.
// The client_ is used for the login; the printing commands go through run, which attaches the
// window.
class PrintCommands : public app::testing::AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    client_ = std::make_unique<rv::testing::CommandClient>(app_, dir_->path() / "logs" / "rivano.log");
    // The account must exist before the login below, whose answer supplies the token for save_pdf.
    add_account(app::testing::AccountSpec("asha"));
    token_ = json::parse(client_->raw("login", json{{"username", "asha"}, {"password", "password1"}}.dump()).json)["token"];
    // A sibling of the data folder, so data folder "x" gives "x-out". save_pdf refuses paths
    // inside the data folder, so successful saves need a place outside it.
    out_ = dir_->path().parent_path() / (dir_->path().filename().string() + "-out");
    fs::create_directories(out_);
  }
  void TearDown() override {
    // The client was built on app_, so it goes before the base fixture is torn down.
    client_.reset();
    fs::remove_all(out_);
    AuthTest::TearDown();
  }

  Reply run(std::string command, const json& args) {
    rv::testing::AnswerProbe probe;
    Call call = probe.call(std::move(command), args.dump());
    // The window has to be set before the call is moved into the handler.
    call.window = window_;
    EXPECT_TRUE(invoke_handler(std::move(call)));
    return probe.get();
  }
  json pdf_args(const fs::path& path) {
    return {{"token", token_}, {"path", path.string()}, {"width_mm", 80}, {"height_mm", 120}};
  }
  // A file that cannot be opened reads as an empty string, so this helper cannot tell a missing
  // file from an empty one.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::unique_ptr<rv::testing::CommandClient> client_;
  std::shared_ptr<FakeWindow> window_ = std::make_shared<FakeWindow>();
  std::string token_;
  fs::path out_;
};

TEST_F(PrintCommands, PrintToSetsThePaperOnlyWhenBothSidesAreGiven) {
  const struct {
    const char* name;
    json args;
    bool paper;
  } cases[] = {
      {"both", {{"printer", "Counter"}, {"width_mm", 210}, {"height_mm", 297}}, true},
      {"height null", {{"printer", "Counter"}, {"width_mm", 80}, {"height_mm", nullptr}}, false},
      {"absent", {{"printer", "Counter"}}, false},
      {"zero", {{"printer", "Counter"}, {"width_mm", 0}, {"height_mm", 297}}, false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the size check below counts this case's job alone.
    window_->jobs.clear();
    const Reply reply = run("print_to", c.args);
    EXPECT_TRUE(reply.ok) << c.name << reply.json;
    EXPECT_EQ(reply.json, "null") << c.name;
    ASSERT_EQ(window_->jobs.size(), 1u) << c.name;
    EXPECT_EQ(window_->jobs[0].printer, "Counter");
    EXPECT_EQ(window_->jobs[0].pdf_path, "");
    // A zero or null side drops the paper and the job still prints, whereas save_pdf refuses a
    // zero width.
    EXPECT_EQ(window_->jobs[0].paper.has_value(), c.paper) << c.name;
  }
  // The condition keeps back() from being read after a failed run; the 0 then fails the comparison
  // with 297.
  EXPECT_DOUBLE_EQ(run("print_to", cases[0].args).ok ? window_->jobs.back().paper->height_mm : 0, 297);

  window_->failure = "Printer \"Counter\" is not on this computer";
  EXPECT_EQ(run("print_to", {{"printer", "Counter"}}).json,
            R"({"code":"internal","message":"Printer \"Counter\" is not on this computer"})");
  // `failure` is still set here, yet the reply names the missing key: arguments are refused before
  // the window is asked. That refusal is a plain JSON string, not an object with a code.
  EXPECT_EQ(run("print_to", json::object()).json, R"("invalid args `printer` for command `print_to`: command print_to missing required key printer")");
}

// The print dialog starts with the document's paper, so "Print to File" of an 80 mm roll gives
// a page of the roll's width; without a paper it keeps the print system's default.
TEST_F(PrintCommands, PrintPageStartsTheDialogWithTheDocumentsPaper) {
  EXPECT_EQ(run("print_page", {{"width_mm", 80}, {"height_mm", 143.5}}).json, "null");
  EXPECT_EQ(run("print_page", {{"width_mm", 80}, {"height_mm", nullptr}}).json, "null");
  EXPECT_EQ(run("print_page", json::object()).json, "null");
  // Stops the test here if an entry is missing, because the lines below index the vector in call
  // order.
  ASSERT_EQ(window_->dialogs.size(), 3u);
  ASSERT_TRUE(window_->dialogs[0].has_value());
  EXPECT_DOUBLE_EQ(window_->dialogs[0]->width_mm, 80);
  EXPECT_DOUBLE_EQ(window_->dialogs[0]->height_mm, 143.5);
  EXPECT_FALSE(window_->dialogs[1].has_value());
  EXPECT_FALSE(window_->dialogs[2].has_value());
  // A number sent as text is refused, not treated as an absent paper.
  EXPECT_FALSE(run("print_page", {{"width_mm", "80mm"}}).ok);
  EXPECT_TRUE(window_->jobs.empty());
}

// The job writes into a new file of the command's own beside the path; a file of the user's
// named like the path with "partial" is never touched, whether the save works or fails.
TEST_F(PrintCommands, SavePdfWritesBesideThePathAndRenamesWhenTheJobFinished) {
  const fs::path dest = out_ / "bill.pdf";
  std::ofstream(dest) << "older";
  std::ofstream(out_ / "bill.partial") << "the user's own";
  // Compares the whole folder listing, so a leftover temporary file fails it. Sorting is needed
  // because directory iteration has no fixed order.
  const auto only_the_users_files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names == std::vector<std::string>{"bill.partial", "bill.pdf"};
  };
  const Reply saved = run("save_pdf", pdf_args(dest));
  EXPECT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, "true");
  ASSERT_EQ(window_->jobs.size(), 1u);
  const fs::path written(window_->jobs[0].pdf_path);
  // The job's file is in the destination's own folder, so the finished file can be renamed into
  // place without crossing file systems.
  EXPECT_EQ(written.parent_path(), out_);
  EXPECT_TRUE(written.filename().string().starts_with(".bill.pdf.")) << written;
  EXPECT_TRUE(written.filename().string().ends_with(".partial")) << written;
  EXPECT_DOUBLE_EQ(window_->jobs[0].paper->width_mm, 80);
  EXPECT_EQ(read(dest), "%PDF-1.5 a page");
  EXPECT_TRUE(only_the_users_files());

  // A failed or empty job leaves the older file as it was and no sibling behind.
  window_->failure = "the print failed";
  EXPECT_EQ(run("save_pdf", pdf_args(dest)).json,
            R"({"code":"internal","message":"Could not create the PDF: the print failed"})");
  // Cleared first, or the window would return the old error without reaching the empty write.
  window_->failure.clear();
  window_->bytes.clear();
  // The window reports success here but writes zero bytes, so this shows that save_pdf checks the
  // file as well as the job's result.
  EXPECT_EQ(run("save_pdf", pdf_args(dest)).json,
            R"({"code":"internal","message":"The PDF was not written — try Print → Save as PDF"})");
  // The content is still that of the first, successful save.
  EXPECT_EQ(read(dest), "%PDF-1.5 a page");
  EXPECT_EQ(read(out_ / "bill.partial"), "the user's own");
  EXPECT_TRUE(only_the_users_files());
  ASSERT_EQ(window_->jobs.size(), 3u);
  EXPECT_NE(window_->jobs[1].pdf_path, window_->jobs[2].pdf_path) << "each save makes its own file";
}

TEST_F(PrintCommands, SavePdfRefusesBeforePrinting) {
  fs::create_directories(out_ / "sub");
  // The link sits in the permitted folder but points into the data folder, so its case passes only
  // if the path is resolved before the folder check.
  fs::create_symlink(dir_->path(), out_ / "into-data");
  const struct {
    const char* name;
    json args;
    std::string expected;
  } cases[] = {
      {"no session", {{"token", "nope"}, {"path", (out_ / "a.pdf").string()}, {"width_mm", 80}, {"height_mm", 80}},
       R"({"code":"unauthenticated","message":"Please sign in"})"},
      {"relative", pdf_args("bill.pdf"), R"({"code":"validation","message":"Choose where to save the PDF"})"},
      {"data folder", pdf_args(dir_->path() / "bill.pdf"),
       R"({"code":"validation","message":"Choose a folder outside the program's data and backup folders"})"},
      {"through a link", pdf_args(out_ / "into-data" / "bill.pdf"),
       R"({"code":"validation","message":"Choose a folder outside the program's data and backup folders"})"},
      {"no paper", {{"token", token_}, {"path", (out_ / "a.pdf").string()}, {"width_mm", 0}, {"height_mm", 80}},
       R"({"code":"validation","message":"The paper size must be above 0 mm"})"},
      {"no width", {{"token", token_}, {"path", (out_ / "a.pdf").string()}, {"height_mm", 80}},
       R"("invalid args `width_mm` for command `save_pdf`: command save_pdf missing required key width_mm")"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("save_pdf", c.args).json, c.expected) << c.name;
  // No case reached the window, so each refusal came before a print job existed.
  EXPECT_TRUE(window_->jobs.empty());
}

}  // namespace
}  // namespace rv::desktop
