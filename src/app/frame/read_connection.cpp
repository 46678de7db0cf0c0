#include "app/frame/read_connection.hpp"

#include <map>
#include <mutex>

namespace rv::app {
namespace {

// The pools by their state, held weakly: the state's write connection owns its pool (below),
// so the read connections close with it. The weak reference to the state tells a live owner
// from a later state that happens to sit at the same address.
class ReadPools {
 public:
  void add(const std::shared_ptr<AppState>& app, const std::shared_ptr<storage::ReadPool>& pool) {
    std::lock_guard lock(mutex_);
    std::erase_if(pools_, [](const auto& item) { return item.second.owner.expired() || item.second.pool.expired(); });
    pools_[app.get()] = {app, pool};
  }

  std::shared_ptr<storage::ReadPool> find(const AppState& app) {
    std::lock_guard lock(mutex_);
    auto it = pools_.find(&app);
    if (it == pools_.end()) return nullptr;
    if (it->second.owner.lock().get() != &app) {
      pools_.erase(it);
      return nullptr;
    }
    return it->second.pool.lock();
  }

 private:
  struct Entry {
    std::weak_ptr<AppState> owner;
    std::weak_ptr<storage::ReadPool> pool;
  };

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
  const auto pool = std::make_shared<storage::ReadPool>();
  {
    // The write connection keeps the pool through a function registered on it, whose
    // destructor the engine runs as the connection closes: the readers close with the state.
    auto writer = lock_db(*app);
    if (!writer) return std::unexpected(std::move(writer).error());
    auto* owner = new std::shared_ptr<storage::ReadPool>(pool);
    const int rc = sqlite3_create_function_v2(
        (*writer)->raw(), "rv_read_connections", 0, SQLITE_UTF8, owner,
        [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }, nullptr, nullptr,
        [](void* kept) { delete static_cast<std::shared_ptr<storage::ReadPool>*>(kept); });
    if (rc != SQLITE_OK) return std::unexpected(map_storage_error(storage::StorageError((*writer)->last_error())));
  }
  read_pools().add(app, pool);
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
