/*
 * Tests messages and log messages through their public calls. It checks that attributes keep their
 * first value and any bytes, and that getters leave outputs alone on a missing name. It checks
 * that class names match whole or by part, and that the factories store class, text, key and
 * numbers. It checks that ExpandText substitutes, escapes, translates and cuts to the buffer, that
 * level names follow registration, and that the time stamp has its fixed shape. Messages are held
 * by LogPtr, whose deleter calls Destroy because the factories create them with ZnxNew.
 */
#include "sdk/foundation/znx_message.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_translation_table.h"

namespace {

// The level names live from the first manager to the last; these tests stand in for it.
class LevelNames : public ::testing::Test {
 protected:
  // Registers the ten default level names before each test of the fixture and removes them
  // afterwards, so the process-wide map is deleted again.
  void SetUp() override { ZnxLogMsg::RegisterDefaultLevelNames(); }
  void TearDown() override { ZnxLogMsg::UnregisterDefaultLevelNames(); }
};

struct MessageDeleter {
  void operator()(ZnxMessage* message) const { message->Destroy(); }
};
using LogPtr = std::unique_ptr<ZnxLogMsg, MessageDeleter>;

std::string Expand(const ZnxLogMsg& message, int32_t size, bool* fit = nullptr,
                   const ZnxTranslationTable* table = nullptr) {
  // The buffer is filled with 'X' first, and the string's own terminator after size bytes bounds
  // the copy, so a missing NUL would show as trailing X's.
  std::string buffer(static_cast<size_t>(size), 'X');
  const bool result = message.ExpandText(buffer.data(), size, table);
  if (fit) *fit = result;
  return std::string(buffer.c_str());
}

}  // namespace

TEST(ZnxMessage, AttributesKeepTheirFirstValueAndAnyBytes) {
  ZnxMessage message("Custom:Kind");
  // The second value for "object" is ignored.
  message.SetString("object", "A").SetString("object", "B");
  ZnxString text;
  ASSERT_TRUE(message.GetString("object", text));
  EXPECT_STREQ(text.CStr(), "A");

  // Embedded NULs and 0xFF survive the Base64 round trip; the length, not a terminator, says where
  // the bytes end.
  const unsigned char raw[] = {0, 1, 2, 0xFF, 0, 'x'};
  message.SetBytes("raw", raw, sizeof raw);
  void* block = nullptr;
  int32_t length = 0;
  ASSERT_TRUE(message.GetBytes("raw", block, length));
  ASSERT_EQ(length, 6);
  EXPECT_EQ(memcmp(block, raw, sizeof raw), 0);
  ZnxFree(block);

  // A missing name leaves every output as it was.
  text = "untouched";
  int32_t number = 7;
  bool flag = true;
  EXPECT_FALSE(message.GetString("absent", text));
  EXPECT_FALSE(message.GetInt("absent", number));
  EXPECT_FALSE(message.GetBool("absent", flag));
  EXPECT_STREQ(text.CStr(), "untouched");
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(flag);

  // "TRUE" reads as false, and "42abc" gives its leading 42.
  message.SetString("yes", "true").SetString("no", "TRUE").SetString("count", "42abc");
  EXPECT_TRUE(message.GetBool("yes", flag) && flag);
  EXPECT_TRUE(message.GetBool("no", flag) && !flag);
  EXPECT_TRUE(message.GetInt("count", number));
  EXPECT_EQ(number, 42);
}

TEST(ZnxMessage, IsAMatchesTheWholeClassNameOrOnePart) {
  LogPtr warning(ZnxLogMsg::CreateWarning("text"));
  for (const char* name : {"ZnxLogMsg", "Warning", "ZnxLogMsg:Warning"}) {
    EXPECT_TRUE(warning->IsA(name)) << name;
  }
  // "ZnxLog" is only a prefix of a part, and neither "" nor "ZnxLogMsg:" equals the whole name or
  // one of its parts.
  for (const char* name : {"Error", "ZnxLog", "", "ZnxLogMsg:"}) {
    EXPECT_FALSE(warning->IsA(name)) << name;
  }
  EXPECT_FALSE(warning->IsA(nullptr));
  // Default construction sets no class attribute, so IsA fails even for the type's own name.
  ZnxMessage classless;
  EXPECT_FALSE(classless.IsA("ZnxMessage"));
  EXPECT_EQ(warning->GetTypeName(), "ZnxLogMsg");
  EXPECT_EQ(classless.GetTypeName(), "ZnxMessage");
}

