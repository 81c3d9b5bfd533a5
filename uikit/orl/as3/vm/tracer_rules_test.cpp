#include "uikit/orl/as3/vm/script_test_support.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <algorithm>
#include <string>

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Bytes = std::vector<uint8_t>;

class TracerRulesTest : public ScriptTest {
 protected:
  static constexpr uint32_t kNoInit = ~0u;
  // A method trait (kind 0x01 method, 0x02 getter, 0x03 setter; 0x20 overrides) and its body.
  AbcWriter::Trait MethodTrait(uint32_t name, uint8_t kind, std::vector<uint32_t> params, uint32_t returns,
                               std::vector<uint8_t> code, uint32_t* bodyIndex = nullptr) {
    AbcWriter::Method made;
    made.params = std::move(params);
    made.returnType = returns;
    const uint32_t index = w.AddMethod(made);
    AbcWriter::Body body;
    body.method = index;
    body.maxStack = 3;
    body.locals = uint32_t(made.params.size()) + 1;
    body.code = std::move(code);
    const uint32_t added = w.AddBody(body);
    if (bodyIndex) *bodyIndex = added;
    AbcWriter::Trait t;
    t.name = name;
    t.kind = kind;
    t.index = index;
    return t;
  }
  void AddClass(const char* name, uint32_t super, std::vector<AbcWriter::Trait> traits,
                std::vector<AbcWriter::Trait> statics = {}, uint32_t init = kNoInit) {
    AbcWriter::Instance instance;
    instance.name = Name(name);
    instance.superName = super;
    instance.init = init == kNoInit ? w.AddEmptyMethod() : init;
    instance.traits = std::move(traits);
    w.AddClass(std::move(instance), AbcWriter::ClassEntry{w.AddEmptyMethod(), std::move(statics)});
  }
  // An instance of a loaded class whose class object exists (its class side runs no script here).
  Value MakeInstance(const char* name) {
    auto* cls = dynamic_cast<ScriptClassTraits*>(vm->GetFrontDomain()->GetClassTraitsByName(Str(name), *vm->GetPublicNamespace()));
    Value object;
    if (cls && cls->MakeClassObject(nullptr, 0)) cls->GetInstanceTraits()->MakeInstance(object);
    return object;
  }
};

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

// getlocal r, an increment or decrement, and setlocal r become one increment of the register where
// that means the same; a generic step with convert_i on a register that may hold a fraction, or a
// write to another register, is translated instruction by instruction.
TEST_F(TracerRulesTest, LocalIncrementSequencesBecomeOneIncrement) {
  const struct {
    const char* name;
    Bytes code;
    Bytes same;  // empty: must not fuse (the words differ from "plain")
    Value arg;
    const char* result;
    const char* text = nullptr;  // the argument is this String instead
  } rows[] = {
      {"inci", {0xD1, 0xC0, 0xD5, 0xD1, 0x48}, {0xC2, 1, 0xD1, 0x48}, Value(int32_t(2147483647)), "int -2147483648"},
      {"deci", {0xD1, 0xC1, 0x73, 0x63, 1, 0xD1, 0x48}, {0xC3, 1, 0xD1, 0x48}, Value(2.5), "int 1"},
      {"inc", {0xD1, 0x91, 0xD5, 0xD1, 0x48}, {0x92, 1, 0xD1, 0x48}, Value(int32_t(7)), "Number 8"},
      {"decd", {0xD1, 0x93, 0x75, 0xD5, 0xD1, 0x48}, {0x94, 1, 0xD1, 0x48}, Value(0.5), "Number -0.5"},
      {"intreg", {0xD1, 0x73, 0xD6, 0xD2, 0x91, 0x73, 0xD6, 0xD2, 0x48}, {0xD1, 0x73, 0xD6, 0xC2, 2, 0xD2, 0x48},
       Value(int32_t(2147483647)), "int -2147483648"},
      {"anyreg", {0xD1, 0x91, 0x73, 0xD5, 0xD1, 0x48}, {}, Value(-0.5), "int 0"},
      {"other", {0xD1, 0xC0, 0xD6, 0xD2, 0x48}, {}, Value(int32_t(7)), "int 8"},
  };
  std::vector<uint32_t> bodies;
  std::vector<uint32_t> sames;
  std::vector<std::string> sameNames;
  for (const auto& row : rows) sameNames.push_back(std::string(row.name) + "_same");
  for (size_t i = 0; i < std::size(rows); ++i) {
    Function f;
    f.params = 1;
    f.code = rows[i].code;
    bodies.push_back(Add(rows[i].name, f));
    f.code = rows[i].same.empty() ? Bytes{0xD1, 0x48} : rows[i].same;
    sames.push_back(Add(sameNames[i].c_str(), f));
  }
  Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Run(rows[i].name, {rows[i].arg}), rows[i].result);
    if (rows[i].same.empty()) {
      EXPECT_NE(WordsOf(bodies[i]), WordsOf(sames[i]));
    } else {
      EXPECT_EQ(WordsOf(bodies[i]), WordsOf(sames[i]));
    }
  }
}

// returnvalue gives a value of the declared return type, converted as coerce converts it; a type
// that names no class refuses the method with ReferenceError 1014, on every call.
TEST_F(TracerRulesTest, ReturnValuesTakeTheDeclaredReturnType) {
  const struct {
    const char* name;
    const char* type;  // null: the any type
    Value arg;
    const char* result;
    const char* text = nullptr;  // the argument is this String instead
  } rows[] = {
      {"toInt", "int", Value(2.7), "int 2"},
      {"toIntFromText", "int", Value::GetUndefined(), "int 0", "x"},
      {"toNumber", "Number", Value(int32_t(5)), "Number 5"},
      {"toText", "String", Value(int32_t(5)), "String 5"},
      {"toTextNull", "String", Value::GetUndefined(), "null"},
      {"toBoolean", "Boolean", Value(int32_t(2)), "Boolean true"},
      {"anyType", nullptr, Value(2.7), "Number 2.7"},
      {"objectType", "Object", Value::GetUndefined(), "undefined"},
      {"missingType", "NoSuchClass", Value(int32_t(1)), "error 1014"},
  };
  for (const auto& row : rows) {
    Function f;
    f.params = 1;
    f.code = {0xD1, 0x48};
    f.returnType = row.type ? Type(row.type) : 0;
    Add(row.name, f);
  }
  Load();
  for (int turn = 0; turn < 2; ++turn) {
    for (const auto& row : rows) {
      EXPECT_EQ(Run(row.name, {row.text ? StrValue(row.text) : row.arg}), row.result) << row.name;
    }
  }
}

