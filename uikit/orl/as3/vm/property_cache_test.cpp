#include "uikit/orl/as3/vm/script_test_support.h"

#include "uikit/orl/as3/vm/object.h"

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Bytes = std::vector<uint8_t>;

class PropertyCacheTest : public ScriptTest {
 protected:
  // The four cache words of the first getproperty of a body that names that multiname.
  std::vector<uint64_t> CacheOf(uint32_t body, uint32_t name) {
    const WordCode* code = Code(body);
    if (!code) return {};
    const std::vector<uint64_t>& words = code->words;
    for (size_t i = 0; i + 5 < words.size(); ++i) {
      if ((words[i] & 0xFF) == 0x66 && words[i + 1] == name) return {words.begin() + long(i) + 2, words.begin() + long(i) + 6};
    }
    return {};
  }
  static uint64_t TraitsWord(const Value& v) { return reinterpret_cast<uint64_t>(v.GetObject()->GetTraits()); }
  Value Make(const char* name) {
    Value v;
    EXPECT_TRUE(Call(name, {}, v)) << name;
    return v;
  }
};

// Entries fill once each, first come first; a third kind of object and a dynamic property are
// looked up every time, and a hit reads the object it is given, not the one that filled it.
TEST_F(PropertyCacheTest, TwoEntriesFillOnceAndOtherObjectsLookUp) {
  const uint32_t length = Name("length");
  Function read;
  read.params = 1;
  read.code = Bytes{0xD1, 0x66, uint8_t(length), 0x48};
  const uint32_t body = Add("len", read);
  Function pair;
  pair.code = {0x24, 1, 0x24, 2, 0x56, 2, 0x48};  // [1, 2]
  Add("pair", pair);
  Function triple;
  triple.code = {0x24, 1, 0x24, 2, 0x24, 3, 0x56, 3, 0x48};  // [1, 2, 3]
  Add("triple", triple);
  Function dynamic;
  dynamic.code = Bytes{0x2C, uint8_t(w.String("length")), 0x24, 7, 0x55, 1, 0x48};  // {length: 7}
  Add("dynamic", dynamic);
  // The catch scope of try { throw a } catch (length) {}, whose traits belong to its handler: each
  // function makes objects of its own traits with a slot named length.
  Function catcher;
  catcher.params = 1;
  catcher.code = {0xD1, 0x03, 0x5A, 0, 0x2A, 0x30, 0x2B, 0x6D, 1, 0x65, 0, 0x48};
  catcher.exceptions = {{0, 2, 2, 0, length}};
  Add("scope1", catcher);
  Add("scope2", catcher);
  Load();

  const Value array = Make("pair");
  Value first;
  Value second;
  ASSERT_TRUE(Call("scope1", {Value(int32_t(5))}, first));
  ASSERT_TRUE(Call("scope2", {Value(int32_t(6))}, second));
  const Value object = Make("dynamic");
  ASSERT_TRUE(array.IsObject() && first.IsObject() && second.IsObject() && object.IsObject());
  ASSERT_NE(TraitsWord(array), TraitsWord(first));
  ASSERT_NE(TraitsWord(second), TraitsWord(first));

  // A primitive and a dynamic property fill nothing.
  EXPECT_EQ(Run("len", {StrValue("abc")}), "int 3");
  EXPECT_EQ(Run("len", {object}), "int 7");
  EXPECT_EQ(CacheOf(body, length), (std::vector<uint64_t>{0, 0, 0, 0}));

  const std::string arrayLength = Run("len", {array});
  EXPECT_NE(arrayLength.find(" 2"), std::string::npos) << arrayLength;
  std::vector<uint64_t> cache = CacheOf(body, length);
  ASSERT_EQ(cache.size(), 4u);
  EXPECT_EQ(cache[0], TraitsWord(array));
  EXPECT_NE(cache[1], 0u);
  EXPECT_EQ(cache[2], 0u);

  EXPECT_EQ(Run("len", {first}), "int 5");
  cache = CacheOf(body, length);
  EXPECT_EQ(cache[0], TraitsWord(array));
  EXPECT_EQ(cache[2], TraitsWord(first));
  EXPECT_NE(cache[3], 0u);

  // Full now: a third kind of object and a dynamic property are looked up and change nothing.
  EXPECT_EQ(Run("len", {second}), "int 6");
  EXPECT_EQ(Run("len", {object}), "int 7");
  EXPECT_EQ(CacheOf(body, length), cache);
  // Hits read the object at hand.
  EXPECT_EQ(Run("len", {Make("triple")}), arrayLength.substr(0, arrayLength.find(' ')) + " 3");
  EXPECT_EQ(Run("len", {first}), "int 5");
  EXPECT_EQ(Run("len", {second}), "int 6");
  EXPECT_EQ(CacheOf(body, length), cache);
}

// A name taken from the stack never fills an entry; a missing name on a primitive is
// ReferenceError 1069, and null is TypeError 1009, hit or not.
TEST_F(PropertyCacheTest, RunTimeNamesAndFailuresLeaveTheCacheEmpty) {
  const uint32_t late = w.Multiname(0x1B, {w.NamespaceSet({pub})});
  Function read;
  read.params = 2;
  read.code = Bytes{0xD1, 0xD2, 0x66, uint8_t(late), 0x48};
  const uint32_t body = Add("get", read);
  const uint32_t length = Name("length");
  const uint32_t missing = Name("missing");
  Function fixed;
  fixed.params = 1;
  fixed.code = Bytes{0xD1, 0x66, uint8_t(length), 0x48};
  const uint32_t fixedBody = Add("len", fixed);
  Function absent;
  absent.params = 1;
  absent.code = Bytes{0xD1, 0x66, uint8_t(missing), 0x48};
  Add("absent", absent);
  Function pair;
  pair.code = {0x24, 1, 0x24, 2, 0x56, 2, 0x48};
  Add("pair", pair);
  Load();

  const Value array = Make("pair");
  const std::string viaStack = Run("get", {array, StrValue("length")});
  EXPECT_NE(viaStack.find(" 2"), std::string::npos) << viaStack;
  EXPECT_EQ(Run("get", {array, Value(int32_t(1))}), "int 2");
  EXPECT_EQ(CacheOf(body, late), (std::vector<uint64_t>{0, 0, 0, 0}));

  const struct {
    const char* function;
    Value arg;
    const char* result;
  } rows[] = {
      {"absent", StrValue("abc"), "error 1069"},
      {"absent", Value(int32_t(4)), "error 1069"},
      {"len", Value::GetNull(), "error 1009"},
      {"len", array, viaStack.c_str()},
      {"len", Value::GetNull(), "error 1009"},  // after the entry is filled
      {"len", StrValue("abcd"), "int 4"},
  };
  for (const auto& row : rows) EXPECT_EQ(Run(row.function, {row.arg}), row.result) << row.function << " " << Describe(row.arg);
  EXPECT_EQ(CacheOf(fixedBody, length)[0], TraitsWord(array));
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
