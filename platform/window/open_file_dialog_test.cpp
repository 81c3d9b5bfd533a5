/*
 * Tests the Open dialog's argument building and its failure when zenity cannot be found. Also
 * tests the web link filter, which accepts only http and https addresses without spaces or control
 * characters.
 */
#include "platform/window/open_file_dialog.h"

#include <gtest/gtest.h>

#include "platform/scoped_environment.h"
#include "platform/window/web_link.h"

namespace {

TEST(OpenFileDialogTest, FiltersGiveBothCases) {
  // The first filter holds two patterns, checking the split on ';' and that each pattern comes in
  // both cases.
  std::vector<FileDialogFilter> filters = {{"All", "*.znx;*.abc"}, {"ZIP Files (*.zip)", "*.zip"}};
  std::vector<std::string> args = BuildOpenDialogArguments("Open File", filters);
  std::vector<std::string> expected = {
      "zenity", "--file-selection", "--title=Open File",
      "--file-filter=All | *.znx *.ZNX *.abc *.ABC",
      "--file-filter=ZIP Files (*.zip) | *.zip *.ZIP",
  };
  EXPECT_EQ(args, expected);
}

TEST(OpenFileDialogTest, WithoutZenityTheDialogIsCancelled) {
  // With PATH naming a folder that does not exist, posix_spawnp cannot find zenity, so the call
  // fails and the output argument keeps its value.
  ScopedEnvironment path("PATH", "/nonexistent-folder");
  std::string chosen = "unchanged";
  EXPECT_FALSE(RunOpenFileDialog("Open File", {{"All", "*.znx"}}, chosen));
  EXPECT_EQ(chosen, "unchanged");
}

TEST(WebLinkTest, OnlyHttpAndHttpsAddressesAreOpened) {
  struct Case {
    const char* url;
    bool accepted;
  } cases[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/a?b=c", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"http://exa mple.com", false},
      {"http://example.com/\n--help", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebLink(c.url), c.accepted) << (c.url ? c.url : "null");
  // Refused by IsWebLink before SDL_OpenURL or xdg-open is reached, so nothing is opened during
  // the test.
  EXPECT_FALSE(OpenWebLink("file:///etc/passwd"));
}

}  // namespace