// Every call binds its arguments converted to the declared parameter types, so a parameter holds a
// value of its type and the typed forms read it: x < 5 on an int parameter is the int comparison.
TEST_F(TracerRulesTest, ParametersHoldTheirDeclaredTypes) {
  Function less;
  less.params = 1;
  less.paramTypes = {Type("int")};
  less.code = {0xD1, 0x24, 5, 0xAD, 0x48};
  const uint32_t lessBody = Add("less", less);
  Function text;
  text.params = 1;
  text.paramTypes = {Type("String")};
  text.code = {0xD1, 0x48};
  Add("text", text);
  // less(x) called from a bytecode caller, by name on the global object.
  Function caller;
  caller.params = 1;
  caller.code = {0x5D, uint8_t(Name("less")), 0xD1, 0x46, uint8_t(Name("less")), 1, 0x48};
  Add("caller", caller);
  Load();
  const std::vector<uint64_t> words = WordsOf(lessBody);
  EXPECT_NE(std::find(words.begin(), words.end(), uint64_t(0xAD | (WordOp::TagInt << 8))), words.end());
  const struct {
    Value arg;
    const char* text;
    const char* result;
  } rows[] = {
      {Value(int32_t(3)), nullptr, "Boolean true"}, {Value(5.9), nullptr, "Boolean false"},
      {Value(-0.5), nullptr, "Boolean true"},      {Value(), "4", "Boolean true"},
      {Value(), "x", "Boolean true"},              {Value(4294967296.0 + 7), nullptr, "Boolean false"},
  };
  for (const auto& row : rows) {
    const Value arg = row.text ? StrValue(row.text) : row.arg;
    EXPECT_EQ(Run("less", {arg}), row.result) << (row.text ? row.text : Describe(row.arg));
    EXPECT_EQ(Run("caller", {arg}), row.result) << (row.text ? row.text : Describe(row.arg));
  }
  EXPECT_EQ(Run("less"), "error 1063");
  EXPECT_EQ(Run("text", {Value::GetUndefined()}), "null");
  EXPECT_EQ(Run("text", {Value(int32_t(7))}), "String 7");
}

// A fixed name of a receiver whose class the translation knows (here a parameter typed Error) is
// read and written by its binding number: getslot_known and setproperty_slot. Instances of a
// subclass hold the binding at the same number; null and undefined fail as the read by name does.
// Every row gives what the same code translated without typed forms gives.
TEST_F(TracerRulesTest, KnownBindingsAreReadAndWrittenByNumber) {
  const uint32_t message = Name("message");
  const uint32_t toText = Name("toString");
  Function read;
  read.params = 1;
  read.paramTypes = {Type("Error")};
  read.code = {0xD1, 0x66, uint8_t(message), 0x48};
  Function write;  // e.message = text; return e.message + e.toString()
  write.params = 2;
  write.paramTypes = {Type("Error"), 0};
  write.code = {0xD1, 0xD2, 0x61, uint8_t(message), 0xD1, 0x66, uint8_t(message), 0xD1, 0x46, uint8_t(toText), 0, 0xA0, 0x48};
  const uint32_t readBody = Add("read", read);
  const uint32_t writeBody = Add("write", write);
  Add("readGeneric", read);
  Add("writeGeneric", write);
  Function make;  // new Error(text), or new TypeError(text) with a second argument
  make.params = 2;
  const uint32_t error = Name("Error");
  const uint32_t typeError = Name("TypeError");
  make.code = Bytes{0xD2, 0x12} + S24(7) + Bytes{0x5D, uint8_t(error), 0xD1, 0x4A, uint8_t(error), 1, 0x48} +
              Bytes{0x5D, uint8_t(typeError), 0xD1, 0x4A, uint8_t(typeError), 1, 0x48};
  Add("make", make);
  Load();
  Tracer::GetOptions().typedForms = false;
  EXPECT_EQ(Run("readGeneric", {Value::GetNull()}), "error 1009");
  EXPECT_EQ(Run("writeGeneric", {Value::GetNull(), Value::GetUndefined()}), "error 1009");
  Tracer::GetOptions().typedForms = true;
  auto has = [&](uint32_t body, uint32_t op) {
    const std::vector<uint64_t> words = WordsOf(body);
    return std::any_of(words.begin(), words.end(), [op](uint64_t w) { return (w & 0xFF) == op; });
  };
  EXPECT_TRUE(has(readBody, WordOp::GetSlotKnown));
  EXPECT_TRUE(has(writeBody, WordOp::SetPropertySlot));
  Value plain;
  Value sub;
  ASSERT_TRUE(Call("make", {StrValue("first"), Value(false)}, plain)) << TakeErrorId();
  ASSERT_TRUE(Call("make", {StrValue("second"), Value(true)}, sub)) << TakeErrorId();
  const struct {
    const char* what;
    Value error;
    Value text;
  } rows[] = {
      {"Error", plain, StrValue("changed")},
      {"TypeError", sub, Value(int32_t(12))},
      {"null", Value::GetNull(), StrValue("x")},
      {"undefined", Value::GetUndefined(), StrValue("x")},
      {"not an Error", StrValue("text"), StrValue("x")},
  };
  for (const auto& row : rows) {
    const std::string before = Run("readGeneric", {row.error});
    EXPECT_EQ(Run("read", {row.error}), before) << row.what;
    const std::string written = Run("write", {row.error, row.text});
    EXPECT_EQ(Run("writeGeneric", {row.error, row.text}), written) << row.what;
    EXPECT_EQ(Run("read", {row.error}), Run("readGeneric", {row.error})) << row.what;
  }
  EXPECT_EQ(Run("read", {plain}), "String changed");
  EXPECT_EQ(Run("read", {sub}), "String 12");
  EXPECT_EQ(Run("read", {Value::GetNull()}), "error 1009");
}

// A handler of a typed catch starts with an instance of its class, so a fixed name on it is read
// by number; a catch-all's exception, or a value an ordinary edge brings into the handler, stays
// untyped and is read by name.
TEST_F(TracerRulesTest, ATypedCatchKnowsItsExceptionsClass) {
  const uint32_t error = Type("Error"), message = Name("message");
  Function f;
  f.params = 1;
  // 0: getlocal1; throw  2: (handler) getproperty message; returnvalue
  f.code = {0xD1, 0x03, 0x66, uint8_t(message), 0x48};
  f.exceptions = {{0, 2, 2, error, 0}};
  const uint32_t typed = Add("typed", f);
  f.exceptions = {{0, 2, 2, 0, 0}};
  const uint32_t any = Add("any", f);
  // 0: getlocal1; iftrue 11; pushbyte 3; jump 13 (into the handler with an int)  11: getlocal1; throw
  // 13: (handler) getproperty message; returnvalue
  f.code = Bytes{0xD1, 0x11} + S24(6) + Bytes{0x24, 3, 0x10} + S24(2) + Bytes{0xD1, 0x03, 0x66, uint8_t(message), 0x48};
  f.exceptions = {{11, 13, 13, error, 0}};
  const uint32_t entered = Add("entered", f);
  Function make;
  make.params = 1;
  make.code = {0x5D, uint8_t(error), 0xD1, 0x4A, uint8_t(error), 1, 0x48};
  Add("make", make);
  Load();
  auto has = [&](uint32_t body, uint32_t op) {
    const std::vector<uint64_t> words = WordsOf(body);
    return std::any_of(words.begin(), words.end(), [op](uint64_t w) { return (w & 0xFF) == op; });
  };
  Value thrown;
  ASSERT_TRUE(Call("make", {StrValue("boom")}, thrown)) << TakeErrorId();
  EXPECT_EQ(Run("typed", {thrown}), "String boom");
  EXPECT_TRUE(has(typed, WordOp::GetSlotKnown));
  // A value of no class of the catch is not caught: it leaves the method (an int, no error id).
  EXPECT_EQ(Run("typed", {Value(int32_t(4))}), "error -1");
  EXPECT_EQ(Run("any", {thrown}), "String boom");
  EXPECT_FALSE(has(any, WordOp::GetSlotKnown));
  EXPECT_FALSE(has(entered, WordOp::GetSlotKnown));
  EXPECT_EQ(Run("entered", {thrown}), "String boom");
  EXPECT_EQ(Run("entered", {Value(false)}), "error 1069");
}

