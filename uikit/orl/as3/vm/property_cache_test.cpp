#include "uikit/orl/as3/vm/script_test_support.h"

#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/property_cache.h"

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

// findpropstrict keeps its holder when the same search from the same place must find it again:
// with no scope, or one plain scope object (whose declared slots alone are searched), the global
// that declares the name is pushed on a hit. A with scope or a run-time name is searched every
// time, so an object that gains the name is found; a missing name fills nothing.
TEST_F(PropertyCacheTest, FindPropStrictKeepsAHolderOnlyWhereTheSearchCannotChange) {
  const uint32_t x = Name("x");
  const uint32_t missing = Name("missing");
  const uint32_t late = w.Multiname(0x1B, {w.NamespaceSet({pub})});
  Function seven;
  seven.code = {0x24, 7, 0x48};
  Add("x", seven);
  Function self;
  self.code = {0x64, 0x48};
  Add("self", self);
  Function find;
  find.code = {0x5D, uint8_t(x), 0x48};
  const uint32_t findBody = Add("find", find);
  Function activation;
  activation.flags = 0x02;
  activation.code = {0x57, 0x30, 0x5D, uint8_t(x), 0x48};
  const uint32_t activationBody = Add("activation", activation);
  Function within;
  within.params = 1;
  within.code = {0xD1, 0x1C, 0x5D, uint8_t(x), 0x48};
  const uint32_t withinBody = Add("within", within);
  Function scoped;
  scoped.params = 1;
  scoped.code = {0xD1, 0x30, 0x5D, uint8_t(x), 0x48};
  const uint32_t scopedBody = Add("scoped", scoped);
  Function lateFind;
  lateFind.params = 1;
  lateFind.code = {0xD1, 0x5D, uint8_t(late), 0x48};
  const uint32_t lateBody = Add("late", lateFind);
  Function absent;
  absent.code = {0x5D, uint8_t(missing), 0x48};
  const uint32_t absentBody = Add("absent", absent);
  Function holding;
  holding.code = Bytes{0x2C, uint8_t(w.String("x")), 0x24, 1, 0x55, 1, 0x48};  // {x: 1}
  Add("holding", holding);
  Function empty;
  empty.code = {0x55, 0, 0x48};  // {}
  Add("empty", empty);
  Load();

  const Value global = Make("self");
  const Value holder = Make("holding");
  const Value plain = Make("empty");
  ASSERT_TRUE(global.IsObject() && holder.IsObject() && plain.IsObject());
  auto found = [&](const char* name, std::vector<Value> args) -> Object* {
    Value v;
    EXPECT_TRUE(Call(name, std::move(args), v)) << name << ": error " << TakeErrorId();
    return v.IsObject() ? v.GetObject() : nullptr;
  };
  auto cacheOf = [&](uint32_t body, uint32_t name) {
    const WordCode* code = Code(body);
    std::vector<uint64_t> words;
    for (size_t i = 0; code && i + 1 + kHolderCacheWords < code->words.size(); ++i) {
      if ((code->words[i] & 0xFF) == 0x5D && code->words[i + 1] == name) {
        words.assign(code->words.begin() + long(i) + 2, code->words.begin() + long(i) + 2 + kHolderCacheWords);
        break;
      }
    }
    return words;
  };
  const std::vector<uint64_t> empty5(kHolderCacheWords, 0);
  const uint64_t globalWord = reinterpret_cast<uint64_t>(global.GetObject());

  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_EQ(found("find", {}), global.GetObject()) << turn;
    EXPECT_EQ(found("activation", {}), global.GetObject()) << turn;
    // The with scope and the dynamic scope object hold x or not from call to call.
    EXPECT_EQ(found("within", {holder}), holder.GetObject()) << turn;
    EXPECT_EQ(found("within", {plain}), global.GetObject()) << turn;
    EXPECT_EQ(found("scoped", {plain}), global.GetObject()) << turn;
    // A plain scope entry shows its declared slots only, not the dynamic x.
    EXPECT_EQ(found("scoped", {holder}), global.GetObject()) << turn;
    EXPECT_EQ(found("late", {StrValue("x")}), global.GetObject()) << turn;
    EXPECT_EQ(Run("absent"), "error 1065") << turn;
  }
  const std::vector<uint64_t> filled = cacheOf(findBody, x);
  ASSERT_EQ(filled.size(), kHolderCacheWords);
  EXPECT_EQ(filled[0], globalWord);
  EXPECT_NE(filled[1], 0u);  // the owner traits
  EXPECT_EQ(filled[4], 0u);  // no scope object
  const std::vector<uint64_t> underActivation = cacheOf(activationBody, x);
  ASSERT_EQ(underActivation.size(), kHolderCacheWords);
  EXPECT_EQ(underActivation[0], globalWord);
  EXPECT_NE(underActivation[4], 0u);  // the activation's traits
  EXPECT_EQ(cacheOf(withinBody, x), empty5);
  const std::vector<uint64_t> underObject = cacheOf(scopedBody, x);
  ASSERT_EQ(underObject.size(), kHolderCacheWords);
  EXPECT_EQ(underObject[0], globalWord);
  EXPECT_EQ(underObject[4], reinterpret_cast<uint64_t>(plain.GetObject()->GetTraits()));
  EXPECT_EQ(cacheOf(lateBody, late), empty5);
  EXPECT_EQ(cacheOf(absentBody, missing), empty5);
}

