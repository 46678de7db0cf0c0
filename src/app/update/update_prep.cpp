/*
 * Turns a picked update file into a staged installer, and later decides whether a given path may
 * be run as that installer. stage_update_installer checks the signed first line, then the
 * installer's digest, and writes the installer to the updates folder before recording its name and
 * digest in the database. installer_to_run works from that record: it reads the file again and
 * answers the path when folder, name and digest agree. The record sits under one meta key, so it
 * describes one staged installer at a time.
 */
#include "app/update/update_prep.hpp"

#include <fmt/format.h>

#include <set>

#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/update/signed_line.hpp"
#include "app/update/update_keys.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"
#include "storage/meta.hpp"
#include "storage/user_files.hpp"

namespace rv::app {
namespace {

constexpr std::string_view kPrefix = "RVUPD1";
// The staged installer's file name and verified digest, as {"name", "sha256"}.
constexpr std::string_view kStagedUpdateKey = "update_staged";
// Update files carry one installer; anything larger is no update and is not read into memory.
constexpr std::uint64_t kLargestUpdateFile = std::uint64_t{512} << 20;

AppError malformed() { return AppError::validation("The update file is not a valid update"); }
AppError unverified() { return AppError::validation("The update file is not signed by Orvanta Crest"); }
AppError not_verified_installer() {
  return AppError::validation("Installer must come from a verified update package");
}

// dump throws on text that is not valid UTF-8, so serialising a copy and dropping the result
// serves as the test.
bool valid_utf8(std::string_view text) {
  try {
    (void)nlohmann::json(std::string(text)).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// Answers nothing unless the payload is a JSON object with the six members present as text and a
// release date that parses. Further members are ignored.
std::optional<UpdateManifest> read_manifest(std::span<const std::uint8_t> payload) {
  bool repeated = false;
  std::set<std::string> seen;
  const auto note_keys = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    // The parser would accept a repeated name and keep one of its values, so the callback notes
    // the names as they come. Depth 1 is the outer object; names inside nested objects are not
    // compared. Returning true keeps what was parsed.
    if (depth == 1 && event == nlohmann::json::parse_event_t::key && !seen.insert(parsed.get<std::string>()).second) {
      repeated = true;
    }
    return true;
  };
  // The last argument turns exceptions off: bad JSON gives a discarded value, which the next line
  // refuses.
  const auto json = nlohmann::json::parse(payload.begin(), payload.end(), note_keys, false);
  if (json.is_discarded() || !json.is_object() || repeated) return std::nullopt;
  UpdateManifest m;
  const std::pair<const char*, std::string*> members[] = {
      {"version", &m.version},   {"release_date", &m.release_date}, {"platform", &m.platform},
      {"installer_name", &m.installer_name}, {"sha256", &m.sha256}, {"notes", &m.notes}};
  for (const auto& [key, into] : members) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    *into = found->get<std::string>();
  }
  if (!domain::parse_date(m.release_date)) return std::nullopt;
  return m;
}

// The last real component of a "/"-separated name; empty when there is none.
std::string last_component(std::string_view name) {
  std::string last;
  std::size_t at = 0;
  while (at <= name.size()) {
    // min turns "not found" into the end of the name. "a/b/./" gives the parts "a", "b", "." and
    // an empty one, so the answer is "b"; "a/.." answers "..", which the caller refuses.
    const auto end = std::min(name.find('/', at), name.size());
    const auto part = name.substr(at, end - at);
    if (!part.empty() && part != ".") last = std::string(part);
    at = end + 1;
  }
  return last;
}

std::filesystem::path updates_folder(const AppState& app) { return app.data_dir / "updates"; }

AppResult<void> write_installer(const std::filesystem::path& dest, std::span<const std::uint8_t> bytes) {
  // The folder must already exist. Mode 0600 gives the owning user read and write, with no execute
  // bit.
  if (auto e = storage::write_file_atomically(dest, bytes, 0600)) return std::unexpected(io_error_to_internal(e));
  return {};
}

AppError unreadable_update(const std::error_code& error) {
  if (error == std::errc::is_a_directory || error == std::errc::invalid_argument) {
    return AppError::validation("Could not read file: choose an update file, not a folder or a device");
  }
  if (error == std::errc::file_too_large) {
    return AppError::validation("Could not read file: it is larger than any update file");
  }
  return AppError::validation(fmt::format("Could not read file: {}", error.message()));
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  const auto digest = storage::sha256({bytes});
  return storage::hex_encode(digest);
}

}  // namespace

AppResult<PreparedUpdate> stage_update_installer(AppState& app, const Actor& actor,
                                                 std::span<const std::uint8_t> file,
                                                 std::span<const storage::Key32> trusted) {
  // The first newline ends the signed line, so newline bytes inside the installer do not matter.
  // With the newline at index 200, the line is bytes 0 to 199 and the installer starts at 201.
  const auto newline = std::ranges::find(file, std::uint8_t{'\n'});
  if (newline == file.end()) return std::unexpected(malformed());
  const std::string_view line(reinterpret_cast<const char*>(file.data()),
                              static_cast<std::size_t>(newline - file.begin()));
  if (!valid_utf8(line)) return std::unexpected(malformed());
  auto payload = read_signed_line(kPrefix, line, trusted);
  if (!payload) return std::unexpected(payload.error() == SignedLineError::Unverified ? unverified() : malformed());
  auto manifest = read_manifest(*payload);
  if (!manifest) return std::unexpected(malformed());

  const auto installer = file.subspan(static_cast<std::size_t>(newline - file.begin()) + 1);
  // The signature covers the manifest and not the installer; this digest ties the two together.
  // The texts are compared exactly, so the manifest must spell the digest the way hex_encode does.
  if (sha256_hex(installer) != manifest->sha256) {
    return std::unexpected(AppError::validation("update file is damaged (checksum mismatch)"));
  }
  // Keeping just the last component puts the file directly in the updates folder even when the
  // manifest's name contains folders.
  const std::string name = last_component(manifest->installer_name);
  if (name.empty() || name == "..") return std::unexpected(AppError::validation("update has no installer name"));

  std::error_code made;
  std::filesystem::create_directories(updates_folder(app), made);
  if (made) return std::unexpected(io_error_to_internal(made));
  const auto dest = updates_folder(app) / name;
  // The file is written first and recorded second, without the lock held during the write. If the
  // database step fails, an earlier record does not match the new bytes unless they are the same
  // installer, so installer_to_run refuses them.
  RV_TRY(write_installer(dest, installer));

  RV_ASSIGN(auto db, lock_db(app));
  const nlohmann::json staged = {{"name", name}, {"sha256", manifest->sha256}};
  // The callback sets the record as part of the audited write, not as a separate step after it.
  RV_TRY(read_or_map(storage::write_audited(
      *db, storage::AuditNote(actor.user_id, "update.prepare", std::nullopt, {{"version", manifest->version}}),
      [&](storage::Db& conn) { return storage::meta_set(conn, kStagedUpdateKey, staged.dump()); })));
  return PreparedUpdate{std::move(*manifest), dest.string()};
}

AppResult<PreparedUpdate> prepare_update(AppState& app, const Actor& actor, const PrepareUpdateArgs& args) {
  auto bytes = storage::read_picked_file(args.path, kLargestUpdateFile);
  if (!bytes) return std::unexpected(unreadable_update(bytes.error()));
  // Static, so the key list is decoded on the first call and reused afterwards.
  static const std::vector<storage::Key32> built_in = built_in_update_keys();
  return stage_update_installer(app, actor, *bytes, built_in);
}

AppResult<std::filesystem::path> installer_to_run(AppState& app, const Actor&, const RunInstallerArgs& args) {
  std::error_code error;
  // canonical resolves links and ".." and fails for a path that does not exist, so the comparison
  // sees where the file really lies. The updates folder itself may be absent, hence
  // weakly_canonical. Comparing the parent admits files directly in the folder, not those in a
  // subfolder.
  const auto path = std::filesystem::canonical(args.installer_path, error);
  if (error) return std::unexpected(not_verified_installer());
  const auto folder = std::filesystem::weakly_canonical(updates_folder(app), error);
  if (error || path.parent_path() != folder) return std::unexpected(not_verified_installer());

  std::optional<std::string> stored;
  {
    // The lock covers the lookup alone; reading and hashing a file of up to 512 MiB comes after
    // its release.
    RV_ASSIGN(auto db, lock_db(app));
    RV_ASSIGN(stored, read_or_map(storage::meta_get(*db, kStagedUpdateKey)));
  }
  if (!stored) return std::unexpected(not_verified_installer());
  const auto staged = nlohmann::json::parse(*stored, nullptr, false);
  // A record that is not valid JSON was parsed to a discarded value, which is no object and so
  // ends here too.
  if (!staged.is_object() || staged.value("name", "") != path.filename().string()) {
    return std::unexpected(not_verified_installer());
  }
  auto bytes = storage::read_picked_file(path, kLargestUpdateFile);
  // The digest is taken from the bytes as they are now, so a file changed since staging is
  // refused.
  if (!bytes || sha256_hex(*bytes) != staged.value("sha256", "")) return std::unexpected(not_verified_installer());
  return path;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<UpdateManifest>& WireRecord<UpdateManifest>::layout() {
  using R = UpdateManifest;
  // Describes the manifest on the wire. The one inside an update file is read by read_manifest, so
  // a new member has to be added in both places.
  static const RecordSpec<R> s{"UpdateManifest",
                               {field<Text>("version", Presence::Required, &R::version),
                                field<Text>("release_date", Presence::Required, &R::release_date),
                                field<Text>("platform", Presence::Required, &R::platform),
                                field<Text>("installer_name", Presence::Required, &R::installer_name),
                                field<Text>("sha256", Presence::Required, &R::sha256),
                                field<Text>("notes", Presence::Required, &R::notes)}};
  return s;
}

template <>
const RecordSpec<PreparedUpdate>& WireRecord<PreparedUpdate>::layout() {
  using P = PreparedUpdate;
  // In tuple form the order counts: the manifest first, then the path.
  static const RecordSpec<P> s{"PreparedUpdate",
                               {answer("manifest", &P::manifest), answer("installer_path", &P::installer_path)},
                               RecordForm::Tuple};
  return s;
}

template <>
const RecordSpec<PrepareUpdateArgs>& WireRecord<PrepareUpdateArgs>::layout() {
  static const RecordSpec<PrepareUpdateArgs> s{
      "PrepareUpdateArgs", {field<Text>("path", Presence::Required, &PrepareUpdateArgs::path)}};
  return s;
}

template <>
const RecordSpec<RunInstallerArgs>& WireRecord<RunInstallerArgs>::layout() {
  // Nothing about the path is checked at this point; installer_to_run resolves and tests it.
  static const RecordSpec<RunInstallerArgs> s{
      "RunInstallerArgs", {field<Text>("installer_path", Presence::Required, &RunInstallerArgs::installer_path)}};
  return s;
}

}  // namespace rv::app::wire
