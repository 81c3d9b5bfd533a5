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

// The cache words of the first call instruction op of a body that names that multiname.
std::vector<uint64_t> CallCacheOf(const WordCode* code, uint8_t op, uint32_t name) {
  if (!code) return {};
  const std::vector<uint64_t>& words = code->words;
  for (size_t i = 0; i + 6 < words.size(); ++i) {
    if ((words[i] & 0xFF) == op && words[i + 1] == name) return {words.begin() + long(i) + 3, words.begin() + long(i) + 7};
  }
  return {};
}

// Calls by name on the receiver (callproperty, callproplex, callpropvoid): the global object and
// a scope object fill the two entries; a third kind of object, a dynamic property and primitives
// are looked up every time; a hit calls what the object at hand holds; failures are the same hit
// or not.
TEST_F(PropertyCacheTest, CallsByNameCacheTheReceiversBinding) {
  const uint32_t m = Name("m");
  const uint32_t missing = Name("missing");
  Function seven;
  seven.code = {0x24, 7, 0x48};
  Add("m", seven);  // the global object's own m
  Function one;
  one.code = {0x24, 1, 0x48};
  Add("one", one);
  Function two;
  two.code = {0x24, 2, 0x48};
  Add("two", two);
  Function self;
  self.code = {0x64, 0x48};
  Add("self", self);
  Function getOne;
  getOne.code = Bytes{0x60, uint8_t(Name("one")), 0x48};
  Add("getOne", getOne);
  Function getTwo;
  getTwo.code = Bytes{0x60, uint8_t(Name("two")), 0x48};
  Add("getTwo", getTwo);
  // Catch scopes with a slot named m: each function makes objects of its own traits.
  Function catcher;
  catcher.params = 1;
  catcher.code = {0xD1, 0x03, 0x5A, 0, 0x2A, 0x30, 0x2B, 0x6D, 1, 0x65, 0, 0x48};
  catcher.exceptions = {{0, 2, 2, 0, m}};
  Add("scope1", catcher);
  Add("scope2", catcher);
  Function dynamic;
  dynamic.params = 1;
  dynamic.code = Bytes{0x2C, uint8_t(w.String("m")), 0xD1, 0x55, 1, 0x48};  // {m: argument}
  Add("dynamic", dynamic);
  Function call;
  call.params = 1;
  call.code = Bytes{0xD1, 0x46, uint8_t(m), 0, 0x48};
  const uint32_t callBody = Add("call", call);
  Function lex;
  lex.params = 1;
  lex.code = Bytes{0xD1, 0x4C, uint8_t(m), 0, 0x48};
  const uint32_t lexBody = Add("lex", lex);
  Function quiet;
  quiet.params = 1;
  quiet.code = Bytes{0xD1, 0x4F, uint8_t(m), 0, 0x24, 9, 0x48};
  const uint32_t quietBody = Add("quiet", quiet);
  Function absent;
  absent.params = 1;
  absent.code = Bytes{0xD1, 0x46, uint8_t(missing), 0, 0x48};
  Add("absent", absent);
  Load();

  const Value global = Make("self");
  const Value fnOne = Make("getOne");
  const Value fnTwo = Make("getTwo");
  Value first;
  Value firstAgain;
  Value second;
  ASSERT_TRUE(Call("scope1", {fnOne}, first));
  ASSERT_TRUE(Call("scope1", {fnTwo}, firstAgain));
  ASSERT_TRUE(Call("scope2", {fnOne}, second));
  Value object;
  ASSERT_TRUE(Call("dynamic", {fnTwo}, object));
  ASSERT_TRUE(global.IsObject() && first.IsObject() && second.IsObject() && object.IsObject());
  ASSERT_EQ(TraitsWord(first), TraitsWord(firstAgain));
  ASSERT_NE(TraitsWord(first), TraitsWord(second));

  const std::vector<uint64_t> empty{0, 0, 0, 0};
  // Each row: the receiver, what the call gives, and the cache words expected after it (0 for
  // "the traits of global", 1 for "of first"; -1 for an empty entry).
  const struct {
    const char* what;
    Value receiver;
    const char* result;
    int entry0;
    int entry1;
  } rows[] = {
      {"primitive, missing", Value(int32_t(3)), "error 1006", -1, -1},
      {"null", Value::GetNull(), "error 1009", -1, -1},
      {"dynamic property", object, "int 2", -1, -1},
      {"global, filling entry 1", global, "int 7", 0, -1},
      {"scope object, filling entry 2", first, "int 1", 0, 1},
      {"third kind, looked up", second, "int 1", 0, 1},
      {"hit on another object of the same traits", firstAgain, "int 2", 0, 1},
      {"hit on the global", global, "int 7", 0, 1},
      {"dynamic property after the fill", object, "int 2", 0, 1},
      {"null after the fill", Value::GetNull(), "error 1009", 0, 1},
  };
  const uint64_t words[] = {TraitsWord(global), TraitsWord(first)};
  for (const auto& row : rows) {
    EXPECT_EQ(Run("call", {row.receiver}), row.result) << row.what;
    const std::vector<uint64_t> cache = CallCacheOf(Code(callBody), 0x46, m);
    ASSERT_EQ(cache.size(), 4u) << row.what;
    EXPECT_EQ(cache[0], row.entry0 < 0 ? 0 : words[row.entry0]) << row.what;
    EXPECT_EQ(cache[1] != 0, row.entry0 >= 0) << row.what;
    EXPECT_EQ(cache[2], row.entry1 < 0 ? 0 : words[row.entry1]) << row.what;
    EXPECT_EQ(cache[3] != 0, row.entry1 >= 0) << row.what;
  }
  // A missing name on a sealed object stays an error once the global has been looked at.
  EXPECT_EQ(Run("absent", {first}), "error 1069");

  // callproplex and callpropvoid fill and hit the same way.
  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_EQ(Run("lex", {first}), "int 1");
    EXPECT_EQ(Run("lex", {firstAgain}), "int 2");
    EXPECT_EQ(Run("quiet", {first}), "int 9");
    EXPECT_EQ(Run("quiet", {Value::GetNull()}), "error 1009");
  }
  EXPECT_EQ(CallCacheOf(Code(lexBody), 0x4C, m)[0], TraitsWord(first));
  EXPECT_EQ(CallCacheOf(Code(quietBody), 0x4F, m)[0], TraitsWord(first));
  EXPECT_EQ(CallCacheOf(Code(quietBody), 0x4F, m)[2], 0u);
}

// A name of several namespaces is not cached on a global object, whose traits can still gain
// bindings; on other objects it is.
TEST_F(PropertyCacheTest, NamespaceSetCallsOnTheGlobalAreLookedUp) {
  const uint32_t other = w.Namespace(0x08, w.String("other"));
  const uint32_t anyM = w.Multiname(0x09, {w.String("m"), w.NamespaceSet({other, pub})});
  Function seven;
  seven.code = {0x24, 7, 0x48};
  Add("m", seven);
  Function self;
  self.code = {0x64, 0x48};
  Add("self", self);
  Function call;
  call.params = 1;
  call.code = Bytes{0xD1, 0x46, uint8_t(anyM), 0, 0x48};
  const uint32_t callBody = Add("call", call);
  Load();
  const Value global = Make("self");
  for (int turn = 0; turn < 2; ++turn) EXPECT_EQ(Run("call", {global}), "int 7");
  EXPECT_EQ(CallCacheOf(Code(callBody), 0x46, anyM), (std::vector<uint64_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