// A holder that is a scope-stack entry (this, alone or under an activation) is kept as that entry's
// position with the traits of every entry: a hit pushes the entry of the running call, so another
// object of the same traits is its own holder; an object of other traits, or a stack of another
// shape, is searched.
TEST_F(PropertyCacheTest, AHolderInTheScopeStackIsTakenFromTheRunningCall) {
  const uint32_t x = Name("x");
  AbcWriter::Trait slot;  // var x on the global object
  slot.name = x;
  slot.kind = 0x00;
  traits.push_back(slot);
  Function self;
  self.code = {0x64, 0x48};
  Add("self", self);
  // try { throw a } catch (x) {} return the catch scope: an object whose traits declare x, the same
  // traits for every call of one function, other traits for another function.
  Function catcher;
  catcher.params = 1;
  catcher.code = {0xD1, 0x03, 0x5A, 0, 0x2A, 0x30, 0x2B, 0x6D, 1, 0x65, 0, 0x48};
  catcher.exceptions = {{0, 2, 2, 0, x}};
  Add("scopeA", catcher);
  Add("scopeB", catcher);
  Function empty;
  empty.code = {0x55, 0, 0x48};  // {}
  Add("empty", empty);
  Function alone;  // with (plain scope o) findpropstrict x
  alone.params = 1;
  alone.code = {0xD1, 0x30, 0x5D, uint8_t(x), 0x48};
  const uint32_t aloneBody = Add("alone", alone);
  Function under;  // o, then an activation, on the scope stack
  under.params = 1;
  under.flags = 0x02;
  under.code = {0xD1, 0x30, 0x57, 0x30, 0x5D, uint8_t(x), 0x48};
  const uint32_t underBody = Add("under", under);
  Function over;  // an activation, then o
  over.params = 1;
  over.flags = 0x02;
  over.code = {0x57, 0x30, 0xD1, 0x30, 0x60, uint8_t(x), 0x48};
  Add("over", over);
  Load();

  const Value global = Make("self");
  Value a1, a2, b, plain;
  ASSERT_TRUE(Call("scopeA", {Value(int32_t(1))}, a1) && Call("scopeA", {Value(int32_t(2))}, a2) &&
              Call("scopeB", {Value(int32_t(3))}, b) && Call("empty", {}, plain));
  ASSERT_TRUE(a1.IsObject() && a2.IsObject() && b.IsObject() && plain.IsObject());
  ASSERT_EQ(TraitsWord(a1), TraitsWord(a2));
  ASSERT_NE(TraitsWord(a1), TraitsWord(b));
  auto found = [&](const char* name, const Value& o) -> Object* {
    Value v;
    EXPECT_TRUE(Call(name, {o}, v)) << name << ": error " << TakeErrorId();
    return v.IsObject() ? v.GetObject() : nullptr;
  };
  for (int turn = 0; turn < 2; ++turn) {
    for (const char* name : {"alone", "under"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(found(name, a1), a1.GetObject()) << turn;
      EXPECT_EQ(found(name, a2), a2.GetObject()) << turn;
      EXPECT_EQ(found(name, b), b.GetObject()) << turn;
      EXPECT_EQ(found(name, plain), global.GetObject()) << turn;
    }
    // getlex reads x on the entry of the running call.
    EXPECT_EQ(Run("over", {a1}), "int 1") << turn;
    EXPECT_EQ(Run("over", {a2}), "int 2") << turn;
    EXPECT_EQ(Run("over", {b}), "int 3") << turn;
    EXPECT_EQ(Run("over", {plain}), "undefined") << turn;
  }
  auto cacheOf = [&](uint32_t body) {
    const WordCode* code = Code(body);
    for (size_t i = 0; code && i + 1 + kHolderCacheWords < code->words.size(); ++i) {
      if ((code->words[i] & 0xFF) == 0x5D && code->words[i + 1] == x) {
        return std::vector<uint64_t>(code->words.begin() + long(i) + 2, code->words.begin() + long(i) + 2 + kHolderCacheWords);
      }
    }
    return std::vector<uint64_t>{};
  };
  const std::vector<uint64_t> one = cacheOf(aloneBody);
  ASSERT_EQ(one.size(), kHolderCacheWords);
  EXPECT_EQ(one[0], 1u);  // scope-stack entry 0
  EXPECT_EQ(one[4], TraitsWord(a1));
  EXPECT_EQ(one[5], 0u);
  const std::vector<uint64_t> two = cacheOf(underBody);
  ASSERT_EQ(two.size(), kHolderCacheWords);
  EXPECT_EQ(two[0], 1u);
  EXPECT_EQ(two[4], TraitsWord(a1));
  EXPECT_NE(two[5], 0u);  // the activation's traits
}

// A function's scope chain is captured when the function is made, so each closure has its own: a
// holder entry filled under one closure matches another by the chain's shape (each entry's traits,
// a global object itself). A name held by an activation in the chain is read from the running
// call's activation; a name of the global from the global. A chain with a with scope is searched.
TEST_F(PropertyCacheTest, ClosuresShareAHolderEntryByTheShapeOfTheirChain) {
  const uint32_t v = Name("v"), g = Name("g");
  AbcWriter::Trait global;  // var g on the global object
  global.name = g;
  global.kind = 0x00;
  traits.push_back(global);
  // The closures' bodies: return v; return g.
  uint32_t bodies[2] = {};
  uint32_t methods[2] = {};
  for (int i = 0; i < 2; ++i) {
    methods[i] = w.AddMethod(AbcWriter::Method{});
    AbcWriter::Body body;
    body.method = methods[i];
    body.maxStack = 2;
    body.code = {0x60, uint8_t(i == 0 ? v : g), 0x48};
    bodies[i] = w.AddBody(body);
  }
  // make(x, which): an activation holding v = x, on the scope stack (or its object as a with scope
  // when which is 2), makes closure `which` over it.
  auto maker = [&](const char* name, bool with) {
    AbcWriter::Method m;
    m.params = {0};
    m.flags = 0x02;
    const uint32_t method = w.AddMethod(m);
    AbcWriter::Body body;
    body.method = method;
    body.maxStack = 3;
    body.locals = 3;
    body.maxScope = 2;
    AbcWriter::Trait slot;
    slot.name = v;
    slot.kind = 0x00;
    slot.id = 1;
    body.traits = {slot};
    body.code = {0x57, 0x2A, uint8_t(with ? 0x1C : 0x30), 0xD1, 0x6D, 1, 0x40, uint8_t(methods[0]), 0x48};
    w.AddBody(body);
    AbcWriter::Trait trait;
    trait.name = Name(name);
    trait.kind = 0x01;
    trait.index = method;
    traits.push_back(trait);
  };
  maker("make", false);
  maker("makeWith", true);
  Function makeG;  // a closure returning g, over the global alone
  makeG.code = {0x40, uint8_t(methods[1]), 0x48};
  Add("makeG", makeG);
  Function call;  // f()
  call.params = 1;
  call.code = {0xD1, 0x64, 0x41, 0, 0x48};
  Add("call", call);
  Function setG;
  setG.params = 1;
  setG.code = {0x5E, uint8_t(g), 0xD1, 0x61, uint8_t(g), 0x47};
  Add("setG", setG);
  Load();
  ASSERT_EQ(Run("setG", {Value(int32_t(9))}), "undefined");
  Value a, b, c, w1, gf;
  ASSERT_TRUE(Call("make", {Value(int32_t(1))}, a) && Call("make", {Value(int32_t(2))}, b) && Call("make", {Value(int32_t(3))}, c));
  ASSERT_TRUE(Call("makeWith", {Value(int32_t(4))}, w1) && Call("makeG", {}, gf)) << TakeErrorId();
  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_EQ(Run("call", {a}), "int 1") << turn;
    EXPECT_EQ(Run("call", {b}), "int 2") << turn;
    EXPECT_EQ(Run("call", {c}), "int 3") << turn;
    EXPECT_EQ(Run("call", {w1}), "int 4") << turn;
    EXPECT_EQ(Run("call", {gf}), "int 9") << turn;
  }
  // The entry of return v names a chain entry (a position past the scope stack's) and a chain
  // shape; the call under the with scope left it as the plain calls made it.
  const WordCode* code = Code(bodies[0]);
  ASSERT_NE(code, nullptr);
  ASSERT_GE(code->words.size(), 3 + kHolderCacheWords);
  EXPECT_EQ(code->words[0] & 0xFF, 0x60u);
  EXPECT_EQ(code->words[2] & 1, 1u);
  EXPECT_GE(code->words[2] >> 1, kHolderCacheScopes);
  EXPECT_EQ(code->words[4] & 1, 1u);
  EXPECT_EQ(code->chainShapes.size(), 1u);
  const WordCode* global_code = Code(bodies[1]);
  ASSERT_NE(global_code, nullptr);
  EXPECT_NE(global_code->words[2], 0u);
}

