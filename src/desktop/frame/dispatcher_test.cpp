/*
 * Checks the path of a command from name lookup to its single reply, with a real app state in a
 * temporary directory. The fixture installs a boot state that the command frame picks up, and each
 * test then enters at one of three depths: serve for the order of reading, boot error and body,
 * run_command for containing exceptions, or invoke_handler for lookup and the worker pool. Replies
 * are collected by an answer probe, which also counts them, and logging is judged by the number of
 * lines in the log file.
 */
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/base/guards.hpp"
#include "app/base/test_app_state.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/call.hpp"
#include "desktop/frame/command_handler.hpp"
#include "desktop/frame/command_table.hpp"
#include "desktop/frame/worker_pool.hpp"
#include "domain/try.hpp"
#include "test_support/command_client.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::desktop {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using Answer = rv::testing::AnswerProbe;

// The argument reader of a command that takes none.
ArgResult<NoArgs> no_args(const Args&) { return NoArgs{}; }

// A file that does not exist gives 0, so a test can assert that nothing was logged before the log
// has been created.
std::size_t count_lines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::size_t n = 0;
  for (std::string line; std::getline(file, line);) ++n;
  return n;
}

// Gives each test a fresh directory, log file and app state. Log counts therefore start at zero in
// each test, but add up within one.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    app = app::testing::make_test_app_state(dir.path());
    install(app);
  }
  // The boot state is installed outside the fixture, so it has to be taken away again or it would
  // still be there for the next test.
  void TearDown() override { install_boot_state(nullptr); }

  void install(std::shared_ptr<app::AppState> state) {
    auto boot = std::make_shared<BootState>();
    boot->log_path = log_path;
    boot->boot_result = std::move(state);
    install_boot_state(boot);
  }
  // Replaces the state from SetUp with a failed start that logs to the same file.
  void install_failed(app::AppError error) {
    install_boot_state(std::make_shared<BootState>(BootState{log_path, std::unexpected(std::move(error))}));
  }

  // Must stay ahead of log_path, whose initializer calls dir.path(). Members are destroyed in
  // reverse order, so the fixture's hold on app is released before the directory object goes.
  rv::testing::TempDir dir;
  std::filesystem::path log_path = dir.path() / "logs" / "rivano.log";
  std::shared_ptr<app::AppState> app;
};

struct TokenArgs {
  std::string token;
};

ArgResult<TokenArgs> read_token(const Args& args) {
  RV_ASSIGN(auto token, args.get("token", app::wire::read_text));
  return TokenArgs{std::move(token)};
}

// Comparing addresses shows that lookup returns the table's own row and not merely one with an
// equal name. Among the refused names, the empty one, the single letter and the 26-letter one fail
// on length alone; Boot_status has the right length and fails on its bytes.
TEST(CommandTable, MatchesWholeNamesOnly) {
  for (const auto& entry : command_table()) {
    EXPECT_EQ(find_command(entry.name), &entry) << entry.name;
  }
  ASSERT_NE(find_command("boot_status"), nullptr);
  for (std::string_view refused :
       {"", "b", "Boot_status", "boot_status ", "boot_statu", "boot_statuses", "token", "line_id",
        "abcdefghijklmnopqrstuvwxyz"}) {
    EXPECT_EQ(find_command(refused), nullptr) << refused;
  }
}

// Whether the thread is asleep (blocked on a lock or a condition), as the kernel sees it.
bool asleep(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  // The thread name stands in parentheses and may itself contain spaces or a closing one, so the
  // last is searched for: in "7 (a) b) S 1" the state letter is two places after it. An unreadable
  // file leaves the text empty and counts as not asleep.
  const auto name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'S';
}

// Once every worker of the command pool runs a task queued now, every task queued before has
// finished: nothing it does (an answer) can come later.
void wait_for_earlier_tasks() {
  // The extra count is for the calling thread: a pool of 4 gives a latch of 5. Shared ownership
  // keeps the latch alive for workers still leaving the wait after this function has returned.
  auto all_running = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(command_pool().size()) + 1);
  for (std::size_t i = 0; i < command_pool().size(); ++i) {
    // A worker that arrives stays blocked until all have arrived, so no worker can take two of
    // these tasks and leave another one unchecked.
    command_pool().spawn([all_running] { all_running->arrive_and_wait(); });
  }
  all_running->arrive_and_wait();
}

