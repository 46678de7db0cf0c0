/*
 * Counts failures per token in one process-wide map, with a mutex held for the whole of each call.
 */
#include "app/auth/unlock_failures.hpp"

#include <map>
#include <mutex>
#include <string>

namespace rv::app {
namespace {

std::mutex g_mutex;
// std::less<> lets find take a string_view without building a std::string first.
std::map<std::string, int, std::less<>> g_failures;

}  // namespace

int note_unlock_failure(std::string_view token) {
  std::lock_guard lock(g_mutex);
  auto it = g_failures.find(token);
  if (it == g_failures.end()) it = g_failures.emplace(std::string(token), 0).first;
  return ++it->second;
}

void forget_unlock_failures(std::string_view token) {
  std::lock_guard lock(g_mutex);
  auto it = g_failures.find(token);
  if (it != g_failures.end()) g_failures.erase(it);
}

}  // namespace rv::app
