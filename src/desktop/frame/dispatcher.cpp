#include <atomic>
#include <memory>

#include "desktop/frame/call.hpp"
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

}  // namespace

bool invoke_handler(Call&& call) {
  const CommandEntry* entry = find_command(call.command);
  if (!entry) return false;
  call.respond = answer_once(std::move(call.respond));
  if (entry->run_on == RunOn::Caller) {
    entry->handler(std::move(call));
    return true;
  }
  command_pool().spawn(
      [handler = entry->handler, call = std::move(call)]() mutable { handler(std::move(call)); });
  return true;
}

}  // namespace rv::desktop
