#pragma once
// For command tests: a shop set up through the real `setup` command, its owner signed in, and
// a cashier "zed" (password "password1", still to be changed) for refusals.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support/command_client.hpp"

namespace rv::testing {

inline std::string sign_in(CommandClient& client, const std::string& user, const std::string& password) {
  auto reply = client.call("login", {{"username", user}, {"password", password}});
  EXPECT_TRUE(reply.ok) << reply.value.dump();
  return reply.value.value("token", "");
}

// The owner's token; zed's id through `zed_id`.
inline std::string set_up_shop(CommandClient& client, std::string& zed_id) {
  const nlohmann::json input = {
      {"shop_name", "Shop"},        {"username", "owner"},   {"display_name", "Ravi"},
      {"password", "owner-pass"},   {"backup_password", "backup-pass-1"},
      {"address", "Road"},          {"phone", "9847000000"}, {"drug_licence_20b", "KL-1"},
      {"drug_licence_21b", ""},     {"pharmacist_name", "Anu"}, {"pharmacist_reg_no", "K1"},
      {"gst_mode", "unregistered"}, {"gstin", ""}};
  EXPECT_TRUE(client.call("setup", {{"input", input}}).ok);
  const std::string owner = sign_in(client, "owner", "owner-pass");
  auto saved = client.call("save_user", {{"token", owner},
                                         {"id", nullptr},
                                         {"input",
                                          {{"username", "zed"}, {"display_name", "Zed"}, {"roles", {"cashier"}},
                                           {"active", true}, {"qualification", ""}, {"registration_no", ""},
                                           {"password", "password1"}}}});
  EXPECT_TRUE(saved.ok) << saved.value.dump();
  zed_id = saved.ok ? saved.value.get<std::string>() : "";
  return owner;
}

}  // namespace rv::testing
