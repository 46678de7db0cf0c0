/*
 * Turns the database into one compressed JSON document, seals it under a password and saves it,
 * then records the export in the audit log. export_all_data runs the steps and takes the database
 * twice: once to count and read the rows, and again for the audit entry. Rows are compressed as
 * they are read, because the document is written straight into the text buffer of a GzipSink that
 * is emptied piece by piece. The compressed bytes are held in memory until they are sealed behind
 * a clear header that carries the salt and key settings.
 */
#include "app/export/data_export.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <array>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/export/export_tables.hpp"
#include "app/files/save_target.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/wire/named_counts.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/backup/backup_crypto.hpp"
#include "storage/user_files.hpp"
#include "storage/encoding.hpp"
#include "storage/meta.hpp"
#include "storage/migrations.hpp"
#include "storage/random_bytes.hpp"
#include "storage/table_rows.hpp"

namespace rv::app {
namespace {

using storage::StorageResult;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kMagic = "RVEXPORT";
constexpr std::string_view kFormat = "rivano-export";
constexpr int kGzipLevel = 6;
constexpr int kGzipWindow = MAX_WBITS + 16;  // a gzip member, not a raw or zlib stream
// A new salt is drawn for each export, so the same password gives a different key each time.
constexpr std::size_t kSaltBytes = 16;
// The size is tested after each row, so the buffer can pass this by up to one row.
constexpr std::size_t kFlushAt = 256 * 1024;

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "₹a" is four bytes but
// counts as 2. The text is not checked for being valid UTF-8.
std::size_t scalar_values(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::ranges::count_if(utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// One gzip member growing in memory; text is buffered and compressed in large pieces.
class GzipSink {
 public:
  // A constructor can't return a failure, so it is kept in ok_ and comes out of the first pump.
  GzipSink() { ok_ = deflateInit2(&zs_, kGzipLevel, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  // zlib's internal state points back at its z_stream, so a copied stream would be unusable and
  // its memory would be freed twice.
  GzipSink(const GzipSink&) = delete;
  GzipSink& operator=(const GzipSink&) = delete;
  ~GzipSink() { deflateEnd(&zs_); }

  // Callers append through this reference. It stays good across flushes because pump clears the
  // string in place.
  std::string& text() { return pending_; }
  // False means compression failed. A buffer still under the limit is left alone and counts as
  // success.
  bool flush_if_large() { return pending_.size() < kFlushAt || pump(Z_NO_FLUSH); }
  // Ends the stream and gives the bytes away, so it is called once, after the last text.
  std::expected<Bytes, std::string> finish() {
    if (!pump(Z_FINISH)) return std::unexpected(std::string("compressing the export failed"));
    // out_ is grown ahead of need, so the unused tail is cut off here.
    out_.resize(zs_.total_out);
    return std::move(out_);
  }

 private:
  bool pump(int mode) {
    if (!ok_) return false;
    zs_.next_in = reinterpret_cast<Bytef*>(pending_.data());
    zs_.avail_in = static_cast<uInt>(pending_.size());
    int rc = Z_OK;
    // Repeats while input is left, while a finish has not reached Z_STREAM_END, or while the
    // output was filled to the end, since zlib may then hold more. Stopping early would lose data.
    do {
      // Keeps at least 64 KiB free in each round: with 200 of 256 KiB used, the buffer doubles to
      // 512. Resizing may move the buffer, so next_out is worked out again afterwards.
      if (out_.size() - zs_.total_out < 64 * 1024) out_.resize(std::max<std::size_t>(out_.size() * 2, 256 * 1024));
      zs_.next_out = out_.data() + zs_.total_out;
      // avail_out is a 32-bit count, so the room offered is held to 1 GiB to keep the cast from
      // wrapping.
      zs_.avail_out = static_cast<uInt>(std::min<std::size_t>(out_.size() - zs_.total_out, 1u << 30));
      rc = deflate(&zs_, mode);
      // Z_BUF_ERROR is not treated as a failure, as it only says that no progress was possible in
      // this round. A stream error is remembered, and later pumps fail at once.
      if (rc == Z_STREAM_ERROR) return ok_ = false;
    } while (zs_.avail_in > 0 || (mode == Z_FINISH && rc != Z_STREAM_END) || zs_.avail_out == 0);
    pending_.clear();
    return true;
  }

  z_stream zs_{};
  bool ok_ = false;
  std::string pending_;
  // Until finish, its size is the room available; zs_.total_out tells how much is written.
  Bytes out_;
};

// Text that is not UTF-8 is kept readable: its bad bytes become U+FFFD.
void append_json(std::string& out, const nlohmann::json& value) {
  out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
// nlohmann::json sorts its keys, while ordered_json keeps them as inserted. This overload writes
// the latter without passing through the former.
void append_json(std::string& out, const nlohmann::ordered_json& value) {
  out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Goes by the type of the stored value, which in SQLite can differ from row to row within a
// column. The statement must be standing on a row.
nlohmann::json cell(const storage::Stmt& row, int col) {
  sqlite3_stmt* raw = row.raw();
  switch (sqlite3_column_type(raw, col)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(raw, col));
    case SQLITE_FLOAT:
      return sqlite3_column_double(raw, col);  // infinities and NaN are written as null
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, col));
      // The length comes from SQLite and not from a terminator, so text with a zero byte inside is
      // kept whole. It is asked for after the text, because fetching the text may convert the
      // value.
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, col)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(raw, col));
      // JSON has no type for bytes, so a blob goes out as hex text. An empty blob gives a null
      // pointer with length 0, which makes an empty span.
      return storage::hex_encode({bytes, static_cast<std::size_t>(sqlite3_column_bytes(raw, col))});
    }
    default:
      return nullptr;
  }
}

StorageResult<TableCounts> count_rows(storage::Db& db) {
  TableCounts counts;
  for (const ExportTable& table : list_export_tables()) {
    RV_ASSIGN(std::int64_t rows, storage::count_table_rows(db, table.name));
    counts.emplace_back(std::string(table.name), rows);
  }
  return counts;
}

nlohmann::json counts_object(const TableCounts& counts) {
  nlohmann::json object = nlohmann::json::object();  // keys in ascending byte order
  for (const auto& [name, rows] : counts) object[name] = rows;
  return object;
}

// A key that isn't stored becomes null, while a failed read is passed on as an error.
StorageResult<nlohmann::json> meta_or_null(storage::Db& db, std::string_view key) {
  RV_ASSIGN(auto value, storage::meta_get(db, key));
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The document, compressed, under the caller's database lock.
StorageResult<std::expected<Bytes, std::string>> compressed_document(storage::Db& db, const AppState& app,
                                                                    const TableCounts& counts,
                                                                    std::int64_t exported_at) {
  nlohmann::ordered_json install;
  for (std::string_view key : {"branch_id", "device_id", "org_id"}) {
    RV_ASSIGN(install[std::string(key)], meta_or_null(db, key));
  }
  RV_ASSIGN(auto stored_settings, storage::meta_get(db, "settings"));
  nlohmann::json settings = nullptr;
  if (stored_settings) {
    // With exceptions turned off, bad text comes back as a discarded value. The export then fails
    // instead of going out without its settings. Parsing also embeds them as JSON and not as a
    // quoted string.
    settings = nlohmann::json::parse(*stored_settings, nullptr, false);
    if (settings.is_discarded()) return std::unexpected(storage::JsonError{"stored settings are not JSON"});
  }
  RV_ASSIGN(std::int64_t schema_version, storage::ensure_migrations_table(db));

  GzipSink gz;
  std::string& out = gz.text();
  // Writes "key":value and always a comma, so another member has to follow. That is why "tables"
  // is opened by hand after the last call.
  const auto member = [&](std::string_view key, const auto& value) {
    append_json(out, nlohmann::json(key));
    out += ':';
    // Turning the value into a plain json would sort its keys, so an ordered one is passed on as
    // it is.
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, nlohmann::ordered_json>) {
      append_json(out, value);
    } else {
      append_json(out, nlohmann::json(value));
    }
    out += ',';
  };
  out += '{';
  member("app_version", app.app_version);
  member("counts", counts_object(counts));
  member("exported_at", exported_at);
  member("format", kFormat);
  member("format_version", kExportFormatVersion);
  member("install", install);
  member("schema_version", schema_version);
  member("settings", settings);
  out += "\"tables\":{";

  std::vector<ExportTable> by_name(list_export_tables().begin(), list_export_tables().end());
  // Sorted by name, the tables come in the same byte order as the counts object, whatever the
  // order of the export list.
  std::ranges::sort(by_name, {}, &ExportTable::name);
  bool first_table = true;
  for (const ExportTable& table : by_name) {
    // The same list names the columns and drives the walk, so each value's place in a row matches
    // its column name: {"columns":["a","b"],"rows":[[1,null]]}.
    const auto columns = export_columns(table);
    if (!first_table) out += ',';
    first_table = false;
    append_json(out, nlohmann::json(table.name));
    out += ":{\"columns\":";
    append_json(out, nlohmann::json(std::vector<std::string>(columns.begin(), columns.end())));
    out += ",\"rows\":[";
    RV_ASSIGN(auto rows, storage::prepare_table_walk(db, table.name, columns));
    bool first_row = true;
    for (;;) {
      RV_ASSIGN(bool more, rows.step());
      if (!more) break;
      if (!first_row) out += ',';
      first_row = false;
      nlohmann::json values = nlohmann::json::array();
      for (int col = 0; col < static_cast<int>(columns.size()); ++col) values.push_back(cell(rows, col));
      append_json(out, values);
      // Flushing row by row keeps the JSON text in memory small, however long the table is. A
      // compression failure goes in the inner expected, and storage errors go in the outer one.
      if (!gz.flush_if_large()) return std::expected<Bytes, std::string>(std::unexpected("compressing the export failed"));
    }
    out += "]}";
  }
  out += "}}";
  return gz.finish();
}

// Carries what is needed besides the password to derive the key again: the algorithm, its costs
// and the salt. Its exact bytes are authenticated, so the text is built once and not written out
// anew.
std::string export_header(const AppState& app, std::int64_t created_at, std::span<const std::uint8_t> salt) {
  nlohmann::ordered_json kdf;
  kdf["alg"] = "argon2id";
  kdf["m_kib"] = app.kdf.m_kib;
  kdf["p"] = app.kdf.p;
  kdf["t"] = app.kdf.t;
  kdf["version"] = 19;
  nlohmann::ordered_json header;
  header["app_version"] = app.app_version;
  header["cipher"] = "aes-256-gcm";
  header["compression"] = "gzip";
  header["created_at"] = created_at;
  header["format"] = kFormat;
  header["format_version"] = kExportFormatVersion;
  header["kdf"] = std::move(kdf);
  header["salt"] = storage::base64_encode(salt);
  return header.dump();
}

AppResult<Bytes> seal_export(const AppState& app, const std::string& password, const Bytes& gzip,
                             std::int64_t created_at) {
  std::array<std::uint8_t, kSaltBytes> salt{};
  if (auto drawn = storage::fill_random(salt); !drawn) return std::unexpected(AppError::internal(drawn.error()));
  const std::string header = export_header(app, created_at, salt);
  Bytes file(kMagic.begin(), kMagic.end());
  const auto length = static_cast<std::uint32_t>(header.size());
  // Lowest byte first: a header of 300 bytes (0x012C) is written as 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
  file.insert(file.end(), header.begin(), header.end());

  auto key = storage::derive_argon2id_key(
      {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()}, salt, app.kdf);
  if (!key) return std::unexpected(AppError::internal(storage::describe_crypto_error(key.error())));
  // At this point file holds just the magic, length and header, and that is what gets
  // authenticated. The sealed bytes may be appended only afterwards.
  auto sealed = storage::seal_aes_gcm(*key, gzip, file);
  // Wiped before the result is looked at, so the key is cleared when sealing fails too.
  storage::wipe(*key);
  if (!sealed) return std::unexpected(AppError::internal(storage::describe_crypto_error(sealed.error())));
  file.insert(file.end(), sealed->begin(), sealed->end());
  return file;
}

// Owner-only: the file holds every record of the shop.
AppResult<void> save_export(const std::filesystem::path& dest, const Bytes& file) {
  if (auto e = storage::write_file_atomically(dest, file, 0600)) {
    return std::unexpected(AppError::validation(fmt::format("Could not save the export file: {}", e.message())));
  }
  return {};
}

}  // namespace

ExportArgs::~ExportArgs() { storage::wipe(password); }

AppResult<ExportResult> export_all_data(AppState& app, const Actor& actor, const ExportArgs& args) {
  RV_TRY(require_owner(app, actor, "download all the shop's data"));
  if (scalar_values(args.password) < kMinExportPasswordChars) {
    return std::unexpected(AppError::validation(
        fmt::format("Use a password of at least {} characters for the export file", kMinExportPasswordChars)));
  }
  RV_TRY(refuse_private_target(app, args.dest));
  ExportResult result;
  result.file = args.dest;
  // One moment is used for the document, the clear header and the result, so the three agree.
  result.exported_at = domain::now_ms();

  Bytes gzip;
  {
    // The block ends this hold before the slow key derivation and before lock_db below takes the
    // database again.
    RV_ASSIGN(auto db, read_db(app));
    RV_ASSIGN(result.counts, read_or_map(count_rows(*db)));
    auto document = compressed_document(*db, app, result.counts, result.exported_at);
    // Two layers are checked: first whether the database could be read, then whether compression
    // worked.
    if (!document) return std::unexpected(map_storage_error(document.error()));
    if (!*document) return std::unexpected(AppError::internal(document->error()));
    gzip = std::move(**document);
  }

  RV_ASSIGN(Bytes file, seal_export(app, args.password, gzip, result.exported_at));
  RV_TRY(save_export(args.dest, file));
  // The size of the whole sealed file, header included, not of the compressed document.
  result.bytes = file.size();

  RV_ASSIGN(auto db, lock_db(app));
  nlohmann::json detail = {{"counts", counts_object(result.counts)}, {"format_version", kExportFormatVersion}};
  // The entry notes the counts and the format version, but not the password or the destination. If
  // it can't be written, the caller gets an error although the file is already saved.
  RV_TRY(read_or_map(
      storage::write_audited(*db, storage::AuditNote(actor.user_id, "export.all", std::nullopt, detail))));
  return result;
}

}  // namespace rv::app

namespace rv::app::wire {

// Built on the first call and shared from then on. Both keys are required, so a request without a
// password or destination doesn't reach the export.
template <>
const RecordSpec<ExportArgs>& WireRecord<ExportArgs>::layout() {
  static const RecordSpec<ExportArgs> s{"ExportArgs",
                                        {field<Text>("password", Presence::Required, &ExportArgs::password),
                                         field<Text>("dest", Presence::Required, &ExportArgs::dest)}};
  return s;
}

// counts goes out as named counts in the order of the export list, unlike the sorted object in the
// document and the audit entry.
template <>
const RecordSpec<ExportResult>& WireRecord<ExportResult>::layout() {
  using R = ExportResult;
  static const RecordSpec<R> s{"ExportResult",
                               {field<Text>("file", Presence::Required, &R::file),
                                field<U64>("bytes", Presence::Required, &R::bytes),
                                field<I64>("format_version", Presence::Required, &R::format_version),
                                field<NamedCounts>("counts", Presence::Required, &R::counts),
                                field<I64>("exported_at", Presence::Required, &R::exported_at)}};
  return s;
}

}  // namespace rv::app::wire
