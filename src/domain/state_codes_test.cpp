/*
 * Checks the state table against a second, separately written copy and checks that lookup matches
 * whole codes only. A deliberate change to the table therefore has to be made in both places.
 */
#include "domain/state_codes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rv::domain {
namespace {

TEST(GstStateName, EveryCode) {
  const std::pair<const char*, const char*> table[] = {
      {"01", "Jammu and Kashmir"}, {"02", "Himachal Pradesh"}, {"03", "Punjab"},
      {"04", "Chandigarh"},        {"05", "Uttarakhand"},      {"06", "Haryana"},
      {"07", "Delhi"},             {"08", "Rajasthan"},        {"09", "Uttar Pradesh"},
      {"10", "Bihar"},             {"11", "Sikkim"},           {"12", "Arunachal Pradesh"},
      {"13", "Nagaland"},          {"14", "Manipur"},          {"15", "Mizoram"},
      {"16", "Tripura"},           {"17", "Meghalaya"},        {"18", "Assam"},
      {"19", "West Bengal"},       {"20", "Jharkhand"},        {"21", "Odisha"},
      {"22", "Chhattisgarh"},      {"23", "Madhya Pradesh"},   {"24", "Gujarat"},
      {"26", "Dadra and Nagar Haveli and Daman and Diu"},      {"27", "Maharashtra"},
      {"29", "Karnataka"},         {"30", "Goa"},              {"31", "Lakshadweep"},
      {"32", "Kerala"},            {"33", "Tamil Nadu"},       {"34", "Puducherry"},
      {"35", "Andaman and Nicobar Islands"},                   {"36", "Telangana"},
      {"37", "Andhra Pradesh"},    {"38", "Ladakh"},           {"97", "Other Territory"},
  };
  // Has to stop the test on a mismatch, because the loop indexes the local copy by the size of
  // kGstStates.
  ASSERT_EQ(std::size(table), kGstStates.size());
  for (std::size_t i = 0; i < kGstStates.size(); ++i) {
    // Comparing by index fixes the row order too, which the lookup alone wouldn't notice.
    EXPECT_EQ(kGstStates[i].code, table[i].first);
    EXPECT_EQ(gst_state_name(table[i].first), table[i].second) << table[i].first;
  }
}

TEST(GstStateName, ExactTextOnly) {
  // 25 and 28 are gaps in the numbering. "1" and "7" lack their leading zero, while "320" and "3"
  // would slip through a comparison by prefix in one direction or the other.
  for (const char* code : {"25", "28", "99", "00", "1", "7", " 07", "07 ", "", "320", "3"})
    EXPECT_EQ(gst_state_name(code), std::nullopt) << '"' << code << '"';
}

}  // namespace
}  // namespace rv::domain
