#include <atomic>
#include <exception>
#include <memory>

#include "app/frame/app_error.hpp"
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

}  // namespace

void run_command(CommandHandler handler, Call&& call) {
  call.respond = answer_once(std::move(call.respond));
  // A copy taken before the handler can move the call away; it shares the answered flag.
  const Responder respond = call.respond;
  try {
    handler(std::move(call));
  } catch (const std::exception& e) {
    answer_failure(respond, &e);
  } catch (...) {
    answer_failure(respond, nullptr);
  }
}

bool invoke_handler(Call&& call) {
  const CommandEntry* entry = find_command(call.command);
  if (!entry) return false;
  if (entry->run_on == RunOn::Caller) {
    run_command(entry->handler, std::move(call));
    return true;
  }
  command_pool().spawn([handler = entry->handler, call = std::move(call)]() mutable {
    run_command(handler, std::move(call));
  });
  return true;
}

}  // namespace rv::desktop