// Calls by name that reach a bytecode method of the receiver's own traits enter it from the method
// table: this is the receiver, an arguments array still has its callee and every argument, and
// callpropvoid keeps nothing of the result; the second turn goes through the cache.
TEST_F(PropertyCacheTest, CallsIntoOwnBytecodeMethodsBindAsTheGenericCall) {
  const uint32_t me = Name("me");
  const uint32_t count = Name("count");
  const uint32_t callee = Name("callee");
  const uint32_t length = Name("length");
  Function self;
  self.code = {0xD0, 0x48};
  Add("me", self);
  Function counted;
  counted.flags = 0x01;  // an arguments array
  counted.params = 1;
  // arguments.length * 10 + (arguments.callee === undefined ? 1 : 0)
  counted.code = {0xD2, 0x66, uint8_t(length), 0x24, 10, 0xA2, 0xD2, 0x66, uint8_t(callee), 0x21, 0xAC, 0xA0, 0x48};
  Add("count", counted);
  Function caller;
  caller.code = {0x5D, uint8_t(me), 0x46, uint8_t(me), 0, 0x48};
  Add("caller", caller);
  Function counter;
  counter.code = {0x5D, uint8_t(count), 0x24, 1, 0x24, 2, 0x24, 3, 0x46, uint8_t(count), 3, 0x48};
  Add("counter", counter);
  Function quiet;
  quiet.code = {0x5D, uint8_t(me), 0x4F, uint8_t(me), 0, 0x24, 5, 0x48};
  Add("quiet", quiet);
  Load();
  const Value global = Make("me");
  ASSERT_TRUE(global.IsObject());
  for (int turn = 0; turn < 2; ++turn) {
    Value v;
    ASSERT_TRUE(Call("caller", {}, v)) << TakeErrorId();
    EXPECT_TRUE(v.IsObject() && v.GetObject() == global.GetObject()) << turn;
    EXPECT_EQ(Run("counter"), "Number 30") << turn;  // three arguments, and a callee
    EXPECT_EQ(Run("count", {Value(int32_t(4)), Value(int32_t(5))}), "Number 20") << turn;
    EXPECT_EQ(Run("quiet"), "int 5") << turn;
    EXPECT_EQ(vm->GetCallDepth(), 0u);
  }
}

