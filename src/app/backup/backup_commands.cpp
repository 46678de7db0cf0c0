/*
 * Sits between the backup screen's commands and the code that does the work: it unpacks argument
 * records, runs the checks that belong to a command and maps storage errors to application ones.
 * Both ways of starting a manual backup meet in make_backup, with a chosen folder or with none.
 * The second half holds the JSON layouts, each a table built once on first use and shared by
 * reference afterwards. Nothing here keeps state between calls besides those tables.
 */
#include "app/backup/backup_commands.hpp"

#include <fmt/core.h>

#include "app/base/backup_error_map.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/day_close/day_close_store.hpp"
#include "storage/encoding.hpp"

namespace rv::app {

// Runs for each copy of the record, so each wipes its own secret; a string copied out of the
// record is not covered and needs its own wipe.
BackupFileArgs::~BackupFileArgs() { storage::wipe(secret); }

// The actor is unnamed because the answer does not depend on who asks; the same holds for
// backup_alerts.
AppResult<BackupStatus> backup_status(AppState& app, const Actor&) { return build_backup_status(app); }

AppResult<std::vector<BackupAlert>> backup_alerts(AppState& app, const Actor&) {
  return build_backup_alerts(app);
}

AppResult<RestoreTest> test_backup(AppState& app, const Actor& actor, const BackupFileArgs& args) {
  return test_backup_file(app, actor, args.path, args.secret);
}

// Works out the target folder and leaves the rest to make_backup. With dest "/mnt/usb", chosen
// becomes that path followed by kPendriveFolderName; with no dest, or "  ", it stays empty, which
// is also what backup_after_close passes.
AppResult<BackupResult> run_backup(AppState& app, const Actor& actor, const RunBackupArgs& args) {
  std::optional<std::filesystem::path> chosen;
  // Trimming serves the test alone: a dest with outer spaces keeps them in the path. The order
  // matters, since *args.dest may be read only once dest is known to hold a value.
  if (args.dest && !domain::trim_unicode(*args.dest).empty()) {
    chosen = std::filesystem::path(*args.dest) / kPendriveFolderName;
  }
  return make_backup(app, chosen, actor.user_id, BackupKind::Manual);
}

AppResult<Manifest> stage_restore(AppState& app, const Actor& actor, const BackupFileArgs& args) {
  return stage_backup_restore(app, actor, args.path, args.secret);
}

AppResult<BackupResult> backup_after_close(AppState& app, const Actor& actor) {
  // Read once, before the lock. Past midnight this is already the new day, so a close saved for
  // the evening before does not count.
  const std::string today = domain::today_text();
  {
    // The inner block ends the guard's life before make_backup starts, so the backup does not run
    // while this function holds the database lock.
    RV_ASSIGN(DbGuard db, lock_db(app));
    // Two outcomes are kept apart: a failed read returns its mapped error here, while a good read
    // with no row gives an empty value, caught on the next line.
    RV_ASSIGN(auto close, read_or_map(storage::find_day_close(*db, today)));
    if (!close) return std::unexpected(validation_error("Close the day first"));
  }
  return make_backup(app, std::nullopt, actor.user_id, BackupKind::Manual);
}

AppResult<Manifest> inspect_backup(const BackupPathArgs& args) {
  auto contents = storage::read_backup_header(args.path);
  if (!contents) return std::unexpected(map_backup_error(contents.error()));
  return std::move(contents->manifest);
}

}  // namespace rv::app