// A name with a namespace set is looked up in the set's order, so only a binding of its first
// namespace is the binding of every instance: a subclass could add one in an earlier namespace of
// the set. Later namespaces keep the read by name.
TEST_F(TracerRulesTest, NamespaceSetNamesTakeTheSlotFormOnlyForTheirFirstNamespace) {
  const uint32_t other = w.Namespace(0x08, w.String("urn:other"));
  const uint32_t text = w.String("message");
  const uint32_t first = w.Multiname(0x09, {text, w.NamespaceSet({pub, other})});
  const uint32_t second = w.Multiname(0x09, {text, w.NamespaceSet({other, pub})});
  Function f;
  f.params = 1;
  f.paramTypes = {Type("Error")};
  f.code = {0xD1, 0x66, uint8_t(first), 0x48};
  const uint32_t firstBody = Add("first", f);
  f.code = {0xD1, 0x66, uint8_t(second), 0x48};
  const uint32_t secondBody = Add("second", f);
  Load();
  auto has = [&](uint32_t body, uint32_t op) {
    const std::vector<uint64_t> words = WordsOf(body);
    return std::any_of(words.begin(), words.end(), [op](uint64_t w) { return (w & 0xFF) == op; });
  };
  EXPECT_TRUE(has(firstBody, WordOp::GetSlotKnown));
  EXPECT_FALSE(has(secondBody, WordOp::GetSlotKnown));
  EXPECT_EQ(Run("second", {Value::GetNull()}), "error 1009");
}

// Every opcode byte in a one-block body with valid operands is translated or refused as the
// instruction set of the translator says: refused (never run: the body is a VerifyError 1001)
// are the bytes no compiler writes for the player, the machine-memory and sign-extension forms,
// calls by method-table number, the setlocal_0 form, and the XML forms while no XML classes stand
// behind the VM.
TEST_F(TracerRulesTest, EveryOpcodeIsTranslatedOrRefusedAsTheSetSays) {
  // The machine without its XML classes: the stub support it starts from.
  vm->AdoptXMLSupport(NewOnVMHeap<XMLSupport>(*vm, StatMV_VM_AS3VM_Mem, *vm));
  auto in = [](uint32_t op, std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
    for (const auto& [from, to] : ranges) {
      if (op >= from && op <= to) return true;
    }
    return false;
  };
  auto refused = [&](uint32_t op) {
    return in(op, {{0x00, 0x02}, {0x0A, 0x0B}, {0x22, 0x22}, {0x33, 0x34}, {0x3F, 0x3F}, {0x4B, 0x4B},
                   {0x4D, 0x4D}, {0x54, 0x54}, {0x5B, 0x5C}, {0x5F, 0x5F}, {0x67, 0x67}, {0x69, 0x69},
                   {0x6B, 0x6B}, {0x79, 0x7F}, {0x81, 0x81}, {0x83, 0x84}, {0x88, 0x8F}, {0x98, 0x9F},
                   {0xB5, 0xBF}, {0xC8, 0xCF}, {0xD8, 0xEE}, {0xF3, 0xFF},
                   // unsupported
                   {0x35, 0x3E}, {0x43, 0x44}, {0x50, 0x52}, {0xD4, 0xD4},
                   // XML forms without the XML classes
                   {0x06, 0x07}, {0x59, 0x59}});
  };
  const uint32_t x = Name("x"), type = Type("int"), text = w.String("t"), integer = w.Int(40000),
                 unsigned32 = w.UInt(7), real = w.Double(0.5), ns = w.Namespace(0x08, w.String("urn:n"));
  auto operands = [&](uint32_t op) -> Bytes {
    switch (op) {
      case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14:
      case 0x15: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
        return S24(0);  // to the next instruction
      case 0x1B:
        return S24(8) + Bytes{0} + S24(8);
      case 0x24:
        return {0x80};
      case 0xEF:
        return {1, 0, 0, 0};
      case 0x32:
        return {1, 2};
      case 0x43: case 0x44:
        return {0, 0};
      case 0x45: case 0x46: case 0x4A: case 0x4C: case 0x4E: case 0x4F:
        return {uint8_t(x), 0};
      case 0x04: case 0x05: case 0x59: case 0x5D: case 0x5E: case 0x60: case 0x61: case 0x66: case 0x68:
      case 0x6A:
        return {uint8_t(x)};
      case 0x80: case 0x86: case 0xB2:
        return {uint8_t(type)};
      case 0x06: case 0x2C: case 0xF1:
        return {uint8_t(text)};
      case 0x2D:
        return {uint8_t(integer)};
      case 0x2E:
        return {uint8_t(unsigned32)};
      case 0x2F:
        return {uint8_t(real)};
      case 0x31:
        return {uint8_t(ns)};
      case 0x08: case 0x62: case 0x63: case 0x92: case 0x94: case 0xC2: case 0xC3:
        return {1};
      case 0x25: case 0x40: case 0x41: case 0x42: case 0x49: case 0x53: case 0x55: case 0x56: case 0x58:
      case 0x5A: case 0x65: case 0x67: case 0x5F: case 0xF0: case 0xF2:
        return {0};
      case 0x6C: case 0x6D: case 0x6E: case 0x6F:
        return {1};
      default:
        return {};
    }
  };
  std::vector<uint32_t> bodies;
  std::vector<std::string> names;
  for (uint32_t op = 0; op < 256; ++op) names.push_back("op" + std::to_string(op));
  for (uint32_t op = 0; op < 256; ++op) {
    Function f;
    f.params = 1;
    f.maxStack = 8;
    // A scope to pop or read, and operands enough for any instruction.
    f.code = Bytes{0xD0, 0x30, 0xD1, 0xD1, 0xD1, 0xD1} + Bytes{uint8_t(op)} + operands(op) + Bytes{0x47};
    bodies.push_back(Add(names[op].c_str(), f));
  }
  Load();
  for (uint32_t op = 0; op < 256; ++op) {
    int32_t error = 0;
    WordsOf(bodies[op], &error);
    // newclass and newcatch name a class and a handler this file does not have.
    const int32_t accepted = op == 0x58 || op == 0x5A ? 1107 : -1;  // -1: no error
    EXPECT_EQ(error, refused(op) ? 1001 : accepted) << "opcode 0x" << std::hex << op;
  }
}

