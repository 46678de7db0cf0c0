#pragma once
// The window's own icon, compiled in: the product mark (ui/public/orvanta-mark.svg) drawn at
// 32 x 32 as RGBA, four bytes a pixel with straight alpha, rows from the top.
#include <cstdint>
#include <span>

namespace rv::desktop {

inline constexpr int kWindowIconSize = 32;

std::span<const std::uint8_t, kWindowIconSize * kWindowIconSize * 4> window_icon_rgba();

}  // namespace rv::desktop