// A name from the stack that is a number reads what its text names: an element for an element
// index of an Array or a Vector (read without building a name), an ordinary property otherwise (2.7
// is the property "2.7", not element 2). A read of a Vector typed as such by a numeric index is
// written as getindex, with the same results.
TEST_F(PropertyCacheTest, NumericNamesReadWhatTheirTextNames) {
  const uint32_t late = w.Multiname(0x1B, {w.NamespaceSet({pub})});
  const uint32_t vecNs = w.Namespace(0x16, w.String("__AS3__.vec"));
  const uint32_t vector = w.QName(vecNs, w.String("Vector"));
  const uint32_t intName = Name("int");
  const uint32_t vectorOfInt = w.Multiname(0x1D, {vector, 1, intName});
  Function get;
  get.params = 2;
  get.code = {0xD1, 0xD2, 0x66, uint8_t(late), 0x48};
  Add("get", get);
  Function set;
  set.params = 3;
  set.code = {0xD1, 0xD2, 0xD3, 0x61, uint8_t(late), 0x47};
  Add("set", set);
  Function array;
  array.code = {0x24, 10, 0x24, 20, 0x24, 30, 0x56, 3, 0x48};
  Add("array", array);
  // new Vector.<int>(3), elements 1 and 2 set to 20 and 30, in register 2 typed as the vector;
  // returned, or read at int(index) with index the argument.
  const Bytes make = {0x60, uint8_t(vector), 0x60, uint8_t(intName), 0x53, 1, 0x24, 3, 0x42, 1, 0x80, uint8_t(vectorOfInt), 0xD6,
                      0xD2, 0x24, 1, 0x24, 20, 0x61, uint8_t(late), 0xD2, 0x24, 2, 0x24, 30, 0x61, uint8_t(late)};
  Function makeVector;
  makeVector.params = 1;
  makeVector.code = make + Bytes{0xD2, 0x48};
  Add("vector", makeVector);
  Function at;
  at.params = 1;
  at.code = make + Bytes{0xD2, 0xD1, 0x73, 0x66, uint8_t(late), 0x48};
  const uint32_t atBody = Add("at", at);
  Load();

  const Value a = Make("array");
  Value v;
  ASSERT_TRUE(Call("vector", {Value(int32_t(0))}, v)) << TakeErrorId();
  ASSERT_TRUE(a.IsObject() && v.IsObject());
  EXPECT_EQ(Run("set", {a, Value(2.7), Value(int32_t(99))}), "undefined");
  const struct {
    Value name;
    const char* text;
  } names[] = {
      {Value(int32_t(1)), "1"},           {Value(uint32_t(2)), "2"},          {Value(2.0), "2"},
      {Value(2.7), "2.7"},                {Value(int32_t(-1)), "-1"},         {Value(int32_t(7)), "7"},
      {Value(uint32_t(0xFFFFFFFFu)), "4294967295"}, {Value(4294967294.0), "4294967294"}, {Value(-0.0), "0"},
  };
  for (const Value& object : {a, v}) {
    for (const auto& row : names) {
      EXPECT_EQ(Run("get", {object, row.name}), Run("get", {object, StrValue(row.text)}))
          << row.text << (&object == &a ? " on the Array" : " on the Vector");
    }
  }
  EXPECT_EQ(Run("get", {a, Value(2.7)}), "int 99");
  EXPECT_EQ(Run("get", {a, Value(2.0)}), "int 30");
  EXPECT_EQ(Run("get", {v, Value(uint32_t(2))}), "int 30");

  const std::vector<uint64_t> words = WordsOf(atBody);
  EXPECT_NE(std::find_if(words.begin(), words.end(), [](uint64_t w) { return (w & 0xFF) == WordOp::GetIndex; }), words.end());
  EXPECT_EQ(Run("at", {Value(int32_t(1))}), "int 20");
  EXPECT_EQ(Run("at", {Value(2.9)}), "int 30");
  EXPECT_EQ(Run("at", {Value(int32_t(3))}), "error 1125");
  EXPECT_EQ(Run("at", {Value(int32_t(-1))}), Run("get", {v, StrValue("-1")}));
}

