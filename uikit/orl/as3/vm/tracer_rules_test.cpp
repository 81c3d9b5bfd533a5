#include "uikit/orl/as3/vm/script_test_support.h"

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Bytes = std::vector<uint8_t>;

class TracerRulesTest : public ScriptTest {};

// Writing a register back with the value just read from it writes nothing: the words are those of
// the body without the pair. A read that is also held elsewhere (dup, a second read) still writes.
TEST_F(TracerRulesTest, ARegisterWrittenBackUnchangedWritesNothing) {
  const struct {
    const char* name;
    Bytes code;
    Bytes same;  // a body with the same words; empty when the words must differ from "plain"
    const char* result;
  } rows[] = {
      {"pair", {0xD1, 0xD5, 0xD1, 0x48}, {0xD1, 0x48}, "int 7"},
      {"pairs", {0xD1, 0xD5, 0xD2, 0xD6, 0xD1, 0xD2, 0xA0, 0x48}, {0xD1, 0xD2, 0xA0, 0x48}, "Number 12"},
      {"dup", {0xD1, 0x2A, 0xD5, 0x48}, {}, "int 7"},
      {"other", {0xD1, 0xD6, 0xD2, 0x48}, {}, "int 7"},
      {"reread", {0xD1, 0xD1, 0xD5, 0x48}, {0xD1, 0x48}, "int 7"},
  };
  std::vector<uint32_t> bodies;
  std::vector<uint32_t> sames;
  const char* sameNames[] = {"same0", "same1", "same2", "same3", "same4"};
  for (size_t i = 0; i < std::size(rows); ++i) {
    Function f;
    f.params = 2;
    f.code = rows[i].code;
    bodies.push_back(Add(rows[i].name, f));
    f.code = rows[i].same.empty() ? Bytes{0xD1, 0x48} : rows[i].same;
    sames.push_back(Add(sameNames[i], f));
  }
  Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Run(rows[i].name, {Value(int32_t(7)), Value(int32_t(5))}), rows[i].result);
    const std::vector<uint64_t> words = WordsOf(bodies[i]);
    ASSERT_FALSE(words.empty());
    if (rows[i].same.empty()) {
      EXPECT_NE(words, WordsOf(sames[i]));
    } else {
      EXPECT_EQ(words, WordsOf(sames[i]));
    }
  }
}


// getglobalscope followed by getslot, or by swap and setslot, becomes the global slot form, with the
// same words as a body that names the form; a full stack is refused as before.
TEST_F(TracerRulesTest, GlobalScopeSlotSequencesBecomeGlobalSlotForms) {
  const struct {
    const char* name;
    Bytes code;
    Bytes same;
    uint32_t maxStack;
    const char* result;
  } rows[] = {
      {"read", {0x64, 0x6C, 1, 0x48}, {0x6E, 1, 0x48}, 2, "String start"},
      {"write", {0xD1, 0x64, 0x2B, 0x6D, 1, 0x64, 0x6C, 1, 0x48}, {0xD1, 0x6F, 1, 0x6E, 1, 0x48}, 2, "int 9"},
      {"full", {0xD1, 0x64, 0x2B, 0x6D, 1, 0x6E, 1, 0x48}, {}, 1, "error 1023"},
  };
  const char* sameNames[] = {"same0", "same1", "same2"};
  std::vector<uint32_t> bodies;
  std::vector<uint32_t> sames;
  for (size_t i = 0; i < std::size(rows); ++i) {
    Function f;
    f.params = 1;
    f.maxStack = rows[i].maxStack;
    f.code = rows[i].code;
    bodies.push_back(Add(rows[i].name, f));
    f.code = rows[i].same.empty() ? Bytes{0xD1, 0x48} : rows[i].same;
    sames.push_back(Add(sameNames[i], f));
  }
  traits.push_back(SlotTrait(Name("g"), 1, w.String("start"), 0x01));
  Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Run(rows[i].name, {Value(int32_t(9))}), rows[i].result);
    if (!rows[i].same.empty()) {
      EXPECT_EQ(WordsOf(bodies[i]), WordsOf(sames[i]));
    }
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