// pushshort pushes its operand sign-extended from 16 bits (a short written in 16 or in 32 bits
// reads the same); coerce_a turns a number into a Number and leaves anything else as it is; the
// unsigned form of a fused register increment wraps as uint.
TEST_F(TracerRulesTest, ShortConstantsAnyCoercionsAndUnsignedIncrements) {
  const struct {
    const char* name;
    Bytes code;
    Value arg;
    const char* result;
    uint32_t op = 0;  // a word the code must hold (0: none asked)
    uint32_t absent = 0;  // a word it must not hold
  } rows[] = {
      {"short", {0x25, 0xB0, 0xEA, 0x01, 0x48}, Value(int32_t(0)), "int 30000"},
      {"short16", {0x25, 0x98, 0xF8, 0x03, 0x48}, Value(int32_t(0)), "int -1000"},
      {"short32", {0x25, 0x98, 0xF8, 0xFF, 0xFF, 0x0F, 0x48}, Value(int32_t(0)), "int -1000"},
      {"coerceAInt", {0xD1, 0x73, 0x82, 0x48}, Value(int32_t(3)), "Number 3"},
      {"coerceAString", {0xD1, 0x85, 0x82, 0x48}, Value(int32_t(3)), "String 3"},
      // uint register: the typed unsigned increment, wrapping past the top.
      {"uincUint", {0xD1, 0x74, 0xD5, 0xD1, 0x91, 0x74, 0xD5, 0xD1, 0x48}, Value(uint32_t(0xFFFFFFFFu)), "uint 0",
       WordOp::IncLocalTu},
      // int register: the generic unsigned decrement, from the int's bits.
      {"udecInt", {0xD1, 0x73, 0xD5, 0xD1, 0x93, 0x74, 0xD5, 0xD1, 0x48}, Value(int32_t(0)), "uint 4294967295", 0x89},
      // Any other register is not fused: -0.5 + 1 is 0.5, which is uint 0 (its uint plus one would be 1).
      {"uincAny", {0xD1, 0x91, 0x74, 0xD5, 0xD1, 0x48}, Value(-0.5), "uint 0", 0, 0x88},
  };
  std::vector<uint32_t> bodies;
  for (const auto& row : rows) {
    Function f;
    f.params = 1;
    f.code = row.code;
    bodies.push_back(Add(row.name, f));
  }
  Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Run(rows[i].name, {rows[i].arg}), rows[i].result);
    const std::vector<uint64_t> words = WordsOf(bodies[i]);
    auto holds = [&](uint32_t op) {
      return std::any_of(words.begin(), words.end(), [op](uint64_t w) { return w == op; });
    };
    EXPECT_TRUE(!rows[i].op || holds(rows[i].op));
    EXPECT_TRUE(!rows[i].absent || !holds(rows[i].absent));
  }
}

// A lookupswitch on a known index is a jump to the block the running switch would take: an index
// past the last case (or not a number) takes the default.
TEST_F(TracerRulesTest, ASwitchOnAKnownIndexIsAJump) {
  const uint8_t text = uint8_t(w.String("1"));
  const struct {
    const char* name;
    Bytes index;
    const char* result;
  } rows[] = {
      {"five", {0x24, 5}, "int 99"}, {"one", {0x24, 1}, "int 11"},   {"minusOne", {0x24, 0xFF}, "int 99"},
      {"oneAndAHalf", {0x2F, 0}, "int 11"}, {"string", {0x2C, text}, "int 99"},
  };
  const uint8_t half = uint8_t(w.Double(1.5));
  std::vector<uint32_t> bodies;
  for (const auto& row : rows) {
    Function f;
    Bytes index = row.index;
    if (index[0] == 0x2F) index[1] = half;
    // The switch at 2 with three cases: default at 16, cases at 19, 22 and 25.
    f.code = index + Bytes{0x1B} + S24(14) + Bytes{2} + S24(17) + S24(20) + S24(23) + Bytes{0x24, 99, 0x48} +
             Bytes{0x24, 10, 0x48} + Bytes{0x24, 11, 0x48} + Bytes{0x24, 12, 0x48};
    bodies.push_back(Add(row.name, f));
  }
  Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Run(rows[i].name), rows[i].result);
    const std::vector<uint64_t> words = WordsOf(bodies[i]);
    EXPECT_EQ(std::count(words.begin(), words.end(), uint64_t(0x1B)), 0);
  }
  // Without folding the switch runs and gives the same.
  Tracer::GetOptions().fold = false;
  for (size_t i = 0; i < std::size(rows); ++i) {
    file->GetMethodBodyCode(bodies[i])->retranslate = true;
    EXPECT_EQ(Run(rows[i].name), rows[i].result) << rows[i].name << " unfolded";
  }
}

// findpropstrict whose object getproperty of the same name takes at once becomes getlex; another
// name, or anything in between, keeps the two instructions.
TEST_F(TracerRulesTest, FindThenGetOfOneNameIsOneLookup) {
  const uint32_t error = Name("Error"), type = Name("TypeError");
  Function f;
  f.code = {0x5D, uint8_t(error), 0x66, uint8_t(error), 0x48};
  const uint32_t same = Add("same", f);
  f.code = {0x5D, uint8_t(error), 0x66, uint8_t(type), 0x48};
  const uint32_t other = Add("other", f);
  f.code = {0x60, uint8_t(error), 0x48};
  const uint32_t lex = Add("lex", f);
  Load();
  EXPECT_EQ(WordsOf(same), WordsOf(lex));
  EXPECT_EQ(WordsOf(other)[0], 0x5Du);
  EXPECT_EQ(Run("same"), "Object");
  EXPECT_EQ(Run("same"), "Object");
  // The holder of Error is a global object, which holds TypeError too.
  EXPECT_EQ(Run("other"), "Object");
}

// The consumer of a pushed value: the instruction whose pops take it, found by walking forward
// with each instruction's stack effect (jumps followed), or 2 when there is none within reach.
TEST_F(TracerRulesTest, TheConsumerOfAValueIsFoundByItsStackEffects) {
  const uint32_t x = Name("x"), f = Name("f"), s = w.String("s");
  const uint32_t runtime = w.Multiname(0x1B, {w.NamespaceSet({pub})});
  const struct {
    const char* name;
    Bytes code;
    uint32_t offset;
    uint32_t consumer;
  } rows[] = {
      {"getproperty", {0x5D, uint8_t(x), 0x66, uint8_t(x), 0x48}, 2, 0x66},
      // A run-time name is popped with the object: getproperty takes the found value.
      {"runtimeName", {0x5D, uint8_t(x), 0xD1, 0x66, uint8_t(runtime), 0x48}, 2, 0x66},
      // newobject pops a name and a value per pair.
      {"newobject", {0x5D, uint8_t(x), 0x2C, uint8_t(s), 0x55, 1, 0x48}, 2, 0x55},
      // findpropstrict f; getlocal1; pushbyte 1; callproperty f, 2: the call takes the holder.
      {"call", {0x5D, uint8_t(f), 0xD1, 0x24, 1, 0x46, uint8_t(f), 2, 0x48}, 2, 0x46},
      // A jump is followed to its target.
      {"jump", Bytes{0x5D, uint8_t(x), 0x10} + S24(1) + Bytes{0x47, 0x48}, 2, 0x48},
      // A jump to itself never takes the value.
      {"cycle", Bytes{0x5D, uint8_t(x), 0x10} + S24(-4), 2, 0x02},
      {"atTheEnd", {0x24, 1, 0x48}, 3, 0x02},
  };
  std::vector<uint32_t> bodies;
  for (const auto& row : rows) {
    Function body;
    body.params = 1;
    body.code = row.code;
    bodies.push_back(Add(row.name, body));
  }
  Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    MethodBodyCode scratch;
    Tracer tracer(*file, bodies[i], scratch);
    tracer.Translate();
    vm->ClearException();
    EXPECT_EQ(tracer.ScanConsumer(rows[i].offset), rows[i].consumer) << rows[i].name;
  }
}


