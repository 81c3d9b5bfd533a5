// flash.ui.Keyboard's tables against the public virtual-key code list and against the viewer's
// own SDL key table: the movies compare keyCode with these constants, so each key must have one
// number on both sides.

#include "platform/window/key_codes.h"
#include "uikit/orl/as3/classes/ui/keyboard.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

// Turns the code table into a name-to-number map. emplace returns false on a duplicate name, so a
// repeated constant fails the test under its own name while only the first row is kept.
std::map<std::string, unsigned> Codes() {
  size_t count = 0;
  const KeyCodeConstant* codes = GetKeyboardCodes(&count);
  std::map<std::string, unsigned> out;
  for (size_t i = 0; i < count; ++i) EXPECT_TRUE(out.emplace(codes[i].name, codes[i].code).second) << codes[i].name;
  return out;
}

// Same check for the text table: duplicate names fail and the first row wins.
std::map<std::string, std::string> Texts() {
  size_t count = 0;
  const KeyTextConstant* texts = GetKeyboardTexts(&count);
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < count; ++i) EXPECT_TRUE(out.emplace(texts[i].name, texts[i].text).second) << texts[i].name;
  return out;
}

// The public virtual-key list (winuser.h's VK_ names), written out by hand.
struct VirtualKey {
  const char* constant;
  unsigned vk;
};
// 36 entries. With 26 letters, 20 digit keys, 15 function keys and the two extra codes, the
// expected map reaches the 99 the table must hold.
constexpr VirtualKey kVirtualKeys[] = {
    {"BACKSPACE", 0x08},      {"TAB", 0x09},           {"ENTER", 0x0D},         {"SHIFT", 0x10},
    {"CONTROL", 0x11},        {"ALTERNATE", 0x12},     {"CAPS_LOCK", 0x14},     {"ESCAPE", 0x1B},
    {"SPACE", 0x20},          {"PAGE_UP", 0x21},       {"PAGE_DOWN", 0x22},     {"END", 0x23},
    {"HOME", 0x24},           {"LEFT", 0x25},          {"UP", 0x26},            {"RIGHT", 0x27},
    {"DOWN", 0x28},           {"INSERT", 0x2D},        {"DELETE", 0x2E},        {"NUMPAD_MULTIPLY", 0x6A},
    {"NUMPAD_ADD", 0x6B},     {"NUMPAD_ENTER", 0x6C},  {"NUMPAD_SUBTRACT", 0x6D}, {"NUMPAD_DECIMAL", 0x6E},
    {"NUMPAD_DIVIDE", 0x6F},  {"SEMICOLON", 0xBA},     {"EQUAL", 0xBB},         {"COMMA", 0xBC},
    {"MINUS", 0xBD},          {"PERIOD", 0xBE},        {"SLASH", 0xBF},         {"BACKQUOTE", 0xC0},
    {"LEFTBRACKET", 0xDB},    {"BACKSLASH", 0xDC},     {"RIGHTBRACKET", 0xDD},  {"QUOTE", 0xDE},
};

// Comparing whole maps catches a wrong number, a missing name and an extra name in one assertion.
TEST(KeyboardTest, CodesAreTheVirtualKeyNumbers) {
  std::map<std::string, unsigned> codes = Codes();
  EXPECT_EQ(codes.size(), 99u);
  std::map<std::string, unsigned> want;
  for (const VirtualKey& key : kVirtualKeys) want[key.constant] = key.vk;
  // Letters use their ASCII codes, e.g. 'A' gives 65 and 'Z' gives 90.
  for (char c = 'A'; c <= 'Z'; ++c) want[std::string(1, c)] = unsigned(c);
  for (unsigned d = 0; d < 10; ++d) {
    // Digits: NUMBER_7 expects 0x37 = 55 and NUMPAD_7 expects 0x67 = 103.
    want["NUMBER_" + std::to_string(d)] = 0x30 + d;
    want["NUMPAD_" + std::to_string(d)] = 0x60 + d;
  }
  // Function keys start at 0x70: F1 is 0x6F + 1 = 112, and F15 is 0x7E = 126.
  for (unsigned f = 1; f <= 15; ++f) want["F" + std::to_string(f)] = 0x6F + f;
  // Two codes of the player's own that the virtual-key list leaves unassigned.
  want["COMMAND"] = 15;
  want["NUMPAD"] = 21;
  EXPECT_EQ(codes, want);
}