// Start-up runs beside the window's creation; a command that arrives meanwhile waits for it.
TEST_F(Dispatcher, CommandsWaitForAStartUpUnderWay) {
  // Undoes the state from SetUp, so that the command finds a start-up that has begun but has no
  // result yet.
  install_boot_state(nullptr);
  begin_boot();
  Answer answer;
  // Zero means that the command thread has not published its id yet; the polling loop must not
  // look up a thread before then.
  std::atomic<pid_t> thread = 0;
  std::jthread command([&] {
    thread = gettid();
    run_command(*find_command("boot_status"), answer.call("boot_status"));
  });
  // The command either answers without waiting or falls asleep until start-up ends.
  while (thread == 0 || (answer.answers() == 0 && !asleep(thread))) std::this_thread::sleep_for(1ms);
  // Tells the loop's two exits apart: a command that answered without waiting would have ended the
  // loop too, and fails here.
  EXPECT_EQ(answer.answers(), 0);
  install(app);
  const Reply reply = answer.get();
  EXPECT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(json::parse(reply.json)["needs_setup"], true);
}

// The capital letter makes the name unknown, since matching is case-sensitive. Passing
// std::move(call) only offers the call: invoke_handler returns false before moving anything out of
// it, which is why the responder can still be inspected afterwards.
TEST_F(Dispatcher, UnknownCommandIsNotTakenAndNotAnswered) {
  Answer answer;
  Call call = answer.call("Login");
  EXPECT_FALSE(invoke_handler(std::move(call)));
  EXPECT_EQ(answer.answers(), 0);
  EXPECT_TRUE(call.respond);  // left with the shell, which answers itself
}

// The body would succeed with 1 if it were reached, so a failed reply shows that reading stopped
// the command. The error is a bare JSON string, unlike the object with code and message that app
// errors use.
TEST_F(Dispatcher, UnreadableArgumentsAnswerThePlainText) {
  auto body = [](app::AppState&, TokenArgs) -> app::AppResult<json> { return json(1); };
  const struct {
    const char* name;
    const char* args;
    std::string text;
  } cases[] = {
      {"missing key", "{}",
       "invalid args `token` for command `get_settings`: command get_settings missing required key token"},
      {"no arguments at all", "",
       "invalid args `token` for command `get_settings`: command get_settings missing required key token"},
      {"wrong type", R"({"token":5})",
       "invalid args `token` for command `get_settings`: invalid type: integer `5`, expected a string"},
      {"null for a text", R"({"token":null})",
       "invalid args `token` for command `get_settings`: invalid type: unit value, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    Call call = answer.call("get_settings", c.args);
    serve(call, read_token, body);
    Reply reply = answer.get();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(json::parse(reply.json), json(c.text));
  }
  // Argument errors leave no trace in the log, for any of the cases.
  EXPECT_EQ(count_lines(log_path), 0u);
}

TEST_F(Dispatcher, ArgumentsAreReadBeforeTheBootError) {
  install_failed(app::AppError::internal("wrong database key or not a Orvanta Crest database"));
  bool ran = false;
  auto body = [&](app::AppState&, TokenArgs) -> app::AppResult<json> { ran = true; return json(1); };

  Answer bad_args;
  Call first = bad_args.call("me");
  serve(first, read_token, body);
  // A string and not an object: with both faults present, the argument error wins over the boot
  // error.
  EXPECT_TRUE(json::parse(bad_args.get().json).is_string());
  EXPECT_EQ(count_lines(log_path), 0u);

  Answer booted;
  Call second = booted.call("me", R"({"token":"t"})");
  serve(second, read_token, body);
  Reply reply = booted.get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json,
            R"({"code":"internal","message":"wrong database key or not a Orvanta Crest database"})");
  EXPECT_FALSE(ran);
  EXPECT_EQ(count_lines(log_path), 1u);  // under the command's own name

  Answer silent;
  Call third = silent.call("save_pdf", R"({"token":"t"})");
  serve(third, read_token, body, Logging::Silent);
  EXPECT_FALSE(silent.get().ok);
  // Still 1 from the call before: Silent holds back the log line but not the error reply.
  EXPECT_EQ(count_lines(log_path), 1u);
}