// returnvoid in a method of a declared type gives undefined converted to it; with no room left on
// the stack (max stack 0) as well. A type that names no class fails as returnvalue does.
TEST_F(TracerRulesTest, ReturnVoidGivesUndefinedConvertedToTheDeclaredType) {
  const struct {
    const char* name;
    const char* type;  // null: untyped
    const char* result;
  } rows[] = {{"i", "int", "int 0"},     {"u", "uint", "uint 0"},     {"n", "Number", "Number NaN"},
              {"b", "Boolean", "Boolean false"}, {"s", "String", "null"}, {"e", "Error", "null"},
              {"o", "Object", "undefined"},      {"any", nullptr, "undefined"},
              {"unknown", "Nowhere", "error 1014"}};
  for (const auto& row : rows) {
    Function f;
    f.code = {0x47};
    f.maxStack = 0;
    f.returnType = row.type ? Type(row.type) : 0;
    Add(row.name, f);
  }
  Load();
  for (const auto& row : rows) EXPECT_EQ(Run(row.name), row.result) << row.name;
}

// A call by a fixed name, or a read through a getter, on a receiver of a known bytecode class gives
// the method's declared type, so a return of it to the same type needs no conversion. The
// subclass's overrides (which must declare the same type) run for its instances; null fails as
// before.
TEST_F(TracerRulesTest, CallsOfKnownMethodsGiveTheirDeclaredType) {
  const uint32_t m = Name("m");
  const uint32_t g = Name("g");
  const uint32_t intType = Type("int");
  auto method = [&](uint32_t name, uint8_t kind, uint8_t value) { return MethodTrait(name, kind, {}, intType, {0x24, value, 0x48}); };
  AddClass("P", 0, {method(m, 0x01, 7), method(g, 0x02, 3)});
  AddClass("Q", Name("P"), {method(m, 0x21, 9), method(g, 0x22, 5)});
  const struct {
    const char* name;
    std::vector<uint8_t> code;
    const char* onP;
    const char* onQ;
  } rows[] = {
      {"call", {0xD1, 0x46, uint8_t(m), 0, 0x48}, "int 7", "int 9"},  // return p.m()
      {"getter", {0xD1, 0x66, uint8_t(g), 0x48}, "int 3", "int 5"},   // return p.g
  };
  std::vector<std::pair<uint32_t, uint32_t>> bodies;
  for (const auto& row : rows) {
    Function typed;  // function(p:P):int
    typed.params = 1;
    typed.paramTypes = {Type("P")};
    typed.returnType = intType;
    typed.code = row.code;
    Function untyped = typed;  // the same, its result of any type
    untyped.returnType = 0;
    const uint32_t typedBody = Add(row.name, typed);
    bodies.emplace_back(typedBody, Add((std::string(row.name) + "Untyped").c_str(), untyped));
  }
  Load();
  const Value p = MakeInstance("P");
  const Value q = MakeInstance("Q");
  ASSERT_TRUE(p.IsObject() && p.GetObject() && q.IsObject() && q.GetObject());
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(WordsOf(bodies[i].first), WordsOf(bodies[i].second)) << "the result is an int already";
    EXPECT_EQ(Run(rows[i].name, {p}), rows[i].onP);
    EXPECT_EQ(Run(rows[i].name, {q}), rows[i].onQ);
    EXPECT_EQ(Run(rows[i].name, {Value::GetNull()}), "error 1009");
  }
}

// Calls by a fixed name on a receiver of a known bytecode class go by method-table position:
// callmethod with the arguments converted to the declared parameter types (in place, at their
// depth, where their types do not prove them already), a void call's result popped, a getter
// called with no argument. Every row gives what the generic translation gives.
TEST_F(TracerRulesTest, KnownMethodsAreCalledByMethodTablePosition) {
  const uint32_t half = Name("half");
  const uint32_t pair = Name("pair");
  const uint32_t g = Name("g");
  const uint32_t numberType = Type("Number");
  const uint32_t intType = Type("int");
  const uint32_t pType = Type("P");
  const uint32_t k = Name("k");
  const uint32_t setK = Name("setK");
  const uint32_t cast = Name("cast");
  AbcWriter::Trait slot;  // k:int
  slot.name = k;
  slot.index = intType;
  AddClass("P", 0,
           {slot, MethodTrait(setK, 0x03, {intType}, 0, {0xD0, 0xD1, 0x61, uint8_t(k), 0x47}),  // set setK(v:int) { k = v }
            MethodTrait(half, 0x01, {numberType}, numberType, {0xD1, 0x24, 2, 0xA3, 0x48}),  // x / 2
            MethodTrait(pair, 0x01, {pType, pType}, intType, {0x24, 3, 0x48}),
            MethodTrait(g, 0x02, {}, intType, {0x24, 3, 0x48}),
            MethodTrait(cast, 0x02, {}, 0, {0x60, uint8_t(Name("String")), 0x48})});  // get cast() { return String }
  AddClass("Q", Name("P"), {MethodTrait(g, 0x22, {}, intType, {0x24, 5, 0x48})});
  const struct {
    const char* name;
    std::vector<uint32_t> params;  // after p:P
    std::vector<uint8_t> code;
    std::vector<Value> args;  // after p
    // The opcodes expected in order among the typed translation's (the generic one has none).
    std::vector<uint32_t> ops;
  } rows[] = {
      // return p.half(n), n:int: converted to Number on the top.
      {"half", {intType}, {0xD1, 0xD2, 0x46, uint8_t(half), 1, 0x48}, {Value(int32_t(5))}, {0x75, 0x43}},
      // p.half(4); return 1: the result (a Number, no reference) popped.
      {"void", {}, {0xD1, 0x24, 4, 0x4F, uint8_t(half), 1, 0x24, 1, 0x48}, {}, {0x43, WordOp::PopNrc}},
      // return p.pair(a, b, c), untyped: b at depth 1, then a at depth 2 (converted from the top
      // down), c left as it is.
      {"three", {0, 0, 0}, {0xD1, 0xD2, 0xD3, 0x62, 4, 0x46, uint8_t(pair), 3, 0x48}, {}, {0x80, 0x80, 0x43}},
      // return p.pair(p, p): proven already, nothing converted.
      {"proven", {}, {0xD1, 0xD1, 0xD1, 0x46, uint8_t(pair), 2, 0x48}, {}, {0x43}},
      // return p.g
      {"getter", {}, {0xD1, 0x66, uint8_t(g), 0x48}, {}, {0x43}},
      // p.setK = n; return p.k, n untyped: converted to int, the setter's result dropped.
      {"setter", {0}, {0xD1, 0xD2, 0x61, uint8_t(setK), 0xD1, 0x66, uint8_t(k), 0x48}, {Value(9.0)}, {0x73, 0x43, 0x29}},
      // return p.cast(n), n untyped: the getter's value (the class String) called, as callproperty_getter.
      {"getterCall", {0}, {0xD1, 0xD2, 0x46, uint8_t(cast), 1, 0x48}, {Value(3.7)}, {WordOp::CallPropertyGetter}},
      // p.cast(n); return 1: the same, its result (any value) popped.
      {"getterCallVoid", {0}, {0xD1, 0xD2, 0x4F, uint8_t(cast), 1, 0x24, 1, 0x48}, {Value(3.7)},
       {WordOp::CallPropertyGetter, 0x29}},
      // return e.getStackTrace(), e:Error: a native method, which converts its own arguments.
      {"native", {}, {0xD2, 0x46, uint8_t(Name("getStackTrace")), 0, 0x48}, {}, {0x43}},
  };
  std::vector<std::pair<uint32_t, uint32_t>> bodies;
  for (const auto& row : rows) {
    Function typed;
    const bool native = std::string(row.name) == "native";
    typed.params = native ? 2 : uint32_t(row.params.size()) + 1;
    typed.paramTypes = {pType};
    if (native) typed.paramTypes.push_back(Type("Error"));
    typed.paramTypes.insert(typed.paramTypes.end(), row.params.begin(), row.params.end());
    typed.code = row.code;
    Function generic = typed;  // the receiver untyped: nothing is known of it
    generic.paramTypes[native ? 1 : 0] = 0;
    bodies.emplace_back(Add(row.name, typed), Add((std::string(row.name) + "Generic").c_str(), generic));
  }
  Function makeError;  // return new Error("e")
  makeError.code = {0x5D, uint8_t(Name("Error")), 0x2C, uint8_t(w.String("e")), 0x4A, uint8_t(Name("Error")), 1, 0x48};
  Add("makeError", makeError);
  Load();
  const Value p = MakeInstance("P");
  const Value q = MakeInstance("Q");
  ASSERT_TRUE(p.IsObject() && p.GetObject() && q.IsObject() && q.GetObject());
  // The opcodes of a translation and, for coerce, its depth operand.
  auto opsOf = [&](uint32_t body, std::vector<uint64_t>* depths) {
    std::vector<uint32_t> ops;
    const std::vector<uint64_t> words = WordsOf(body);
    for (size_t i = 0; i < words.size();) {
      const uint32_t op = uint32_t(words[i] & 0xFF);
      const unsigned n = WordOp::OperandWords(op);
      if (n == 15) break;
      if (op == 0x43 || op == 0x73 || op == 0x75 || op == 0x80 || op == 0x29 || op == WordOp::PopNrc ||
          op == WordOp::CallPropertyGetter) {
        ops.push_back(op);
      }
      if (op == 0x80 && depths && i + 2 < words.size()) depths->push_back(words[i + 2] & 0xFFFF);
      i += 1 + n;
    }
    return ops;
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    std::vector<uint64_t> depths;
    EXPECT_EQ(opsOf(bodies[i].first, &depths), rows[i].ops);
    const std::vector<uint32_t> generic = opsOf(bodies[i].second, nullptr);
    EXPECT_EQ(std::count(generic.begin(), generic.end(), 0x43u), 0);
    EXPECT_EQ(std::count(generic.begin(), generic.end(), uint32_t(WordOp::CallPropertyGetter)), 0);
    if (std::string(rows[i].name) == "three") {
      EXPECT_EQ(depths, (std::vector<uint64_t>{1, 2}));
    }
    if (std::string(rows[i].name) == "native") {
      Value error;
      ASSERT_TRUE(Call("makeError", {}, error)) << TakeErrorId();
      EXPECT_EQ(Run("native", {p, error}), Run("nativeGeneric", {p, error}));
      EXPECT_EQ(Run("native", {p, Value::GetNull()}), "error 1009");
      continue;
    }
    for (const Value& receiver : {p, q, Value::GetNull()}) {
      std::vector<Value> args{receiver};
      args.insert(args.end(), rows[i].args.begin(), rows[i].args.end());
      while (args.size() < rows[i].params.size() + 1) args.push_back(p);
      EXPECT_EQ(Run(rows[i].name, args), Run((std::string(rows[i].name) + "Generic").c_str(), args));
    }
  }
  EXPECT_EQ(Run("half", {p, Value(int32_t(5))}), "Number 2.5");
  EXPECT_EQ(Run("getter", {q}), "int 5");
  EXPECT_EQ(Run("setter", {p, Value(9.0)}), "int 9");
  EXPECT_EQ(Run("getter", {Value::GetNull()}), "error 1009");
  EXPECT_EQ(Run("getterCall", {p, Value(3.7)}), "String 3.7");
  EXPECT_EQ(Run("getterCall", {Value::GetNull(), Value(3.7)}), "error 1009");
}

