// The text key map's default entries and lookups, and the text clipboard's stores, as a loader
// installs them.

#include "uikit/orl/text/text_key_map.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/text_clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

class TextKeyMapTest : public Testing::KitTest {};

// Each pair of entries sharing a key appears in reverse of its order in the default table, e.g.
// the Ctrl PageTop entry before plain PageUp at key 33.
TEST_F(TextKeyMapTest, DefaultEntriesSortedWithLaterOnesFirst) {
  auto* map = new TextKeyMap;
  map->InitDefault();
  // {action, key, modifiers, event}, by key code, later-made entries of a key first.
  const std::vector<std::vector<uint32_t>> want = {
      {16, 8, 0, 0},  {18, 13, 0, 0}, {3, 16, 0, 1},  {2, 16, 0, 0},  {12, 33, 2, 0}, {8, 33, 0, 0},
      {13, 34, 2, 0}, {9, 34, 0, 0},  {15, 35, 2, 0}, {11, 35, 0, 0}, {14, 36, 2, 0}, {10, 36, 0, 0},
      {4, 37, 0, 0},  {6, 38, 0, 0},  {5, 39, 0, 0},  {7, 40, 0, 0},  {20, 45, 1, 0}, {19, 45, 2, 0},
      {21, 46, 1, 0}, {17, 46, 0, 0}, {22, 65, 2, 0}, {19, 67, 2, 0}, {20, 86, 2, 0}, {21, 88, 2, 0},
  };
  ASSERT_EQ(map->GetCount(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const TextKeyMapEntry& e = map->GetEntry(i);
    EXPECT_EQ((std::vector<uint32_t>{e.Action, e.KeyCode, e.Modifiers, e.Event}), want[i]) << i;
  }
  map->Release();
}

TEST_F(TextKeyMapTest, Lookups) {
  auto* map = new TextKeyMap;
  map->InitDefault();
  // Alt is a bit that no default entry requires, so holding it must not block the plain Page Up
  // match.
  constexpr uint32_t Shift = TextKeyMod_Shift, Ctrl = TextKeyMod_Ctrl, Alt = 4;
  struct Case {
    const char* what;
    uint32_t key, modifiers, event;
    int action;  // -1 none
  } cases[] = {
      {"Ctrl+Shift+Insert: its Shift entry stands first", 45, Ctrl | Shift, 0, 20},
      {"Ctrl+Insert", 45, Ctrl, 0, 19},
      {"plain Insert", 45, 0, 0, -1},
      {"Page Up with Alt", 33, Alt, 0, 8},
      {"Ctrl+Page Up", 33, Ctrl, 0, 12},
      {"Shift+Delete", 46, Shift, 0, 21},
      {"Delete", 46, 0, 0, 17},
      {"Shift released", 16, 0, 1, 3},
      {"Shift pressed", 16, Shift, 0, 2},
      {"F5", 116, 0, 0, -1},
      {"a key above every entry", 0xFFFFFFFFu, 0, 0, -1},
      {"Delete released", 46, 0, 1, -1},
  };
  for (const Case& c : cases) {
    const TextKeyMapEntry* e = map->FindEntry(c.key, c.modifiers, c.event);
    // Null maps to -1 so found and missing entries compare in one form.
    EXPECT_EQ(e ? int(e->Action) : -1, c.action) << c.what;
  }
  // On an empty map LowerBound returns 0, which equals the size, so the scan never starts.
  TextKeyMap empty;
  EXPECT_EQ(empty.FindEntry(33, 0, 0), nullptr);
  map->Release();
}

// Records what the store hook is told.
class RecordingClipboard : public TextClipboard {
 public:
  std::vector<std::u16string> stores;

 protected:
  void OnTextStore(const char16_t* text, size_t length) override { stores.emplace_back(text, length); }
};

TEST_F(TextKeyMapTest, ClipboardStoresWideText) {
  auto* clip = new RecordingClipboard;
  EXPECT_EQ(std::u16string(clip->GetText()), u"");
  // The length cuts the text, so only the first four units are kept.
  clip->SetText(u"copy me", 4);
  EXPECT_EQ(std::u16string(clip->GetText()), u"copy");
  EXPECT_EQ(clip->GetLength(), 4u);
  // The expected value shows é becoming one UTF-16 unit and the four-byte sequence becoming a
  // single U+FFFD rather than a surrogate pair.
  clip->SetText(String("h\xC3\xA9llo \xF0\x9F\x98\x80!"));  // é, then a code point past U+FFFF
  EXPECT_EQ(std::u16string(clip->GetText()), u"h\u00E9llo \uFFFD!");
  // A null pointer with a non-zero length leaves the text empty.
  clip->SetText(nullptr, 3);
  EXPECT_EQ(clip->GetLength(), 0u);
  clip->SetText(String(""));
  // Every SetText call reaches the hook once, the empty ones included, giving four stores; the new
  // clipboard's initial empty text made none.
  EXPECT_EQ((clip->stores), (std::vector<std::u16string>{u"copy", u"h\u00E9llo \uFFFD!", u"", u""}));
  clip->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