TEST(ZnxMessage, NumericFactoryArgumentsAreKept) {
  LogPtr progress(ZnxLogMsg::CreateProgress("loading", 0.625));
  LogPtr begin(ZnxLogMsg::CreateBeginOp("op", nullptr, 0.1, 0.25));
  // 0xFFFFFFF0 is 4294967280, above INT32_MAX, so it checks that the code is written unsigned.
  LogPtr plugin(ZnxLogMsg::CreatePluginError("bad plug-in", 0xFFFFFFF0u));
  double value = 0;
  EXPECT_TRUE(progress->GetDouble("progress", value));
  EXPECT_EQ(value, 0.625);
  EXPECT_TRUE(begin->GetDouble("granularity", value));
  EXPECT_EQ(value, 0.1);
  EXPECT_TRUE(begin->GetDouble("initial_completeness", value));
  EXPECT_EQ(value, 0.25);
  ZnxString code;
  EXPECT_TRUE(plugin->GetString(ZnxLogMsg::kMessageCode, code));
  EXPECT_STREQ(code.CStr(), "4294967280");

  ZnxMessage message("M");
  int32_t number = 0;
  // INT32_MIN is spelled -2147483647 - 1 because 2147483648 alone does not fit an int.
  message.SetInt("n", -2147483647 - 1);
  EXPECT_TRUE(message.GetInt("n", number));
  EXPECT_EQ(number, INT32_MIN);
}

TEST(ZnxMessage, FactoriesSetClassTextAndKey) {
  const struct {
    // Only factories with the (text, key) signature fit this pointer type; the numeric ones are
    // tested above.
    ZnxLogMsg* (*make)(const char*, const char*);
    const char* className;
  } kinds[] = {
      {&ZnxLogMsg::CreateDebug, "ZnxLogMsg:Debug"},
      {&ZnxLogMsg::CreateInfo, "ZnxLogMsg:Info"},
      {&ZnxLogMsg::CreateWarning, "ZnxLogMsg:Warning"},
      {&ZnxLogMsg::CreateFatal, "ZnxLogMsg:Fatal"},
      {&ZnxLogMsg::CreateError, "ZnxLogMsg:Error"},
      {&ZnxLogMsg::CreateEndOp, "ZnxLogMsg:EndOp"},
      {&ZnxLogMsg::CreateJournal, "ZnxLogMsg:Journal"},
      {&ZnxLogMsg::CreateInvalidImages, "ZnxLogMsg:InvalidImages"},
      {&ZnxLogMsg::CreateOOPRendererCrash, "ZnxLogMsg:ZnxOOPRendererCrash"},
      {&ZnxLogMsg::CreateInsufficientDisk, "ZnxLogMsg:InsufficientDisk"},
      {&ZnxLogMsg::CreateInsufficientMemory, "ZnxLogMsg:InsufficientMemory"},
  };
  for (const auto& kind : kinds) {
    LogPtr message(kind.make("text", nullptr));
    EXPECT_EQ(message->GetClassName(), kind.className);
    // key starts as "x", so reading it back empty shows that a null key was stored as the empty
    // text.
    ZnxString raw, key("x");
    EXPECT_TRUE(message->GetString(ZnxLogMsg::kRawMessage, raw));
    EXPECT_TRUE(message->GetString(ZnxLogMsg::kMessageId, key));
    EXPECT_STREQ(raw.CStr(), "text");
    EXPECT_TRUE(key.IsEmpty());
  }
  ZnxStatus status;
  status.SetCode(ZnxStatus::InvalidFile);
  LogPtr error(ZnxLogMsg::CreateError(status, "key.1"));
  ZnxString raw, key;
  error->GetString(ZnxLogMsg::kRawMessage, raw);
  error->GetString(ZnxLogMsg::kMessageId, key);
  // The raw text of a status error is the status's error string.
  EXPECT_EQ(raw, status.GetErrorString());
  EXPECT_STREQ(key.CStr(), "key.1");
}

TEST(ZnxLogMsgExpand, SubstitutesPlaceholders) {
  LogPtr message(ZnxLogMsg::CreateError(
      "{object}.{property}: Unable to copy copy \"{source}\" to \"{dest}\"."));
  message->SetString("object", "Cube").SetString("property", "Lcl Scaling");
  message->SetString("dest", "out.png");
  bool fit = false;
  // Only "source" has no attribute yet, so its placeholder stays as written.
  EXPECT_EQ(Expand(*message, 256, &fit),
            "Cube.Lcl Scaling: Unable to copy copy \"{source}\" to \"out.png\".");
  EXPECT_TRUE(fit);
  message->SetString("source", "in.png");
  EXPECT_EQ(Expand(*message, 256),
            "Cube.Lcl Scaling: Unable to copy copy \"in.png\" to \"out.png\".");
}

TEST(ZnxLogMsgExpand, EscapesBracesAndCutsToTheBuffer) {
  const struct {
    const char* text;
    int32_t size;
    const char* expanded;
    bool fit;
  } cases[] = {
      {"a \\{name} b", 64, "a {name} b", true},      // escaped brace: no substitution
      {"open { only", 64, "open { only", true},      // no closing brace
      {"back\\slash", 64, "back\\slash", true},      // other backslashes stay
      {"abcdefgh", 5, "abcd", false},
      {"abcd", 5, "abcd", true},
      {"abcde", 5, "abcd", false},
      {"x{name}y", 4, "x{n", false},                 // placeholder cut to the free space
      {"x{v}y", 4, "x12", false},                    // value cut to the free space
  };
  // Trace of "x{name}y" with size 4: 'x' goes in, then the unmatched "{name}" is copied, and '{'
  // and 'n' leave one byte free, so 'a' becomes the NUL. "x{v}y" likewise stops at '3', leaving
  // "x12".
  for (const auto& c : cases) {
    LogPtr message(ZnxLogMsg::CreateInfo(c.text));
    message->SetString("v", "1234");
    // fit starts opposite to the expected answer, so a call that never sets it fails the check.
    bool fit = !c.fit;
    EXPECT_EQ(Expand(*message, c.size, &fit), c.expanded) << c.text;
    EXPECT_EQ(fit, c.fit) << c.text;
  }
}

