/*
 * Maps doctors, and the arguments for adding and searching them, to named wire fields. The stored
 * record and the typed input have layouts of their own, since only the stored one has an id and is
 * sure to have been cleaned.
 */
#include "app/sales/prescriber_wire.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<storage::Prescriber>& WireRecord<storage::Prescriber>::layout() {
  using P = storage::Prescriber;
  // Each field is required, as a detail the doctor lacks is an empty text, not a missing one.
  static const RecordSpec<P> s{"Prescriber",
                               {
                                   field<Id>("id", kRequired, &P::id),
                                   field<Text>("name", kRequired, &P::name),
                                   field<Text>("reg_no", kRequired, &P::reg_no),
                                   field<Text>("clinic", kRequired, &P::clinic),
                                   field<Text>("phone", kRequired, &P::phone),
                               }};
  return s;
}

template <>
const RecordSpec<PrescriberInput>& WireRecord<PrescriberInput>::layout() {
  // Only the name has to be sent. That it is more than blanks is checked later, by
  // create_prescriber.
  static const RecordSpec<PrescriberInput> s{
      "PrescriberInput",
      {
          field<Text>("name", kRequired, &PrescriberInput::name),
          field<Text>("reg_no", kDefaulted, &PrescriberInput::reg_no),
          field<Text>("clinic", kDefaulted, &PrescriberInput::clinic),
          field<Text>("phone", kDefaulted, &PrescriberInput::phone),
      }};
  return s;
}

template <>
const RecordSpec<AddPrescriberArgs>& WireRecord<AddPrescriberArgs>::layout() {
  static const RecordSpec<AddPrescriberArgs> s{
      "AddPrescriberArgs",
      {field<Rec<PrescriberInput>>("input", kRequired, &AddPrescriberArgs::input)}};
  return s;
}

template <>
const RecordSpec<SearchPrescribersArgs>& WireRecord<SearchPrescribersArgs>::layout() {
  // The search text must be present but may be empty, which lists doctors without narrowing by
  // name.
  static const RecordSpec<SearchPrescribersArgs> s{
      "SearchPrescribersArgs", {field<Text>("q", kRequired, &SearchPrescribersArgs::q)}};
  return s;
}

}  // namespace rv::app::wire
