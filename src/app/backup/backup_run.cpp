#include "app/backup/backup_run.hpp"

#include <limits>
#include <mutex>
#include <vector>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "app/backup/drives.hpp"
#include "app/base/backup_error_map.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/connection.hpp"
#include "storage/encoding.hpp"
#include "storage/backup/backup_copy.hpp"
#include "storage/backup/backup_listing.hpp"
#include "storage/backup/backup_marks.hpp"
#include "storage/backup/database_pages.hpp"
#include "storage/backup/image_reader.hpp"
#include "storage/backup/run_lock.hpp"
#include "storage/meta.hpp"
#include "storage/migrations.hpp"
#include "storage/secret_store.hpp"

namespace rv::app {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kGiB = 1024 * kMiB;
constexpr std::uint64_t kLocalSpareBytes = 20 * kMiB;
constexpr std::uint64_t kCopySpareBytes = 5 * kMiB;

// What the final entry of a run records.
struct RunRecord {
  std::optional<storage::RowId> user;
  BackupKind kind = BackupKind::Manual;
  std::uint64_t size = 0;
  bool copied = false;
  bool on_pendrive = false;
  bool copies_failed = false;
  std::int64_t copies_at = 0;
  std::int64_t image_mark = 0;  // the audit log's last row when the image was taken
};

// The entry and the audit mark. The mark moves past the run's own entry only when nothing but
// backup bookkeeping was appended since the image, so changes made while the file was written
// and copied still count as not backed up.
storage::StorageResult<void> write_run_record(storage::Db& db, const RunRecord& run) {
  RV_ASSIGN(auto tx, storage::Transaction::begin(db));
  if (run.on_pendrive && !run.copies_failed) {
    RV_TRY(storage::meta_set(db, kLastPendriveBackupAtKey, std::to_string(run.copies_at)));
    RV_TRY(storage::meta_delete(db, kPendriveErrorKey));
  }
  nlohmann::json detail = {{"copies", run.copied ? 2 : 1},
                           {"kind", backup_kind_text(run.kind)},
                           {"pendrive", run.on_pendrive},
                           {"size", run.size}};
  RV_TRY(storage::append_audit(db, run.user, "backup.create", std::nullopt, detail));
  RV_ASSIGN(std::int64_t last, storage::last_audit_row(db));
  RV_ASSIGN(std::int64_t others, storage::count_changes_between(db, run.image_mark, last));
  const std::int64_t mark = others == 0 ? last : run.image_mark;
  RV_TRY(storage::meta_set(db, kBackupAuditMarkKey, std::to_string(mark)));
  return tx.commit();
}

// The image under the lock: schema version, audit mark and the database's image. The
// compression and sealing of the image run after the lock is released.
struct Image {
  std::int64_t schema_version = 0;
  std::int64_t audit_mark = 0;
  storage::BackupImage image;
};

// The schema version and the audit mark the image is taken at, read under the lock.
AppResult<void> read_marks(storage::Db& db, Image& image) {
  RV_ASSIGN(image.schema_version, read_or_map(storage::ensure_migrations_table(db)));
  RV_ASSIGN(image.audit_mark, read_or_map(storage::last_audit_row(db)));
  return {};
}

// A second connection to the live file, keyed from the key store; none when the store does not
// hand the key over (then the image is taken on the shared connection). Only the file's name is
// read under the lock: the key store and the opening take their own time.
std::optional<storage::Db> open_reader(AppState& app) {
  std::string file;
  {
    auto db = lock_db(app);
    if (!db) return std::nullopt;
    if (const char* name = sqlite3_db_filename((**db).raw(), "main")) file = name;
  }
  if (file.empty() || !app.secrets) return std::nullopt;
  auto key = app.secrets->read_secret(storage::kDatabaseKeyName);
  if (!key || !*key) return std::nullopt;
  auto reader = storage::open_database(file, **key);
  storage::wipe(**key);
  if (!reader) return std::nullopt;
  return std::move(*reader);
}

// The image from a read transaction on a second connection: the shared connection is held
// only for the schema version, the audit mark and the start of that transaction, so the
// counter goes on billing while the image is exported. Nothing under that hold waits for a
// reader: a report's read transaction can last seconds.
std::optional<AppResult<Image>> take_image_beside(AppState& app, const storage::BackupKeys& keys,
                                                  const fs::path& folder) {
  std::optional<storage::Db> reader = open_reader(app);
  if (!reader) return std::nullopt;
  auto prepared = storage::prepare_image_reader(std::move(*reader), keys, folder);
  if (!prepared) return std::unexpected(map_backup_error(prepared.error()));
  Image image;
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    if (auto read = read_marks(*db, image); !read) return std::unexpected(std::move(read).error());
    if (auto begun = prepared->begin(); !begun) return std::unexpected(map_backup_error(begun.error()));
  }
  auto taken = prepared->take();
  if (!taken) return std::unexpected(map_backup_error(taken.error()));
  image.image = std::move(*taken);
  return image;
}