// Super calls, reads and writes of a bytecode class name the parent of the method's own class, so
// they are called by that parent's table position (callsupermethod, callsuper_getter), whatever
// class the receiver has: R's super call reaches Q's method, whose own super call reaches P's.
TEST_F(TracerRulesTest, SuperCallsAndAccessorsAreCalledByTheParentsTablePosition) {
  const uint32_t m = Name("m"), g = Name("g"), s = Name("s"), k = Name("k"), cast = Name("cast"), h = Name("h"),
                 quiet = Name("quiet");
  const uint32_t numberType = Type("Number"), intType = Type("int");
  AbcWriter::Trait slot;  // k:int
  slot.name = k;
  slot.index = intType;
  AddClass("P", 0,
           {slot, MethodTrait(m, 0x01, {numberType}, numberType, {0xD1, 0x24, 2, 0xA2, 0x48}),   // x * 2
            MethodTrait(g, 0x02, {}, intType, {0x24, 3, 0x48}),                                   // get g() 3
            MethodTrait(s, 0x03, {intType}, 0, {0xD0, 0xD1, 0x61, uint8_t(k), 0x47}),              // set s(v) k = v
            MethodTrait(cast, 0x02, {}, 0, {0x60, uint8_t(Name("String")), 0x48})});              // get cast() String
  uint32_t qm = 0, qg = 0, qs = 0, qh = 0, qquiet = 0, rm = 0;
  AddClass("Q", Name("P"),
           {MethodTrait(m, 0x21, {numberType}, numberType, {0xD0, 0xD1, 0x45, uint8_t(m), 1, 0x24, 1, 0xA0, 0x48}, &qm),
            MethodTrait(g, 0x22, {}, intType, {0xD0, 0x04, uint8_t(g), 0x24, 4, 0xA0, 0x48}, &qg),
            MethodTrait(s, 0x23, {intType}, 0, {0xD0, 0xD1, 0x24, 1, 0xA0, 0x05, uint8_t(s), 0x47}, &qs),
            MethodTrait(h, 0x01, {0}, 0, {0xD0, 0xD1, 0x45, uint8_t(cast), 1, 0x48}, &qh),
            MethodTrait(quiet, 0x01, {0}, 0, {0xD0, 0xD1, 0x4E, uint8_t(m), 1, 0x24, 9, 0x48}, &qquiet)});
  AddClass("R", Name("Q"),
           {MethodTrait(m, 0x21, {numberType}, numberType, {0xD0, 0xD1, 0x45, uint8_t(m), 1, 0x24, 10, 0xA2, 0x48}, &rm)});
  uint32_t ln = 0;  // a class of a native parent: its native getter read through super
  AddClass("L", Name("Array"), {MethodTrait(Name("count"), 0x01, {}, 0, {0xD0, 0x04, uint8_t(Name("length")), 0x48}, &ln)});
  Function call;  // return o.m(5)
  call.params = 1;
  call.code = {0xD1, 0x24, 5, 0x46, uint8_t(m), 1, 0x48};
  Add("callM", call);
  call.code = {0xD1, 0x66, uint8_t(g), 0x48};  // return o.g
  Add("readG", call);
  call.code = {0xD1, 0x24, 4, 0x61, uint8_t(s), 0xD1, 0x66, uint8_t(k), 0x48};  // o.s = 4; return o.k
  Add("writeS", call);
  call.code = {0xD1, 0x2F, uint8_t(w.Double(3.5)), 0x46, uint8_t(h), 1, 0x48};  // return o.h(3.5)
  Add("callH", call);
  call.code = {0xD1, 0x24, 5, 0x46, uint8_t(quiet), 1, 0x48};  // return o.quiet(5)
  Add("callQuiet", call);
  call.code = {0xD1, 0x46, uint8_t(Name("count")), 0, 0x48};  // return o.count()
  Add("callCount", call);
  Load();
  const Value q = MakeInstance("Q");
  const Value r = MakeInstance("R");
  const Value l = MakeInstance("L");
  ASSERT_TRUE(q.IsObject() && q.GetObject() && r.IsObject() && r.GetObject() && l.IsObject() && l.GetObject());
  EXPECT_EQ(Run("callCount", {l}), "uint 0");
  // Results from the rules by hand: P.m gives 2x, Q adds 1, R multiplies by 10.
  EXPECT_EQ(Run("callM", {q}), "Number 11");
  EXPECT_EQ(Run("callM", {r}), "Number 110");
  EXPECT_EQ(Run("readG", {q}), "int 7");
  EXPECT_EQ(Run("writeS", {q}), "int 5");
  EXPECT_EQ(Run("callH", {q}), "String 3.5");
  EXPECT_EQ(Run("callQuiet", {r}), "int 9");
  const struct {
    const char* name;
    uint32_t body;
    std::vector<uint64_t> form;  // opcode, method-table position is not checked, argument count
    bool popped;
  } rows[] = {
      {"Q.m", qm, {WordOp::CallSuperMethod, 1}, false},
      {"R.m", rm, {WordOp::CallSuperMethod, 1}, false},
      {"Q.g", qg, {WordOp::CallSuperMethod, 0}, false},
      {"Q.s", qs, {WordOp::CallSuperMethod, 1}, true},
      {"Q.h", qh, {WordOp::CallSuperGetter, 1}, false},
      {"Q.quiet", qquiet, {WordOp::CallSuperMethod, 1}, true},
      {"L.count", ln, {WordOp::CallSuperMethod, 0}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto code = InstructionsOf(row.body);
    auto at = std::find_if(code.begin(), code.end(), [&](const std::vector<uint64_t>& in) { return in[0] == row.form[0]; });
    ASSERT_NE(at, code.end());
    EXPECT_EQ((*at)[2], row.form[1]);
    EXPECT_FALSE(HasOp(code, 0x45) || HasOp(code, 0x4E) || HasOp(code, 0x04) || HasOp(code, 0x05));
    if (row.popped) {
      ASSERT_NE(at + 1, code.end());
      EXPECT_TRUE((*(at + 1))[0] == 0x29 || (*(at + 1))[0] == WordOp::PopNrc);
    }
  }
}

// A native method called on a receiver known not to be null: missing optional arguments are pushed
// as constants (the zero of an untyped-default parameter's type, or the entry's default value), and
// too few arguments become a throw of the prepared ArgumentError. Each gives what the generic call
// on an untyped receiver gives.
TEST_F(TracerRulesTest, NativeCallsCompleteTheirArgumentsOrThrowTheCountError) {
  const uint32_t indexOf = Name("indexOf"), slice = Name("slice"), every = Name("every"), length = Name("length");
  const uint32_t isInt = Name("isInt");
  Function isIntF;  // function isInt(x, i, a) { return x is int }  (every's callback)
  isIntF.params = 3;
  isIntF.code = {0xD1, 0xB2, uint8_t(Type("int")), 0x48};
  Add("isInt", isIntF);
  const struct {
    const char* name;
    Bytes call;  // after the receiver [1, 2, 3]
    Bytes after;
    std::vector<uint64_t> pushed;  // the constant words pushed before the call (opcode, operand)
    const char* result;
  } rows[] = {
      // indexOf(2): fromIndex, an int without a default, gets 0.
      {"indexOf", {0x24, 2, 0x46, uint8_t(indexOf), 1}, {}, {0x2D, 0}, "int 1"},
      // slice(1).length: end gets its default 16777215.
      {"slice", {0x24, 1, 0x46, uint8_t(slice), 1}, {0x66, uint8_t(length)}, {0x2D, 16777215}, "uint 2"},
      // every(isInt): thisObject gets null by its default.
      {"every", {0x60, uint8_t(isInt), 0x46, uint8_t(every), 1}, {}, {0x20}, "Boolean true"},
      // indexOf(): fewer than its one required argument.
      {"none", {0x46, uint8_t(indexOf), 0}, {}, {}, "error 1063"},
  };
  std::vector<std::pair<uint32_t, uint32_t>> bodies;
  for (const auto& row : rows) {
    Function typed;
    typed.params = 1;
    typed.code = {0x24, 1, 0x24, 2, 0x24, 3, 0x56, 3};
    typed.code.insert(typed.code.end(), row.call.begin(), row.call.end());
    typed.code.insert(typed.code.end(), row.after.begin(), row.after.end());
    typed.code.push_back(0x48);
    Function generic = typed;  // the same array from the parameter: nothing is known of it
    generic.code = {0xD1};
    generic.code.insert(generic.code.end(), row.call.begin(), row.call.end());
    generic.code.insert(generic.code.end(), row.after.begin(), row.after.end());
    generic.code.push_back(0x48);
    bodies.emplace_back(Add(row.name, typed), Add((std::string(row.name) + "Generic").c_str(), generic));
  }
  Function makeArray;  // return [1, 2, 3]
  makeArray.code = {0x24, 1, 0x24, 2, 0x24, 3, 0x56, 3, 0x48};
  Add("makeArray", makeArray);
  Load();
  Value array;
  ASSERT_TRUE(Call("makeArray", {}, array)) << TakeErrorId();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Run(rows[i].name, {Value::GetUndefined()}), rows[i].result);
    EXPECT_EQ(Run((std::string(rows[i].name) + "Generic").c_str(), {array}), rows[i].result);
    const auto code = InstructionsOf(bodies[i].first);
    if (rows[i].pushed.empty()) {
      // The prepared error pushed and thrown; no call is left.
      EXPECT_TRUE(HasOp(code, WordOp::PushConstant));
      EXPECT_TRUE(HasOp(code, 0x03));
      EXPECT_FALSE(HasOp(code, 0x43) || HasOp(code, 0x46));
      continue;
    }
    auto call = std::find_if(code.begin(), code.end(), [](const std::vector<uint64_t>& in) { return in[0] == 0x43; });
    ASSERT_NE(call, code.end());
    EXPECT_EQ((*call)[2], 2u);  // the passed argument and the completed one
    ASSERT_NE(call, code.begin());
    EXPECT_EQ(*(call - 1), rows[i].pushed);
    EXPECT_FALSE(HasOp(InstructionsOf(bodies[i].second), 0x43));
  }
}

