#pragma once
// The Ed25519 public keys whose signature makes an update file trusted. A build setting
// (RV_UPDATE_PUBLIC_KEYS, 64 hex digits a key, "," between keys); the end-to-end test build
// also trusts the test suite's own key.
#include <vector>

#include "storage/backup/backup_crypto.hpp"

namespace rv::app {

std::vector<storage::Key32> built_in_update_keys();

}  // namespace rv::app
