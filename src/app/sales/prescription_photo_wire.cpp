/*
 * Maps the photo record and the argument structs of the photo commands to named wire fields, each
 * bound to a struct member and marked required or optional, so the generic wire code can handle
 * them without knowing the types.
 */
#include "app/sales/prescription_photo_wire.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<storage::RxImage>& WireRecord<storage::RxImage>::layout() {
  using R = storage::RxImage;
  // The image itself is not among these fields, so listing photos stays cheap; show_rx_photo sends
  // one by id. The function-local static is built on the first call, and the returned reference
  // stays valid afterwards.
  static const RecordSpec<R> s{"RxImage",
                               {
                                   field<Id>("id", kRequired, &R::id),
                                   field<I64>("created_at", kRequired, &R::created_at),
                                   field<Opt<Text>>("by_name", kOptional, &R::by_name),
                                   field<I64>("size", kRequired, &R::size),
                               }};
  return s;
}

template <>
const RecordSpec<RxAddArgs>& WireRecord<RxAddArgs>::layout() {
  static const RecordSpec<RxAddArgs> s{"RxAddArgs",
                                       {
                                           field<Id>("request_id", kRequired, &RxAddArgs::request_id),
                                           field<Text>("image_b64", kRequired, &RxAddArgs::image_b64),
                                       }};
  return s;
}

template <>
const RecordSpec<RxListArgs>& WireRecord<RxListArgs>::layout() {
  static const RecordSpec<RxListArgs> s{
      "RxListArgs", {field<Id>("request_id", kRequired, &RxListArgs::request_id)}};
  return s;
}

template <>
const RecordSpec<RxPhotoArgs>& WireRecord<RxPhotoArgs>::layout() {
  static const RecordSpec<RxPhotoArgs> s{"RxPhotoArgs", {field<Id>("id", kRequired, &RxPhotoArgs::id)}};
  return s;
}

}  // namespace rv::app::wire