// In a method of a class, this holds an instance of that class: a field its class binds is written
// and read by number; a function has no class, and the same body there keeps the names.
TEST_F(TracerRulesTest, ThisInAClassMethodIsTypedByThatClass) {
  const uint32_t k = Name("k"), intType = Type("int");
  AbcWriter::Trait slot;  // k:int
  slot.name = k;
  slot.index = intType;
  // this.k = 7; return this.k
  const Bytes code = {0xD0, 0x24, 7, 0x61, uint8_t(k), 0xD0, 0x66, uint8_t(k), 0x48};
  uint32_t method = 0;
  AddClass("P", 0, {slot, MethodTrait(Name("m"), 0x01, {}, 0, code, &method)});
  Function call;  // return o.m()
  call.params = 1;
  call.code = {0xD1, 0x46, uint8_t(Name("m")), 0, 0x48};
  Add("callM", call);
  Function plain;  // the same body as a function of the script, this its global object
  plain.code = {0xD0, 0x24, 7, 0x61, uint8_t(k), 0xD0, 0x66, uint8_t(k), 0x48};
  const uint32_t function = Add("plain", plain);
  Load();
  const Value p = MakeInstance("P");
  ASSERT_TRUE(p.IsObject() && p.GetObject());
  EXPECT_EQ(Run("callM", {p}), "int 7");
  const auto typed = InstructionsOf(method);
  EXPECT_TRUE(HasOp(typed, WordOp::SetPropertySlot) && HasOp(typed, WordOp::GetSlotKnown));
  EXPECT_FALSE(HasOp(typed, 0x61) || HasOp(typed, 0x66));
  EXPECT_EQ(Run("plain"), "int 7");
  const auto generic = InstructionsOf(function);
  EXPECT_TRUE(HasOp(generic, 0x61) && HasOp(generic, 0x66));
}

