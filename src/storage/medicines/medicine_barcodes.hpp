#pragma once
// A medicine's barcode on its own: the read and the one-column write behind the generated
// codes of price labels. Both run on the caller's connection under its lock, the write
// inside its transaction.
#include <string>
#include <string_view>

#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The barcode of the live medicine (empty when it has none), active or not; NotFound
// "medicine" for an unknown or deleted id.
StorageResult<std::string> medicine_barcode(Db& db, const RowId& id);

// Sets the live medicine's barcode whatever its version (the version still goes up by one),
// with its change-log row.
StorageResult<void> set_medicine_barcode(Db& db, const InstallIdentity& identity, const RowId& id,
                                         std::string_view barcode);

}  // namespace rv::storage
