#include <atomic>
#include <exception>
#include <memory>

#include "app/base/app_error.hpp"
#include "desktop/frame/call.hpp"
#include "desktop/frame/command_handler.hpp"
#include "desktop/frame/command_table.hpp"
#include "desktop/frame/worker_pool.hpp"

namespace rv::desktop {

namespace {

// However a handler ends, the page's promise is resolved at most once.
Responder answer_once(Responder respond) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [respond = std::move(respond), answered](Reply reply) {
    if (answered->exchange(true)) return;
    if (respond) respond(std::move(reply));
  };
}

void answer_failure(const Responder& respond, const std::exception* error) noexcept {
  try {
    if (respond) respond(Reply{false, app::serialize_app_error(unexpected_failure(error))});
  } catch (...) {
    // The page gets no answer; the thread that delivered the call must survive.
  }
}

template <class Run>
void run_contained(Call&& call, Run&& run) {
  call.respond = answer_once(std::move(call.respond));
  // A copy taken before the command can move the call away; it shares the answered flag.
  const Responder respond = call.respond;
  try {
    run(std::move(call));
  } catch (const std::exception& e) {
    answer_failure(respond, &e);
  } catch (...) {
    answer_failure(respond, nullptr);
  }
}

}  // namespace

void run_command(const CommandRow& row, Call&& call) {
  run_contained(std::move(call), [&row](Call&& c) { row.run(row, std::move(c)); });
}

bool invoke_handler(Call&& call) {
  const CommandRow* row = find_command(call.command);
  if (!row) return false;
  if (row->run_on == RunOn::Caller) {
    run_command(*row, std::move(call));
    return true;
  }
  // Rows live in the table for the whole run, so the task may keep a reference.
  command_pool().spawn([row, call = std::move(call)]() mutable { run_command(*row, std::move(call)); });
  return true;
}

}  // namespace rv::desktop