// A lookup of a fixed name starts at the innermost scope entry: when that entry is this, typed by
// its class, and the class binds the name, every instance (of a subclass too) answers it there, so
// the entry is read (getscopeobject) instead of searched. A name the class does not bind, a with
// scope (whose object may gain names) and a class-side method (whose this is the class object, which
// does not answer its instances' names) keep the lookup.
TEST_F(TracerRulesTest, LookupsOfNamesTheInnermostThisBindsReadThatScope) {
  const uint32_t k = Name("k"), intType = Type("int");
  AbcWriter::Trait slot;  // k:int
  slot.name = k;
  slot.index = intType;
  const struct {
    const char* name;
    Bytes code;
    const char* result;
    bool lookupKept;
  } rows[] = {
      // this.k = 7; return k (getlex)
      {"viaLex", {0xD0, 0x30, 0xD0, 0x24, 7, 0x61, uint8_t(k), 0x60, uint8_t(k), 0x48}, "int 7", false},
      // findpropstrict k; 8; setproperty k; return findpropstrict k .k
      {"viaFind", {0xD0, 0x30, 0x5D, uint8_t(k), 0x24, 8, 0x61, uint8_t(k), 0x5D, uint8_t(k), 0x66, uint8_t(k), 0x48}, "int 8", false},
      // return findproperty k .k
      {"viaFindProperty", {0xD0, 0x30, 0x5E, uint8_t(k), 0x66, uint8_t(k), 0x48}, "int 0", false},
      // return String(5): the class does not bind String
      {"other", {0xD0, 0x30, 0x60, uint8_t(Name("String")), 0xD0, 0x24, 5, 0x41, 1, 0x48}, "String 5", true},
      // with (this) return k
      {"inWith", {0xD0, 0x1C, 0x60, uint8_t(k), 0x48}, "int 0", true},
  };
  std::vector<AbcWriter::Trait> traits{slot};
  std::vector<uint32_t> bodies(std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) traits.push_back(MethodTrait(Name(rows[i].name), 0x01, {}, 0, rows[i].code, &bodies[i]));
  // static function onClass() { return findproperty k .k }: the class object lacks k, so the
  // search ends at the global object, where k is undefined.
  uint32_t staticBody = 0;
  AddClass("P", 0, traits, {MethodTrait(Name("onClass"), 0x01, {}, 0, {0xD0, 0x30, 0x5E, uint8_t(k), 0x66, uint8_t(k), 0x48}, &staticBody)});
  for (const auto& row : rows) {
    Function call;  // return o.<row>()
    call.params = 1;
    call.code = {0xD1, 0x46, uint8_t(Name(row.name)), 0, 0x48};
    Add((std::string("call") + row.name).c_str(), call);
  }
  Function callStatic;  // return c.onClass()
  callStatic.params = 1;
  callStatic.code = {0xD1, 0x46, uint8_t(Name("onClass")), 0, 0x48};
  Add("callOnClass", callStatic);
  Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const Value p = MakeInstance("P");
    ASSERT_TRUE(p.IsObject() && p.GetObject());
    EXPECT_EQ(Run((std::string("call") + rows[i].name).c_str(), {p}), rows[i].result);
    const auto code = InstructionsOf(bodies[i]);
    const bool lookup = HasOp(code, 0x5D) || HasOp(code, 0x5E) || HasOp(code, 0x60);
    EXPECT_EQ(lookup, rows[i].lookupKept);
    if (!rows[i].lookupKept) {
      EXPECT_TRUE(HasOp(code, 0x65));
      EXPECT_TRUE(HasOp(code, WordOp::GetSlotKnown));
      EXPECT_TRUE(HasOp(code, WordOp::SetPropertySlot) || std::string(rows[i].name) == "viaFindProperty");
    }
  }
  auto* cls = dynamic_cast<ScriptClassTraits*>(vm->GetFrontDomain()->GetClassTraitsByName(Str("P"), *vm->GetPublicNamespace()));
  Class* classObject = cls ? cls->MakeClassObject(nullptr, 0) : nullptr;
  ASSERT_NE(classObject, nullptr);
  EXPECT_EQ(Run("callOnClass", {Value(static_cast<Object*>(classObject))}), "undefined");
  const auto onClass = InstructionsOf(staticBody);
  EXPECT_TRUE(HasOp(onClass, 0x5E) && !HasOp(onClass, 0x65));
}

// The instance initialiser runs on a new instance of its class (or of a subclass, through
// constructsuper): this is typed there as in the class's methods, so the constructor's writes of
// its fields read the scope entry and write by number.
TEST_F(TracerRulesTest, ThisInTheInstanceInitialiserIsTypedByItsClass) {
  const uint32_t k = Name("k"), intType = Type("int");
  AbcWriter::Trait slot;  // k:int
  slot.name = k;
  slot.index = intType;
  // this: pushscope; super(); findproperty k; 7; setproperty k
  uint32_t initBody = 0;
  const uint32_t init = MethodTrait(0, 0x01, {}, 0, {0xD0, 0x30, 0xD0, 0x49, 0, 0x5E, uint8_t(k), 0x24, 7, 0x61, uint8_t(k), 0x47}, &initBody).index;
  AddClass("P", 0, {slot}, {}, init);
  Function read;  // return o.k
  read.params = 1;
  read.code = {0xD1, 0x66, uint8_t(k), 0x48};
  Add("read", read);
  Load();
  const Value p = MakeInstance("P");
  ASSERT_TRUE(p.IsObject() && p.GetObject());
  EXPECT_EQ(Run("read", {p}), "int 0");
  static_cast<InstanceTraits*>(p.GetObject()->GetTraits())->RunConstructor(p.GetObject(), 0, nullptr);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Run("read", {p}), "int 7");
  const auto code = InstructionsOf(initBody);
  EXPECT_TRUE(HasOp(code, 0x65) && HasOp(code, WordOp::SetPropertySlot));
  EXPECT_FALSE(HasOp(code, 0x5E) || HasOp(code, 0x61));
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
