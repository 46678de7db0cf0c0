#pragma once
// The expiry and returns board, for every signed-in user; the purchase board, for buyers.
#include "app/boards/expiry_board.hpp"
#include "app/boards/purchase_board.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kBoardCommands[] = {
    command<&app::expiry_board>("expiry_board", Guard::session()),
    command<&app::purchase_board>("purchase_board", Guard::purchases_view()),
};

}  // namespace rv::desktop::commands
