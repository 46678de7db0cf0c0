/*
 * Finds an asset by linear scan; the first of equal paths wins.
 */
#include "desktop/shell/assets.hpp"

namespace rv::desktop {

const UiAsset* find_asset(AssetTable table, std::string_view path) {
  for (const UiAsset& asset : table) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace rv::desktop
