/*
 * Resets an admin's password without a session, by a challenge and a code derived from it with a
 * shared secret. reset_challenge puts a random challenge into the single pending slot;
 * reset_admin_by_code takes it out, computes the expected code and compares. The password length,
 * the name and the role are looked at only once the code matches, so a wrong code gets the same
 * answer whatever name came with it. The database lock is taken in short separate stretches, with
 * the password hashing between them.
 */
#include "app/auth/support_reset.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "app/auth/password_hash.hpp"
#include "app/auth/sessions.hpp"
#include "app/auth/user_accounts.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

using storage::find_user_by_username;
using storage::set_user_password;
using storage::User;
using storage::user_entity;

// 10 base32 characters carry 50 bits, which is why expected_reset_code takes 7 bytes (56 bits) of
// the MAC: 6 would give only 48.
constexpr std::size_t kCodeLength = 10;

// Wipes the secret when it goes out of scope. The declared destructor also means there is no
// implicit move constructor, so handing one on copies the secret, and each copy wipes its own.
struct SupportKeys {
  storage::SecretBytes secret;
  std::string identifier;
  ~SupportKeys() { storage::wipe(secret); }
};

// Both provisioned values, or kResetNotSetUp; a keyring that can't be read is Internal.
AppResult<SupportKeys> read_support_keys(AppState& app) {
  auto secret = app.secrets->read_secret(kSupportSecretName);
  if (!secret) return std::unexpected(crypto_error_to_app_error(secret.error()));
  auto identifier = app.secrets->read_secret(kSupportIdName);
  if (!identifier) return std::unexpected(crypto_error_to_app_error(identifier.error()));
  // An error was dealt with above; here the store answered, but may hold nothing under a name. A
  // secret of zero bytes counts as missing too, as it would leave the MAC without a key.
  if (!*secret || (*secret)->empty() || !*identifier) {
    // No SupportKeys exists yet on this path to wipe a secret that was found without its
    // identifier.
    if (*secret) storage::wipe(**secret);
    return std::unexpected(validation_error(std::string(kResetNotSetUp)));
  }
  SupportKeys keys;
  keys.secret = std::move(**secret);
  keys.identifier.assign((*identifier)->begin(), (*identifier)->end());
  return keys;
}

// Every character is looked at, so the time taken does not tell how much of a guess was right.
bool same_code(std::string_view typed, std::string_view expected) {
  // Returning early gives away no more than the length, and that is 10 for every code.
  if (typed.size() != expected.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // Bits once set stay set: 'A' against 'C' gives 2, and no later match can bring differ back to
    // 0.
    differ |= static_cast<unsigned char>(typed[i] ^ expected[i]);
  }
  return differ == 0;
}

}  // namespace

// Plain range tests keep the locale out of it and drop the bytes of a non-ASCII character one by
// one. The same function cleans the challenge and the typed code, so case, spaces and dashes
// matter in neither.
std::string normalize_reset_code(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
    }
  }
  return out;
}

std::string expected_reset_code(std::span<const std::uint8_t> secret, std::string_view identifier,
                                std::string_view challenge) {
  // Joined without separators, and only the challenge is normalized: "SHOP-0001" and "abcd-efgh"
  // give "SHOP-0001RVRESETABCDEFGH".
  std::string message(identifier);
  message += kResetLabel;
  message += normalize_reset_code(challenge);
  const storage::Digest32 mac = storage::hmac_sha256(secret, storage::as_bytes(message));
  // 7 bytes encode to 12 characters before any padding, so the cut to 10 leaves no padding in the
  // code.
  return storage::base32_encode(std::span(mac).first(7)).substr(0, kCodeLength);
}

AppResult<std::string> reset_challenge(AppState& app) {
  // The keys themselves are not used here; the call just refuses a challenge that could not be
  // answered later.
  RV_TRY(read_support_keys(app));
  std::array<std::uint8_t, 5> bytes{};
  if (auto filled = storage::fill_random(bytes); !filled) {
    return std::unexpected(AppError::internal(filled.error()));
  }
  std::string challenge = storage::base32_encode(bytes);  // 40 bits: 8 characters, no padding
  // The slot is filled last, so a failure further up leaves an earlier challenge pending.
  RV_ASSIGN(PendingResetGuard slot, lock_pending_reset(app));
  *slot = challenge;
  return challenge;
}

storage::StorageResult<void> write_admin_reset(storage::Db& db, const storage::InstallIdentity& identity,
                                               const storage::RowId& user_id, bool active,
                                               std::string_view password_hash) {
  return storage::write_audited(
      db, {std::nullopt, "auth.admin_reset", user_entity(user_id)},
      [&](storage::Db& db) -> storage::StorageResult<void> {
        RV_TRY(set_user_password(db, identity, user_id, password_hash, false));
        if (!active) {
          RV_TRY(storage::set_user_active(db, identity, user_id, true));
        }
        return {};
      });
}

AppResult<void> reset_admin_by_code(AppState& app, const ResetAdminArgs& args) {
  std::optional<std::string> challenge;
  {
    RV_ASSIGN(PendingResetGuard slot, lock_pending_reset(app));
    // Taking the challenge and emptying the slot happen under one lock, so of two calls at once
    // only one can get it. The braces free the slot before the keyring and the database are used.
    challenge = std::exchange(*slot, std::nullopt);
  }
  RV_ASSIGN(SupportKeys keys, read_support_keys(app));
  if (!challenge) return std::unexpected(validation_error("Generate a new challenge first"));

  const std::string expected = expected_reset_code(keys.secret, keys.identifier, *challenge);
  if (!same_code(normalize_reset_code(args.code), expected)) {
    RV_ASSIGN(DbGuard db, lock_db(app));
    // The entry names no account because the typed name has not been looked up yet. If this write
    // fails, its error is returned instead of the message about the code.
    RV_TRY(read_or_map(storage::write_audited(*db, {std::nullopt, "auth.reset_failed"})));
    unlock_db(std::move(db));
    return std::unexpected(validation_error("Reset code is wrong — generate a new challenge and try again"));
  }

  if (auto length = domain::check_password_length(args.password); !length) {
    return std::unexpected(domain_error_bare(length.error()));
  }
  std::optional<User> user;
  {
    const std::string name = domain::lower_for_ascii_rules(domain::trim_unicode(args.username));
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(user, read_or_map(find_user_by_username(*db, name)));
    unlock_db(std::move(db));
  }
  if (!user) return std::unexpected(no_such_user_error());
  if (user->role != domain::Role::Admin) {
    return std::unexpected(validation_error("Phone reset is only for admin accounts"));
  }
  // Hashed between the two database locks, so that other commands need not wait for it.
  auto hash = make_password_hash(args.password);
  if (!hash) return std::unexpected(crypto_error_to_app_error(hash.error()));
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_TRY(read_or_map(write_admin_reset(*db, app.identity, user->id, user->active, *hash)));
    unlock_db(std::move(db));
  }
  // Comes after the new password is stored: ended earlier, a session could be opened again with
  // the old password in between.
  return end_user_sessions(app, user->id);
}

}  // namespace rv::app