// Samples one SDL key per constant, taking only the ends of the letter, digit, keypad and
// function-key ranges. One side of each modifier (LSHIFT, RCTRL, LALT) is expected to give the
// side-less constant.
TEST(KeyboardTest, TheViewersKeysArriveAsTheConstantsSay) {
  const std::map<std::string, unsigned> codes = Codes();
  const struct {
    SDL_Keycode sdl;
    const char* constant;
  } keys[] = {
      {SDLK_BACKSPACE, "BACKSPACE"}, {SDLK_TAB, "TAB"},           {SDLK_RETURN, "ENTER"},         {SDLK_LSHIFT, "SHIFT"},
      {SDLK_RCTRL, "CONTROL"},       {SDLK_LALT, "ALTERNATE"},    {SDLK_CAPSLOCK, "CAPS_LOCK"},   {SDLK_ESCAPE, "ESCAPE"},
      {SDLK_SPACE, "SPACE"},         {SDLK_PAGEUP, "PAGE_UP"},    {SDLK_PAGEDOWN, "PAGE_DOWN"},   {SDLK_END, "END"},
      {SDLK_HOME, "HOME"},           {SDLK_LEFT, "LEFT"},         {SDLK_UP, "UP"},                {SDLK_RIGHT, "RIGHT"},
      {SDLK_DOWN, "DOWN"},           {SDLK_INSERT, "INSERT"},     {SDLK_DELETE, "DELETE"},        {SDLK_KP_0, "NUMPAD_0"},
      {SDLK_KP_9, "NUMPAD_9"},       {SDLK_KP_MULTIPLY, "NUMPAD_MULTIPLY"}, {SDLK_KP_PLUS, "NUMPAD_ADD"},
      {SDLK_KP_MINUS, "NUMPAD_SUBTRACT"}, {SDLK_KP_PERIOD, "NUMPAD_DECIMAL"}, {SDLK_KP_DIVIDE, "NUMPAD_DIVIDE"},
      {SDLK_F1, "F1"},               {SDLK_F12, "F12"},           {SDLK_SEMICOLON, "SEMICOLON"},  {SDLK_EQUALS, "EQUAL"},
      {SDLK_COMMA, "COMMA"},         {SDLK_MINUS, "MINUS"},       {SDLK_PERIOD, "PERIOD"},        {SDLK_SLASH, "SLASH"},
      {SDLK_BACKQUOTE, "BACKQUOTE"}, {SDLK_LEFTBRACKET, "LEFTBRACKET"}, {SDLK_BACKSLASH, "BACKSLASH"},
      {SDLK_RIGHTBRACKET, "RIGHTBRACKET"}, {SDLK_QUOTE, "QUOTE"}, {SDLK_a, "A"},                  {SDLK_z, "Z"},
      {SDLK_0, "NUMBER_0"},          {SDLK_9, "NUMBER_9"},
  };
  for (const auto& key : keys) {
    // ASSERT rather than EXPECT, because codes.at below would throw for a name missing from the
    // table.
    ASSERT_TRUE(codes.count(key.constant)) << key.constant;
    EXPECT_EQ(unsigned(VirtualKeyFromSdl(key.sdl)), codes.at(key.constant)) << key.constant;
  }
}

TEST(KeyboardTest, FunctionKeyNamesAndPrivateUseCharacters) {
  const std::map<std::string, std::string> texts = Texts();
  // 72 KEYNAME_ rows and 72 STRING_ rows make the 144.
  EXPECT_EQ(texts.size(), 144u);
  EXPECT_EQ(texts.at("KEYNAME_PRINTSCREEN"), "PrntScrn");
  EXPECT_EQ(texts.at("KEYNAME_F35"), "F35");
  EXPECT_EQ(texts.at("KEYNAME_DELETECHAR"), "DelChr");
  EXPECT_EQ(texts.at("STRING_F35"), "\xEF\x9C\xA6");  // U+F726
  EXPECT_EQ(texts.at("STRING_UPARROW"), "\xEF\x9C\x80");  // U+F700
  EXPECT_EQ(texts.at("STRING_MODESWITCH"), "\xEF\x9D\x87");  // U+F747
  // One character each, 72 different ones, and every key with a character has a name.
  std::set<std::string> characters;
  for (const auto& [name, text] : texts) {
    // rfind at position 0 is a prefix test; rows not starting with STRING_ are skipped.
    if (name.rfind("STRING_", 0) != 0) continue;
    // Three bytes is one UTF-8 character in the U+0800–U+FFFF range.
    EXPECT_EQ(text.size(), 3u) << name;
    characters.insert(text);
    // substr(7) drops the seven-character STRING_ prefix, so STRING_F35 looks for KEYNAME_F35.
    EXPECT_TRUE(texts.count("KEYNAME_" + name.substr(7))) << name;
  }
  // The set collapses repeats, so a size of 72 means no two STRING_ rows share a character.
  EXPECT_EQ(characters.size(), 72u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