// getlex keeps its holder and the binding there like findpropstrict: a hit reads the binding's
// current value. A with scope is searched every time, and a missing name fills nothing.
TEST_F(PropertyCacheTest, GetLexReadsTheCurrentValueOfItsCachedBinding) {
  const uint32_t counter = Name("counter");
  const uint32_t missing = Name("missing");
  AbcWriter::Trait slot;
  slot.name = counter;
  slot.kind = 0x00;
  traits.push_back(slot);
  Function store;
  store.params = 1;
  store.code = {0x5E, uint8_t(counter), 0xD1, 0x61, uint8_t(counter), 0x47};
  Add("store", store);
  Function read;
  read.code = {0x60, uint8_t(counter), 0x48};
  const uint32_t readBody = Add("read", read);
  Function within;
  within.params = 1;
  within.code = {0xD1, 0x1C, 0x60, uint8_t(counter), 0x48};
  const uint32_t withinBody = Add("within", within);
  Function absent;
  absent.code = {0x60, uint8_t(missing), 0x48};
  const uint32_t absentBody = Add("absent", absent);
  Function holding;
  holding.code = Bytes{0x2C, uint8_t(w.String("counter")), 0x24, 1, 0x55, 1, 0x48};  // {counter: 1}
  Add("holding", holding);
  Function empty;
  empty.code = {0x55, 0, 0x48};
  Add("empty", empty);
  Load();
  const Value holder = Make("holding");
  const Value plain = Make("empty");
  auto entryOf = [&](uint32_t body, uint32_t name) {
    const WordCode* code = Code(body);
    std::vector<uint64_t> words;
    for (size_t i = 0; code && i + 2 + kHolderCacheWords < code->words.size(); ++i) {
      if ((code->words[i] & 0xFF) == 0x60 && code->words[i + 1] == name) {
        words.assign(code->words.begin() + long(i) + 2, code->words.begin() + long(i) + 3 + kHolderCacheWords);
        break;
      }
    }
    return words;
  };
  for (int32_t turn = 0; turn < 3; ++turn) {
    EXPECT_EQ(Run("store", {Value(int32_t(40 + turn))}), "undefined");
    EXPECT_EQ(Run("read"), "int " + std::to_string(40 + turn)) << turn;
    EXPECT_EQ(Run("within", {holder}), "int 1") << turn;
    EXPECT_EQ(Run("within", {plain}), "int " + std::to_string(40 + turn)) << turn;
    EXPECT_EQ(Run("absent"), "error 1065") << turn;
  }
  const std::vector<uint64_t> filled = entryOf(readBody, counter);
  ASSERT_EQ(filled.size(), kHolderCacheWords + 1);
  EXPECT_NE(filled[0], 0u);
  EXPECT_NE(filled[kHolderCacheWords], 0u);
  EXPECT_NE(filled[kHolderCacheWords], kGetLexUncached);
  EXPECT_EQ(entryOf(withinBody, counter)[0], 0u);
  EXPECT_EQ(entryOf(absentBody, missing)[0], 0u);
}

