/*
 * Checks the parts of the dialog facility that need no display: reading requests, building filter
 * patterns and encoding the chosen paths. No GTK dialog is opened, so showing dialogs and the
 * answer-once handling are not exercised here.
 */
#include "desktop/shell/dialogs.hpp"

#include <gtest/gtest.h>

namespace rv::desktop {
namespace {

TEST(Dialogs, ReadsMessageOptions) {
  // The "extra" key is there to show that unknown options do not cause a refusal.
  auto request = parse_dialog_request(
      R"({"kind":"message","options":{"message":"Discard?","title":"Bill","kind":"warning","buttons":"yes_no","extra":1}})");
  ASSERT_TRUE(request) << request.error();
  const auto& message = std::get<MessageDialogOptions>(*request);
  EXPECT_EQ(message.message, "Discard?");
  EXPECT_EQ(message.title, "Bill");
  EXPECT_EQ(message.level, MessageLevel::Warning);
  EXPECT_EQ(message.buttons, MessageButtons::YesNo);

  // Leaving out buttons must give the single OK button.
  auto plain = parse_dialog_request(R"({"kind":"message","options":{"message":"Saved"}})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::get<MessageDialogOptions>(*plain).buttons, MessageButtons::Ok);
}

TEST(Dialogs, ReadsFileOptions) {
  auto open = parse_dialog_request(
      R"({"kind":"open","options":{"multiple":true,"filters":[{"name":"Orvanta Crest backup","extensions":["rvbak",".RVBAK"]}],"defaultPath":"/home"}})");
  ASSERT_TRUE(open) << open.error();
  const auto& o = std::get<FileDialogOptions>(*open);
  EXPECT_EQ(o.mode, FileDialogMode::Open);
  EXPECT_TRUE(o.multiple);
  EXPECT_FALSE(o.directory);
  ASSERT_EQ(o.filters.size(), 1u);
  // Only the leading dot is removed; the case is kept, since extension_pattern deals with it
  // later.
  EXPECT_EQ(o.filters[0].extensions, (std::vector<std::string>{"rvbak", "RVBAK"}));
  EXPECT_EQ(o.default_path, "/home");

  auto save = parse_dialog_request(R"({"kind":"save","options":{"defaultPath":"export.csv","multiple":true}})");
  ASSERT_TRUE(save);
  EXPECT_EQ(std::get<FileDialogOptions>(*save).mode, FileDialogMode::Save);
  EXPECT_FALSE(std::get<FileDialogOptions>(*save).multiple);  // a save picks one file
  // A request without options is valid for a file dialog, as each of its options has a default.
  EXPECT_TRUE(parse_dialog_request(R"({"kind":"open"})"));
}

TEST(Dialogs, RefusesMalformedRequests) {
  // The cases run from text that is not JSON, through a wrong outer shape and a missing or unknown
  // kind, to a required option left out and options of the wrong type. The filters are tried both
  // as an object and with a number among the extensions.
  for (const char* text : {
           "nonsense",
           R"(["message"])",
           R"({"options":{}})",
           R"({"kind":"print","options":{}})",
           R"({"kind":"message","options":{}})",
           R"({"kind":"message","options":{"message":5}})",
           R"({"kind":"message","options":{"message":"m","buttons":"maybe"}})",
           R"({"kind":"open","options":{"multiple":"yes"}})",
           R"({"kind":"open","options":{"filters":{"name":"x"}}})",
           R"({"kind":"open","options":{"filters":[{"name":"x","extensions":[1]}]}})",
           R"({"kind":"save","options":[]})",
       }) {
    EXPECT_FALSE(parse_dialog_request(text)) << text;
  }
}

TEST(Dialogs, FilterPatternsIgnoreCase) {
  EXPECT_EQ(extension_pattern("rvbak"), "*.[rR][vV][bB][aA][kK]");
  // A digit has no case and stays bare; only the letter gets a class.
  EXPECT_EQ(extension_pattern("7z"), "*.7[zZ]");
  EXPECT_EQ(extension_pattern("a*"), "*.[aA][*]");
}

TEST(Dialogs, ChosenPathsAnswer) {
  EXPECT_EQ(chosen_paths_json({}, false), "null");
  // Cancelling gives null even when a list was asked for, so the page can test for it in one way.
  EXPECT_EQ(chosen_paths_json({}, true), "null");
  // The space and slashes stay as they are; the path is only quoted as a JSON string.
  EXPECT_EQ(chosen_paths_json({"/a b/c.csv"}, false), R"("/a b/c.csv")");
  EXPECT_EQ(chosen_paths_json({"/x", "/y"}, true), R"(["/x","/y"])");
}

}  // namespace
}  // namespace rv::desktop