// The expected log counts are running totals over one file, not per case. The internal error
// therefore has to stay last, or the cases after it would need a count of 1 as well.
TEST_F(Dispatcher, BodiesAnswerValuesOrErrorsAndOnlyInternalIsLogged) {
  const struct {
    const char* name;
    app::AppResult<json> outcome;
    bool ok;
    std::string json_text;
    std::size_t log_lines;
  } cases[] = {
      {"value", json{{"a", 1}}, true, R"({"a":1})", 0},
      {"validation", std::unexpected(app::AppError::validation("Name is required")), false,
       R"({"code":"validation","message":"Name is required"})", 0},
      {"internal", std::unexpected(app::AppError::internal("database: disk I/O error")), false,
       R"({"code":"internal","message":"database: disk I/O error"})", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    Call call = answer.call("save_customer");
    serve(call, no_args, [&](app::AppState&, NoArgs) { return c.outcome; });
    Reply reply = answer.get();
    EXPECT_EQ(reply.ok, c.ok);
    EXPECT_EQ(reply.json, c.json_text);
    EXPECT_EQ(count_lines(log_path), c.log_lines);
  }

  Answer none;
  Call call = none.call("lock");
  // A body may take the command context in place of the app state, and a void result is still
  // answered, as null.
  serve(call, no_args, [](const CommandContext&, NoArgs) -> app::AppResult<void> { return {}; });
  EXPECT_EQ(none.get().json, "null");
}

// Calls serve directly, so the exception is contained there and not by run_command.
TEST_F(Dispatcher, AFaultInsideABodyIsContainedAndPoisonsTheLockItHeld) {
  Answer answer;
  Call call = answer.call("post_bill");
  serve(call, no_args, [](app::AppState& state, NoArgs) -> app::AppResult<json> {
    // Held in a local so that the lock is still owned when the exception unwinds the body; a
    // temporary would have released it before the throw.
    auto db = app::lock_db(state);
    throw std::runtime_error("boom");
  });
  Reply reply = answer.get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"({"code":"internal","message":"unexpected failure: boom"})");
  EXPECT_EQ(answer.answers(), 1);
  EXPECT_EQ(app::lock_db(*app).error().message, "database lock poisoned");
  EXPECT_EQ(count_lines(log_path), 1u);
}

// These handlers go through run_command, which wraps the responder so that only the first reply
// passes and keeps a copy for its own failure reply.
TEST_F(Dispatcher, AHandlerThatThrowsStillAnswersOnce) {
  // Bodies that do their own answering (not through serve) are contained as well.
  const struct {
    const char* name;
    RowHandler handler;
    bool ok;
    std::string json_text;
  } cases[] = {
      {"throws before answering", [](const CommandRow&, Call&&) { throw std::runtime_error("boom"); }, false,
       R"({"code":"internal","message":"unexpected failure: boom"})"},
      {"throws something odd", [](const CommandRow&, Call&&) { throw 42; }, false,
       R"({"code":"internal","message":"unexpected failure"})"},
      {"answers, then throws",
       [](const CommandRow&, Call&& call) {
         // The reply sets the shared answered flag, so the failure reply for the later exception
         // is dropped and null stands.
         answer_null(call);
         throw std::runtime_error("late");
       },
       true, "null"},
      {"moves the call away, then throws",
       [](const CommandRow&, Call&& call) {
         // The moved call is destroyed during unwinding; the reply then comes from the responder
         // copy made before the handler ran.
         Call taken = std::move(call);
         throw std::runtime_error("gone");
       },
       false, R"({"code":"internal","message":"unexpected failure: gone"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    // Built by hand and not looked up, so the real command of that name never runs.
    const CommandRow row{.name = "sale_detail", .guard = Guard::none(), .run = c.handler};
    EXPECT_NO_THROW(run_command(row, answer.call("sale_detail")));
    Reply reply = answer.get();
    EXPECT_EQ(reply.ok, c.ok);
    EXPECT_EQ(reply.json, c.json_text);
    EXPECT_EQ(answer.answers(), 1);
  }
}

TEST_F(Dispatcher, CommandsRunInParallelAndAnswerOnce) {
  // Every task waits until all have started: this only finishes when they run side by side.
  constexpr int kTasks = 4;
  // With fewer workers than tasks the latch could never reach zero and the test would hang, so it
  // stops here instead.
  ASSERT_GE(command_pool().size(), static_cast<std::size_t>(kTasks));
  std::latch all_started(kTasks);
  std::vector<std::unique_ptr<Answer>> answers;
  for (int i = 0; i < kTasks; ++i) {
    answers.push_back(std::make_unique<Answer>());
    // The index is copied because the loop moves on while the task runs; the latch is shared by
    // reference, and collecting every answer below keeps this scope alive until each task has
    // passed it.
    command_pool().spawn([&, call = answers.back()->call("list_sales"), i]() mutable {
      serve(call, no_args, [&](app::AppState&, NoArgs) -> app::AppResult<json> {
        all_started.arrive_and_wait();
        return json(i);
      });
    });
  }
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(answers[i]->get().json, std::to_string(i));

  // The real table through invoke_handler: every call answered exactly once.
  constexpr int kCalls = 24;
  std::vector<std::unique_ptr<Answer>> many;
  for (int i = 0; i < kCalls; ++i) {
    many.push_back(std::make_unique<Answer>());
    ASSERT_TRUE(invoke_handler(many.back()->call("boot_status")));
  }
  for (auto& a : many) {
    Reply reply = a->get();
    EXPECT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, R"({"needs_setup":true,"shop_name":"","app_version":"0.1.3"})");
  }
  // A second reply could arrive after get has returned the first, so the counts are checked only
  // once the queued commands have finished.
  wait_for_earlier_tasks();
  for (auto& a : many) EXPECT_EQ(a->answers(), 1);
}

}  // namespace
}  // namespace rv::desktop
