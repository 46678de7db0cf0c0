#pragma once
// The front end's built files, compiled into the program (cmake/ui_assets.cmake writes the
// table from ui/dist). Paths are absolute from the site root ("/index.html").
#include <cstdint>
#include <span>
#include <string_view>

namespace rv::desktop {

struct UiAsset {
  std::string_view path;       // "/assets/index-….js"
  std::string_view mime_type;  // by extension: "text/html", "font/woff2", …
  std::span<const unsigned char> bytes;
};

using AssetTable = std::span<const UiAsset>;

// The program's own table. Defined by the generated file, which only `rivano` links, so the
// shell itself takes a table as an argument and tests can hand it a small one.
AssetTable embedded_ui_assets();

// The entry whose path equals `path` byte for byte, or null.
const UiAsset* find_asset(AssetTable table, std::string_view path);

}  // namespace rv::desktop
