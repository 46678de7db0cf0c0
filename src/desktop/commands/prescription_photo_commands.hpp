#pragma once
// Prescription photos of a bill request: add, list, show and remove.
#include "app/sales/prescription_photo_wire.hpp"
#include "app/sales/prescription_photos.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kPrescriptionPhotoCommands[] = {
    command<&app::attach_rx_photo>("rx_add", needs(Permission::SalesWrite)),
    command<&app::list_rx_photos>("rx_list", Guard::sales_view()),
    command<&app::show_rx_photo>("rx_image", Guard::sales_view()),
    command<&app::remove_rx_photo>("rx_remove", needs(Permission::SalesWrite)),
};

}  // namespace rv::desktop::commands