AppResult<Image> take_image(AppState& app, const storage::BackupKeys& keys, const fs::path& folder) {
  if (auto beside = take_image_beside(app, keys, folder)) return std::move(*beside);
  RV_ASSIGN(DbGuard db, lock_db(app));
  Image image;
  RV_TRY(read_marks(*db, image));
  auto taken = storage::take_backup_image(*db, keys, folder);
  unlock_db(std::move(db));
  if (!taken) return std::unexpected(map_backup_error(taken.error()));
  image.image = std::move(*taken);
  return image;
}

// The copies of a run and how they went.
struct Copies {
  std::optional<BackupResult> first;
  bool on_pendrive = false;
  std::optional<std::string> last_failure;
};

AppResult<Copies> copy_to_targets(AppState& app, const BackupResult& local,
                                  const std::vector<fs::path>& targets) {
  Copies copies;
  const std::vector<Volume> volumes = app.drives->mounted_volumes();
  for (const fs::path& target : targets) {
    const std::uint64_t need = saturating_add(saturating_times(local.size, 2), kCopySpareBytes);
    if (auto free = app.drives->free_space(target); free && *free < need) {
      copies.last_failure = fmt::format(
          "{} is full ({} free, about {} needed). Delete old files or use a bigger pendrive.",
          domain::utf8_lossy(target.native()), format_backup_size(*free), format_backup_size(need));
      continue;
    }
    RV_ASSIGN(storage::BackupKeys keys, load_backup_keys(app));
    // Held through the copy and its pruning; a killed copy's part file goes when it is taken.
    auto target_lock = storage::lock_backup_folder(target);
    if (!target_lock) {
      copies.last_failure = map_backup_error(target_lock.error()).message;
      continue;
    }
    auto copy = storage::copy_backup_to_folder(local.path, target, keys.bmk);
    if (!copy) {
      copies.last_failure = map_backup_error(copy.error()).message;
      continue;
    }
    if (auto pruned = storage::prune_backup_files(target); !pruned) {
      copies.last_failure = map_backup_error(pruned.error()).message;
      continue;
    }
    for (const Volume& volume : volumes) {
      if (path_within(target, volume.path)) copies.on_pendrive = true;
    }
    if (!copies.first) copies.first = std::move(*copy);
  }
  return copies;
}

// The local half of a run: space, image, file, verification and the recorded times. The
// backup folder stays locked until the run ends: the copies read their file back beside it.
struct LocalBackup {
  BackupResult file;
  fs::path folder;
  std::int64_t audit_mark = 0;
  storage::BackupFolderLock folder_lock;
};

AppResult<LocalBackup> write_local_backup(AppState& app, BackupKind kind) {
  RV_ASSIGN(storage::BackupKeys keys, load_backup_keys(app));
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(fs::path folder, resolve_backup_folder(app));
  RV_ASSIGN(std::uint64_t estimate, estimate_backup_size(app, folder));
  const std::uint64_t need = saturating_add(saturating_times(estimate, 2), kLocalSpareBytes);
  if (auto free = app.drives->free_space(folder); free && *free < need) {
    return std::unexpected(validation_error(fmt::format(
        "Not enough space on this computer to save a backup ({} free, about {} needed). Free "
        "up space or choose another backup folder in Settings \u2192 Backup.",
        format_backup_size(*free), format_backup_size(need))));
  }
  auto folder_lock = storage::lock_backup_folder(folder);
  if (!folder_lock) return std::unexpected(map_backup_error(folder_lock.error()));
  const std::int64_t created_at = domain::now_ms();
  RV_ASSIGN(Image image, take_image(app, keys, folder));
  // Sealed, written and verified without the lock: these read only the image and the file.
  auto payload = storage::seal_backup_image(std::move(image.image), keys);
  if (!payload) return std::unexpected(map_backup_error(payload.error()));
  const storage::ManifestFacts facts{app.app_version, settings.shop_name, image.schema_version,
                                     created_at};
  auto written = storage::store_backup_payload(*payload, keys, folder, facts);
  if (!written) return std::unexpected(map_backup_error(written.error()));
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_TRY(read_or_map(record_backup_times(*db, created_at, kind)));
  }
  return LocalBackup{std::move(*written), std::move(folder), image.audit_mark, std::move(*folder_lock)};
}

bool same_path(const fs::path& a, const fs::path& b) { return path_within(a, b) && path_within(b, a); }

}  // namespace

std::string_view backup_kind_text(BackupKind kind) {
  switch (kind) {
    case BackupKind::Manual: return "manual";
    case BackupKind::Daily: return "daily";
    case BackupKind::Snapshot: return "snapshot";
  }
  return "manual";
}

