/*
 * Maps held bills and the arguments of their commands to named wire fields. BillDraft is the
 * record answered by the listing, while the other layouts describe what the counter sends to hold
 * or drop a bill.
 */
#include "app/sales/held_bill_wire.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<storage::BillDraft>& WireRecord<storage::BillDraft>::layout() {
  using D = storage::BillDraft;
  // Only by_name may be missing: a held bill outlives the row of the user who made it, and then
  // there is no name to show.
  static const RecordSpec<D> s{"BillDraft",
                               {
                                   field<Id>("id", kRequired, &D::id),
                                   field<Id>("request_id", kRequired, &D::request_id),
                                   field<Text>("label", kRequired, &D::label),
                                   field<I64>("lines", kRequired, &D::lines),
                                   field<I64>("updated_at", kRequired, &D::updated_at),
                                   field<Opt<Text>>("by_name", kOptional, &D::by_name),
                                   field<Text>("payload", kRequired, &D::payload),
                               }};
  return s;
}

template <>
const RecordSpec<DraftInput>& WireRecord<DraftInput>::layout() {
  // Carries no id, time or user name: the request id identifies the bill, and the rest is set when
  // it is stored.
  static const RecordSpec<DraftInput> s{"DraftInput",
                                        {
                                            field<Id>("request_id", kRequired, &DraftInput::request_id),
                                            field<Text>("label", kRequired, &DraftInput::label),
                                            field<I64>("lines", kRequired, &DraftInput::lines),
                                            field<Text>("payload", kRequired, &DraftInput::payload),
                                        }};
  return s;
}

template <>
const RecordSpec<SaveDraftArgs>& WireRecord<SaveDraftArgs>::layout() {
  // The bill is nested under "draft", not spread over the arguments themselves.
  static const RecordSpec<SaveDraftArgs> s{
      "SaveDraftArgs", {field<Rec<DraftInput>>("draft", kRequired, &SaveDraftArgs::draft)}};
  return s;
}

template <>
const RecordSpec<DropDraftArgs>& WireRecord<DropDraftArgs>::layout() {
  // The struct's default of false for discard doesn't make the field optional here; the caller has
  // to say whether the photos go too.
  static const RecordSpec<DropDraftArgs> s{"DropDraftArgs",
                                           {
                                               field<Id>("request_id", kRequired, &DropDraftArgs::request_id),
                                               field<Flag>("discard", kRequired, &DropDraftArgs::discard),
                                           }};
  return s;
}

}  // namespace rv::app::wire
