#include "app/frame/read_connection.hpp"

#include <map>
#include <mutex>

namespace rv::app {
namespace {

// The pools by their state. The weak reference tells a live owner from a later state that
// happens to sit at the same address; a pool whose state is gone is closed at the next visit.
class ReadPools {
 public:
  std::shared_ptr<storage::ReadPool> find_or_add(const std::shared_ptr<AppState>& app) {
    std::lock_guard lock(mutex_);
    drop_orphans();
    Entry& entry = pools_[app.get()];
    if (!entry.pool) entry = {app, std::make_shared<storage::ReadPool>()};
    return entry.pool;
  }

  std::shared_ptr<storage::ReadPool> find(const AppState& app) {
    std::lock_guard lock(mutex_);
    auto it = pools_.find(&app);
    if (it == pools_.end()) return nullptr;
    if (it->second.owner.lock().get() != &app) {
      pools_.erase(it);
      return nullptr;
    }
    return it->second.pool;
  }

 private:
  struct Entry {
    std::weak_ptr<AppState> owner;
    std::shared_ptr<storage::ReadPool> pool;
  };
  void drop_orphans() { std::erase_if(pools_, [](const auto& item) { return item.second.owner.expired(); }); }

  std::mutex mutex_;
  std::map<const AppState*, Entry> pools_;
};

ReadPools& read_pools() {
  static ReadPools pools;
  return pools;
}

}  // namespace

AppResult<void> open_read_connections(const std::shared_ptr<AppState>& app, const std::filesystem::path& path,
                                      storage::DatabaseKeyView key) {
  const auto pool = read_pools().find_or_add(app);
  for (std::size_t i = 0; i < storage::kReadConnections; ++i) {
    auto reader = storage::open_read_connection(path, key);
    if (!reader) return std::unexpected(map_storage_error(reader.error()));
    pool->add(std::move(*reader));
  }
  return {};
}

AppResult<ReadGuard> read_db(AppState& app) {
  auto pool = read_pools().find(app);
  if (!pool || pool->empty()) {
    auto writer = lock_db(app);
    if (!writer) return std::unexpected(std::move(writer).error());
    return ReadGuard(std::move(*writer));
  }
  auto lease = pool->lend();
  if (!lease) return std::unexpected(map_storage_error(lease.error()));
  return ReadGuard(std::move(pool), std::move(*lease));
}

void end_read(ReadGuard&& guard) { guard.release(); }

}  // namespace rv::app
