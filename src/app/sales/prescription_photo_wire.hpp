#pragma once
// The wire layouts of prescription photos and of their commands' arguments.
#include "app/sales/prescription_photos.hpp"
#include "app/wire/reader.hpp"
#include "storage/sales/prescription_photos.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::RxImage>& WireRecord<storage::RxImage>::layout();
template <>
const RecordSpec<RxAddArgs>& WireRecord<RxAddArgs>::layout();
template <>
const RecordSpec<RxListArgs>& WireRecord<RxListArgs>::layout();
template <>
const RecordSpec<RxPhotoArgs>& WireRecord<RxPhotoArgs>::layout();
}  // namespace rv::app::wire