// A closure made by a script function keeps the script's global object in its scope chain. Its
// search passes over that global, which shows no NaN of its own, to the library's NaN. Once the
// global gains a dynamic NaN, the search finds it there: findpropstrict and getlex answer the new
// holder, not the one their entries were filled with.
TEST_F(PropertyCacheTest, AHolderEntryGivesWayToANameAGlobalGains) {
  const uint32_t nan = Name("NaN");
  // The closures' bodies: findpropstrict NaN; getlex NaN.
  uint32_t methods[2] = {};
  for (int i = 0; i < 2; ++i) {
    methods[i] = w.AddMethod(AbcWriter::Method{});
    AbcWriter::Body body;
    body.method = methods[i];
    body.maxStack = 2;
    body.code = {uint8_t(i == 0 ? 0x5D : 0x60), uint8_t(nan), 0x48};
    w.AddBody(body);
  }
  Function self;
  self.code = {0x64, 0x48};
  Add("self", self);
  // The closures are made with the global on the scope stack, as a script's code makes them.
  Function makeFind;
  makeFind.code = {0x64, 0x30, 0x40, uint8_t(methods[0]), 0x48};
  Add("makeFind", makeFind);
  Function makeLex;
  makeLex.code = {0x64, 0x30, 0x40, uint8_t(methods[1]), 0x48};
  Add("makeLex", makeLex);
  Function call;  // f()
  call.params = 1;
  call.code = {0xD1, 0x64, 0x41, 0, 0x48};
  Add("call", call);
  Function gain;  // the global's own NaN = 5
  gain.code = {0x64, 0x24, 5, 0x61, uint8_t(nan), 0x47};
  Add("gain", gain);
  Load();
  const Value global = Make("self");
  Value find, lex;
  ASSERT_TRUE(Call("makeFind", {}, find) && Call("makeLex", {}, lex)) << TakeErrorId();
  ASSERT_TRUE(global.IsObject());
  for (int turn = 0; turn < 2; ++turn) {
    Value holder;
    ASSERT_TRUE(Call("call", {find}, holder)) << turn;
    ASSERT_TRUE(holder.IsObject()) << turn;
    EXPECT_NE(holder.GetObject(), global.GetObject()) << turn;
    EXPECT_EQ(Run("call", {lex}), "Number NaN") << turn;
  }
  EXPECT_EQ(Run("gain"), "undefined");
  for (int turn = 0; turn < 2; ++turn) {
    Value holder;
    ASSERT_TRUE(Call("call", {find}, holder)) << turn;
    ASSERT_TRUE(holder.IsObject()) << turn;
    EXPECT_EQ(holder.GetObject(), global.GetObject()) << turn;
    EXPECT_EQ(Run("call", {lex}), "int 5") << turn;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