std::string write_failure_json(const Failure& failure) {
  nlohmann::ordered_json out;
  out["at"] = failure.at;
  out["message"] = failure.message;
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

storage::StorageResult<Failure> read_failure_json(std::string_view text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  const nlohmann::json* at = nullptr;
  const nlohmann::json* message = nullptr;
  if (value.is_object()) {
    if (auto it = value.find("at"); it != value.end()) at = &*it;
    if (auto it = value.find("message"); it != value.end()) message = &*it;
  } else if (value.is_array() && value.size() == 2) {
    at = &value[0];
    message = &value[1];
  }
  const bool at_ok = at && at->is_number_integer() &&
                     !(at->is_number_unsigned() &&
                       at->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (!at_ok || !message || !message->is_string()) {
    return std::unexpected(storage::JsonError{"invalid backup failure record"});
  }
  return Failure{at->get<std::int64_t>(), message->get<std::string>()};
}

AppResult<std::optional<std::string>> read_meta_value(AppState& app, std::string_view key) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  return read_or_map(storage::meta_get(*db, key));
}

AppResult<storage::BackupKeys> load_backup_keys(AppState& app) {
  RV_ASSIGN(std::optional<std::string> stored, read_meta_value(app, kBackupKeysKey));
  if (!stored) return std::unexpected(validation_error("Backup is not set up"));
  auto keys = storage::read_backup_keys(*stored);
  storage::wipe(*stored);
  if (!keys) return std::unexpected(map_storage_error(storage::JsonError{keys.error()}));
  return std::move(*keys);
}

AppResult<fs::path> resolve_backup_folder(AppState& app) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  const std::string_view chosen = domain::trim_unicode(settings.backup_dir);
  if (!chosen.empty()) return fs::path(std::string(chosen));
  return app.data_dir / "backups";
}

AppResult<std::uint64_t> estimate_backup_size(AppState& app, const fs::path& folder) {
  const auto files = storage::list_backup_files(folder);
  if (!files.empty()) return files.front().size;
  RV_ASSIGN(DbGuard db, lock_db(app));
  return read_or_map(storage::database_bytes(*db));
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_times(std::uint64_t value, std::uint64_t factor) {
  return factor != 0 && value > std::numeric_limits<std::uint64_t>::max() / factor
             ? std::numeric_limits<std::uint64_t>::max()
             : value * factor;
}

std::string format_backup_size(std::uint64_t bytes) {
  if (bytes < kGiB) return fmt::format("{} MB", std::max<std::uint64_t>(bytes / kMiB, 1));
  return fmt::format("{:.1f} GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
}

storage::StorageResult<void> record_backup_times(storage::Db& db, std::int64_t created_at,
                                                 BackupKind kind) {
  RV_ASSIGN(auto tx, storage::Transaction::begin(db));
  RV_TRY(storage::meta_set(db, kLastBackupAtKey, std::to_string(created_at)));
  if (kind != BackupKind::Snapshot) {
    RV_TRY(storage::meta_set(db, kLastDailyBackupAtKey, std::to_string(created_at)));
  }
  RV_TRY(storage::meta_delete(db, kBackupErrorKey));
  return tx.commit();
}

void record_backup_failure(AppState& app, std::string_view key, std::string_view message) {
  const Failure failure{domain::now_ms(), std::string(message)};
  nlohmann::json detail = {{"error", failure.message}, {"where", key}};
  // Nothing more to do when even the failure cannot be written down.
  (void)write_in_transaction(app, AuditNote{std::nullopt, "backup.failed", std::nullopt, std::move(detail)},
                             [&](storage::Db& db) { return storage::meta_set(db, key, write_failure_json(failure)); });
}

AppResult<BackupResult> make_backup(AppState& app, const std::optional<fs::path>& target,
                                    const std::optional<storage::RowId>& user, BackupKind kind) {
  // One run at a time: a run that finds another one going waits for it, then makes its own file.
  static std::mutex one_run;
  const std::lock_guard running(one_run);
  auto local = write_local_backup(app, kind);
  if (!local) {
    record_backup_failure(app, kBackupErrorKey, local.error().message);
    return std::unexpected(std::move(local.error()));
  }
  // The file is verified and recorded: a folder that cannot be thinned out is reported on its
  // own, so the schedule does not take the whole backup again at its next check.
  if (auto pruned = storage::prune_backup_files(local->folder); !pruned) {
    record_backup_failure(app, kBackupErrorKey, map_backup_error(pruned.error()).message);
  }

  RV_ASSIGN(const fs::path folder, resolve_backup_folder(app));
  std::vector<fs::path> targets;
  if (kind == BackupKind::Snapshot) {
    // none
  } else if (target) {
    if (!same_path(*target, folder)) targets.push_back(*target);
  } else {
    targets = find_pendrive_folders(app.drives->mounted_volumes(), folder);
  }
  RV_ASSIGN(Copies copies, copy_to_targets(app, local->file, targets));
  if (copies.last_failure) record_backup_failure(app, kPendriveErrorKey, *copies.last_failure);

  RunRecord run;
  run.user = user;
  run.kind = kind;
  run.size = local->file.size;
  run.copied = copies.first.has_value();
  run.on_pendrive = copies.on_pendrive;
  run.copies_failed = copies.last_failure.has_value();
  run.copies_at = domain::now_ms();
  run.image_mark = local->audit_mark;
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_TRY(read_or_map(write_run_record(*db, run)));
  }

  if (target && copies.last_failure) {
    return std::unexpected(validation_error(fmt::format(
        "Saved on this computer, but the copy to the pendrive/folder failed: {}", *copies.last_failure)));
  }
  return copies.first ? std::move(*copies.first) : std::move(local->file);
}

}  // namespace rv::app