TEST(ZnxLogMsgExpand, FailsWithoutTextOrRoom) {
  LogPtr empty(ZnxLogMsg::CreateInfo(""));
  LogPtr none(ZnxLogMsg::Create("ZnxLogMsg:Info"));
  LogPtr text(ZnxLogMsg::CreateInfo("text"));
  // The buffer must still read "keep" after every refused call, so none of them writes to it.
  char buffer[8] = "keep";
  EXPECT_FALSE(empty->ExpandText(buffer, sizeof buffer, nullptr));
  EXPECT_FALSE(none->ExpandText(buffer, sizeof buffer, nullptr));
  EXPECT_FALSE(text->ExpandText(buffer, 0, nullptr));
  EXPECT_FALSE(text->ExpandText(buffer, -1, nullptr));
  EXPECT_FALSE(text->ExpandText(nullptr, 8, nullptr));
  EXPECT_STREQ(buffer, "keep");
}

TEST(ZnxLogMsgExpand, TranslatesKeyTextAndValues) {
  ZnxTranslationTable* table = ZnxTranslationTable::Create("fr");
  ASSERT_TRUE(table->AddEntry("msg.copy", "Copy {what}", "Copier {what}"));
  // "Hello" and "file" have entries of their own, used for the raw-text fallback and for the
  // placeholder value.
  ASSERT_TRUE(table->AddEntry("", "Hello", "Bonjour"));
  ASSERT_TRUE(table->AddEntry("", "file", "fichier"));

  LogPtr byKey(ZnxLogMsg::CreateInfo("Copy {what}", "msg.copy"));
  byKey->SetString("what", "file");
  // The key's translation gives the template and the value "file" is translated as well; without a
  // table nothing changes.
  EXPECT_EQ(Expand(*byKey, 64, nullptr, table), "Copier fichier");
  EXPECT_EQ(Expand(*byKey, 64), "Copy file");

  // An unknown key falls back to the raw text's own entry, then to the raw text.
  LogPtr byText(ZnxLogMsg::CreateInfo("Hello", "msg.unknown"));
  LogPtr untranslated(ZnxLogMsg::CreateInfo("Goodbye"));
  EXPECT_EQ(Expand(*byText, 64, nullptr, table), "Bonjour");
  EXPECT_EQ(Expand(*untranslated, 64, nullptr, table), "Goodbye");

  ZnxTranslationTable::Destroy(table);
  ZnxFree(table);
}

TEST_F(LevelNames, LevelNamesByClass) {
  const struct {
    const char* className;
    const char* level;
  } cases[] = {{"ZnxLogMsg", "LOG"},           {"ZnxLogMsg:Debug", "DEBUG"},
               {"ZnxLogMsg:Warning", "WARNING"}, {"ZnxLogMsg:BeginOp", "BEGIN-OP"},
               {"ZnxLogMsg:EndOp", "END-OP"},   {"ZnxLogMsg:PluginError", "LOG"},
               {"Other", "LOG"}};
  // PluginError and Other have no entry and fall back to "LOG".
  for (const auto& c : cases) {
    LogPtr message(ZnxLogMsg::Create(c.className));
    EXPECT_STREQ(message->GetLevelName(), c.level) << c.className;
  }
  // Registering again replaces the Debug level, and unregistering it leaves no entry, so the same
  // message then shows "LOG".
  ZnxLogMsg::RegisterLevelName("ZnxLogMsg:Debug", "TRACE");
  LogPtr debug(ZnxLogMsg::CreateDebug("x"));
  EXPECT_STREQ(debug->GetLevelName(), "TRACE");
  ZnxLogMsg::UnregisterLevelName("ZnxLogMsg:Debug");
  EXPECT_STREQ(debug->GetLevelName(), "LOG");
}

TEST(ZnxLogTimeStamp, HasTheFixedShape) {
  char stamp[20];
  ASSERT_EQ(ZnxLogTimeStamp(stamp, sizeof stamp), stamp);
  ASSERT_EQ(strlen(stamp), 19u);
  for (int i = 0; i < 19; ++i) {
    // Positions 4 and 7 hold '-', 10 a space, 13 and 16 ':', and all the others digits.
    const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '#';
    if (expected == '#') {
      EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
    } else {
      EXPECT_EQ(stamp[i], expected) << stamp;
    }
  }
  char tiny[5] = "keep";
  // Five bytes cannot hold the 19-character stamp, so the buffer comes back empty.
  ZnxLogTimeStamp(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "");
}
