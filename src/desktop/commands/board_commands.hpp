#pragma once
// The expiry and returns board, for every signed-in user.
#include "app/boards/expiry_board.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kBoardCommands[] = {
    command<&app::expiry_board>("expiry_board", Guard::session()),
};

}  // namespace rv::desktop::commands