namespace rv::app::wire {
namespace {

// A backup's local date and time as "%Y-%m-%dT%H:%M:%S" (its name holds whole seconds).
struct TakenAt {
  using value_type = storage::BackupTakenAt;
  // Rearranges the text into a backup file name and lets parse_backup_file_name judge it, so both
  // forms share one set of date rules. For 2024-03-09T18:05:07 the pieces put 20240309 and 180507
  // into the name.
  static ReadResult<value_type> read(const Json& value) {
    auto text = Text::read(value);
    if (!text) return std::unexpected(std::move(text).error());
    const std::string& t = *text;
    // The length is checked first: it guarantees that the fixed positions used below, the last
    // being 17 and 18, lie inside the string.
    if (t.size() == 19 && t[10] == 'T') {
      std::string name = "Rivano-" + t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + "-" + t.substr(11, 2) +
                         t.substr(14, 2) + t.substr(17, 2) + ".rvbak";
      // The name drops these four separators, so the parser cannot see them; without this test
      // 2024/03/09T18.05.07 would pass as well.
      if (t[4] == '-' && t[7] == '-' && t[13] == ':' && t[16] == ':') {
        if (auto parsed = storage::parse_backup_file_name(name)) return *parsed;
      }
    }
    // Wrong length, wrong separators and a name the parser rejects all end here with one message.
    return std::unexpected(invalid_value(describe_found(value), "a local date and time"));
  }
  // Pads to two digits, so 9:05:07 is written 09:05:07; read takes exactly 19 characters and would
  // refuse a shorter form.
  static void write(std::string& out, const value_type& at) {
    write_string(out, fmt::format("{}T{:02}:{:02}:{:02}", domain::format_date(at.date), at.hour, at.minute, at.second));
  }
};

}  // namespace

// The secret is read into the record itself, whose destructor wipes it.
template <>
const RecordSpec<BackupFileArgs>& WireRecord<BackupFileArgs>::layout() {
  static const RecordSpec<BackupFileArgs> fields{
      "BackupFileArgs",
      {field<Text>("path", Presence::Required, &BackupFileArgs::path),
       field<Text>("secret", Presence::Required, &BackupFileArgs::secret)}};
  return fields;
}

template <>
const RecordSpec<BackupPathArgs>& WireRecord<BackupPathArgs>::layout() {
  static const RecordSpec<BackupPathArgs> fields{
      "BackupPathArgs", {field<Text>("path", Presence::Required, &BackupPathArgs::path)}};
  return fields;
}

template <>
const RecordSpec<RunBackupArgs>& WireRecord<RunBackupArgs>::layout() {
  static const RecordSpec<RunBackupArgs> fields{
      "RunBackupArgs", {field<Opt<Text>>("dest", Presence::Optional, &RunBackupArgs::dest)}};
  return fields;
}

template <>
const RecordSpec<ChangeBackupPasswordArgs>& WireRecord<ChangeBackupPasswordArgs>::layout() {
  static const RecordSpec<ChangeBackupPasswordArgs> fields{
      "ChangeBackupPasswordArgs",
      {field<Text>("password", Presence::Required, &ChangeBackupPasswordArgs::password),
       field<Text>("current", Presence::Required, &ChangeBackupPasswordArgs::current)}};
  return fields;
}

template <>
const RecordSpec<BackupPasswordArgs>& WireRecord<BackupPasswordArgs>::layout() {
  static const RecordSpec<BackupPasswordArgs> fields{
      "BackupPasswordArgs", {field<Text>("password", Presence::Required, &BackupPasswordArgs::password)}};
  return fields;
}

// size is an unsigned 64-bit value, so files of 4 GiB and more still fit.
template <>
const RecordSpec<storage::BackupResult>& WireRecord<storage::BackupResult>::layout() {
  using R = storage::BackupResult;
  static const RecordSpec<R> fields{"BackupResult",
                                  {field<Text>("path", Presence::Required, &R::path),
                                   field<U64>("size", Presence::Required, &R::size),
                                   field<Flag>("verified", Presence::Required, &R::verified)}};
  return fields;
}

template <>
const RecordSpec<storage::Kdf>& WireRecord<storage::Kdf>::layout() {
  using R = storage::Kdf;
  static const RecordSpec<R> fields{"Kdf",
                                  {field<U32>("m_kib", Presence::Required, &R::m_kib),
                                   field<U32>("t", Presence::Required, &R::t),
                                   field<U32>("p", Presence::Required, &R::p)}};
  return fields;
}

// inspect_backup and stage_restore both answer with this record. The lengths are unsigned 64-bit,
// while created_at and schema_version are signed; the salts, wrapped keys and checksum travel as
// text, and the kdf settings as a nested object.
template <>
const RecordSpec<storage::Manifest>& WireRecord<storage::Manifest>::layout() {
  using R = storage::Manifest;
  static const RecordSpec<R> fields{"Manifest",
                                  {field<U32>("format", Presence::Required, &R::format),
                                   field<I64>("created_at", Presence::Required, &R::created_at),
                                   field<Text>("app_version", Presence::Required, &R::app_version),
                                   field<I64>("schema_version", Presence::Required, &R::schema_version),
                                   field<Text>("shop_name", Presence::Required, &R::shop_name),
                                   field<Text>("payload_sha256", Presence::Required, &R::payload_sha256),
                                   field<U64>("payload_len", Presence::Required, &R::payload_len),
                                   field<U64>("plain_len", Presence::Required, &R::plain_len),
                                   field<Rec<storage::Kdf>>("kdf", Presence::Required, &R::kdf),
                                   field<Text>("salt_pw", Presence::Required, &R::salt_pw),
                                   field<Text>("wrapped_pw", Presence::Required, &R::wrapped_pw),
                                   field<Text>("salt_rk", Presence::Required, &R::salt_rk),
                                   field<Text>("wrapped_rk", Presence::Required, &R::wrapped_rk)}};
  return fields;
}

// taken_at goes through TakenAt, so this local time is sent as text, unlike the integer times in
// the other records.
template <>
const RecordSpec<storage::BackupFile>& WireRecord<storage::BackupFile>::layout() {
  using R = storage::BackupFile;
  static const RecordSpec<R> fields{"BackupFile",
                                  {field<Text>("path", Presence::Required, &R::path),
                                   field<Text>("name", Presence::Required, &R::name),
                                   field<TakenAt>("taken_at", Presence::Required, &R::taken_at),
                                   field<U64>("size", Presence::Required, &R::size)}};
  return fields;
}

template <>
const RecordSpec<Volume>& WireRecord<Volume>::layout() {
  static const RecordSpec<Volume> fields{"Volume",
                                       {field<Text>("name", Presence::Required, &Volume::name),
                                        field<Text>("path", Presence::Required, &Volume::path)}};
  return fields;
}

// The last-time fields and free_bytes are optional, which keeps none distinct from 0. The two
// lists are required: with no files or volumes, an empty list is still expected.
template <>
const RecordSpec<BackupStatus>& WireRecord<BackupStatus>::layout() {
  using R = BackupStatus;
  static const RecordSpec<R> fields{
      "BackupStatus",
      {field<Flag>("configured", Presence::Required, &R::configured),
       field<Text>("dir", Presence::Required, &R::dir),
       field<Opt<I64>>("last_backup_at", Presence::Optional, &R::last_backup_at),
       field<Opt<I64>>("last_pendrive_at", Presence::Optional, &R::last_pendrive_at),
       field<Flag>("pendrive_overdue", Presence::Required, &R::pendrive_overdue),
       field<ListOf<Rec<storage::BackupFile>>>("files", Presence::Required, &R::files),
       field<ListOf<Rec<Volume>>>("volumes", Presence::Required, &R::volumes),
       field<Opt<U64>>("free_bytes", Presence::Optional, &R::free_bytes),
       field<Opt<I64>>("last_restore_test_at", Presence::Optional, &R::last_restore_test_at)}};
  return fields;
}

template <>
const RecordSpec<BackupAlert>& WireRecord<BackupAlert>::layout() {
  using R = BackupAlert;
  static const RecordSpec<R> fields{"BackupAlert",
                                  {field<Text>("level", Presence::Required, &R::level),
                                   field<Text>("kind", Presence::Required, &R::kind),
                                   field<Text>("message", Presence::Required, &R::message),
                                   field<Opt<I64>>("at", Presence::Optional, &R::at)}};
  return fields;
}

template <>
const RecordSpec<RestoreTest>& WireRecord<RestoreTest>::layout() {
  using R = RestoreTest;
  static const RecordSpec<R> fields{"RestoreTest",
                                  {field<I64>("created_at", Presence::Required, &R::created_at),
                                   field<Text>("shop_name", Presence::Required, &R::shop_name),
                                   field<Text>("app_version", Presence::Required, &R::app_version),
                                   field<I64>("users", Presence::Required, &R::users),
                                   field<I64>("activity", Presence::Required, &R::activity)}};
  return fields;
}

// The key is required and the error optional, so one answer can deliver the new key and report a
// backup error beside it.
template <>
const RecordSpec<NewRecoveryKey>& WireRecord<NewRecoveryKey>::layout() {
  using R = NewRecoveryKey;
  static const RecordSpec<R> fields{"NewRecoveryKey",
                                  {field<Text>("recovery_key", Presence::Required, &R::recovery_key),
                                   field<Opt<Text>>("backup_error", Presence::Optional, &R::backup_error)}};
  return fields;
}

}  // namespace rv::app::wire
