#include "uikit/orl/as3/vm/script_test_support.h"

#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <string>

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Classes made by the script's own newclass, so that their methods run under the scopes it saw:
// the script's global object, then the class object.
class TracerNamesTest : public ScriptTest {
 protected:
  static constexpr uint32_t kEmpty = ~0u;  // an empty constructor
  struct ClassDef {
    const char* name;
    const char* base;  // null: Object
    uint8_t flags;     // 0x01 sealed, 0x02 final
    std::vector<AbcWriter::Trait> traits;
    uint32_t init = kEmpty;
    std::vector<AbcWriter::Trait> statics = {};
  };

  // An instance method whose body pushes this as its scope first; its body index in bodyIndex.
  AbcWriter::Trait Method(const char* name, uint32_t params, Bytes code, uint32_t* bodyIndex) {
    AbcWriter::Method made;
    made.params.assign(params, 0);
    const uint32_t index = w.AddMethod(made);
    AbcWriter::Body body;
    body.method = index;
    body.maxStack = 4;
    body.locals = params + 1;
    body.maxScope = 3;
    body.code = Bytes{0xD0, 0x30} + code;
    *bodyIndex = w.AddBody(body);
    AbcWriter::Trait t;
    t.name = Name(name);
    t.kind = 0x01;
    t.index = index;
    return t;
  }
  AbcWriter::Trait IntSlot(const char* name, int32_t value) {
    AbcWriter::Trait t;
    t.name = Name(name);
    t.index = Type("int");
    if (value != 0) {
      t.valueIndex = w.Int(value);
      t.valueKind = 0x03;
    }
    return t;
  }
  // The classes in order, each bound to the script's global object by its script's initialiser.
  void LoadClasses(const std::vector<ClassDef>& classes, std::vector<AbcWriter::Trait> globals = {}) {
    AbcWriter::Script script;
    script.traits = std::move(globals);
    Bytes init{0xD0, 0x30};
    for (size_t i = 0; i < classes.size(); ++i) {
      const uint32_t base = Name(classes[i].base ? classes[i].base : "Object");
      AbcWriter::Instance instance;
      instance.name = Name(classes[i].name);
      instance.superName = base;
      instance.flags = classes[i].flags;
      instance.init = classes[i].init != kEmpty ? classes[i].init : w.AddEmptyMethod();
      instance.traits = classes[i].traits;
      w.AddClass(std::move(instance), AbcWriter::ClassEntry{w.AddEmptyMethod(), classes[i].statics});
      AbcWriter::Trait binding;
      binding.name = Name(classes[i].name);
      binding.kind = 0x04;
      binding.index = uint32_t(i);
      binding.id = uint32_t(script.traits.size() + 1);
      script.traits.push_back(binding);
      init = init + Bytes{0x65, 0, 0x60, uint8_t(base), 0x58, uint8_t(i), 0x68, uint8_t(Name(classes[i].name))};
    }
    AbcWriter::Method m;
    script.init = w.AddMethod(m);
    AbcWriter::Body body;
    body.method = script.init;
    body.maxStack = 3;
    body.code = init + Bytes{0x47};
    w.AddBody(body);
    LoadScript(script);
  }
  Value Instance(const char* name) {
    auto* cls = vm->GetFrontDomain()->GetClassTraitsByName(Str(name), *vm->GetPublicNamespace());
    Value object;
    if (cls && cls->GetInstanceTraits()) cls->GetInstanceTraits()->MakeInstance(object);
    return object;
  }
  std::string CallOn(const Value& receiver, const char* method, std::vector<Value> args = {}) {
    Value result;
    bool ok = false;
    vm->CallProperty(ok, Public(method), receiver, result, unsigned(args.size()), args.data());
    if (!ok || vm->IsExceptionPending()) return "error " + std::to_string(TakeErrorId());
    return Describe(result);
  }
};

// In a method of a final class, whose scopes are this (its traits known exactly), the class object
// and the script's global object, a class of the script is found while translating: built with
// construct_o, called as a function with call_undefined, its global pushed as a constant, its static
// method called and its static variable read by number. The same
// bodies in a class that is not final keep the lookups by name (a subclass could bind the name on
// this, as S does): every row gives what those give, and S's binding wins there.
TEST_F(TracerNamesTest, ClassesOfTheScriptAreResolvedWhenNoScopeCanShowTheirName) {
  const uint32_t k = Name("k"), p = Name("P"), twice = Name("twice"), made = Name("made"), intType = Type("int");
  // P's constructor: this.k = x.
  AbcWriter::Method ctor;
  ctor.params = {0};
  const uint32_t pInit = w.AddMethod(ctor);
  AbcWriter::Body ctorBody;
  ctorBody.method = pInit;
  ctorBody.maxStack = 2;
  ctorBody.locals = 2;
  ctorBody.code = {0xD0, 0x49, 0, 0xD0, 0xD1, 0x68, uint8_t(k), 0x47};
  w.AddBody(ctorBody);
  // P's statics: made:int = 4; twice(x:int):int { return x * 2 }
  AbcWriter::Method twiceMethod;
  twiceMethod.params = {intType};
  twiceMethod.returnType = intType;
  AbcWriter::Trait twiceTrait;
  twiceTrait.name = twice;
  twiceTrait.kind = 0x01;
  twiceTrait.index = w.AddMethod(twiceMethod);
  AbcWriter::Body twiceBody;
  twiceBody.method = twiceTrait.index;
  twiceBody.maxStack = 2;
  twiceBody.locals = 2;
  twiceBody.code = {0xD1, 0x24, 2, 0xA2, 0x48};
  w.AddBody(twiceBody);
  const struct {
    const char* name;
    uint32_t params;
    Bytes code;
    std::vector<uint32_t> typed;    // opcodes the final class's translation has
    std::vector<uint32_t> generic;  // opcodes both translations of the generic form have
  } rows[] = {
      // return new P(7).k, through getlex and construct.
      {"lexNew", 0, {0x60, uint8_t(p), 0x24, 7, 0x42, 1, 0x66, uint8_t(k), 0x48},
       {WordOp::PushConstant, WordOp::ConstructO, WordOp::GetSlotKnown}, {0x60, 0x42}},
      // return new P(8).k, through findpropstrict and constructprop.
      {"propNew", 0, {0x5D, uint8_t(p), 0x24, 8, 0x4A, uint8_t(p), 1, 0x66, uint8_t(k), 0x48},
       {WordOp::PushConstant, WordOp::ConstructO, WordOp::GetSlotKnown}, {0x5D, 0x4A}},
      // return P(x): the class called as a function.
      {"cast", 1, {0x5D, uint8_t(p), 0xD1, 0x46, uint8_t(p), 1, 0x48}, {WordOp::PushConstant, WordOp::CallUndefined}, {0x5D, 0x46}},
      // P(x); return 1
      {"castVoid", 1, {0x5D, uint8_t(p), 0xD1, 0x4F, uint8_t(p), 1, 0x24, 1, 0x48},
       {WordOp::PushConstant, WordOp::CallUndefined}, {0x5D, 0x4F}},
      // return P
      {"lex", 0, {0x60, uint8_t(p), 0x48}, {WordOp::PushConstant}, {0x60}},
      // return P.twice(3): by the class side's method-table position, the argument known an int.
      {"staticCall", 0, {0x60, uint8_t(p), 0x24, 3, 0x46, uint8_t(twice), 1, 0x48}, {WordOp::PushConstant, 0x43}, {0x60, 0x46}},
      // return P.made: the class object's slot by number.
      {"staticRead", 0, {0x60, uint8_t(p), 0x66, uint8_t(made), 0x48}, {WordOp::PushConstant, WordOp::GetSlotKnown},
       {0x60, 0x66}},
  };
  std::vector<AbcWriter::Trait> finalMethods, openMethods;
  std::vector<std::pair<uint32_t, uint32_t>> bodies;
  for (const auto& row : rows) {
    uint32_t typed = 0, generic = 0;
    finalMethods.push_back(Method(row.name, row.params, row.code, &typed));
    openMethods.push_back(Method(row.name, row.params, row.code, &generic));
    bodies.emplace_back(typed, generic);
  }
  LoadClasses({{"P", nullptr, 0x01, {IntSlot("k", 0)}, pInit, {IntSlot("made", 4), twiceTrait}},
               {"F", nullptr, 0x03, finalMethods},
               {"N", nullptr, 0x01, openMethods},
               {"S", "N", 0x01, {IntSlot("P", 9)}}});
  const Value f = Instance("F"), n = Instance("N"), s = Instance("S"), someP = Instance("P");
  ASSERT_TRUE(f.IsObject() && n.IsObject() && s.IsObject() && someP.IsObject());
  const struct {
    const char* method;
    std::vector<Value> args;
    const char* result;  // on F and N
    const char* onS;     // on S, whose binding of P the search finds on this (null: not asked)
  } calls[] = {
      {"lexNew", {}, "int 7", "error 1115"},  // new 9
      {"propNew", {}, "int 8", nullptr},
      {"cast", {someP}, "Object", "error 1006"},  // 9(x)
      {"cast", {Value(int32_t(3))}, "error 1034", "error 1006"},
      {"castVoid", {someP}, "int 1", "error 1006"},
      {"lex", {}, "Object", "int 9"},
      {"staticCall", {}, "int 6", nullptr},
      {"staticRead", {}, "int 4", "error 1069"},  // 9.made
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.method);
    EXPECT_EQ(CallOn(f, call.method, call.args), call.result);
    EXPECT_EQ(CallOn(n, call.method, call.args), call.result);
    if (call.onS) {
      EXPECT_EQ(CallOn(s, call.method, call.args), call.onS);
    }
  }
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const auto typed = InstructionsOf(bodies[i].first), generic = InstructionsOf(bodies[i].second);
    for (uint32_t op : rows[i].typed) EXPECT_TRUE(HasOp(typed, op)) << op;
    for (uint32_t op : rows[i].generic) {
      EXPECT_FALSE(HasOp(typed, op)) << op;
      EXPECT_TRUE(HasOp(generic, op)) << op;
    }
    EXPECT_FALSE(HasOp(generic, WordOp::PushConstant) || HasOp(generic, WordOp::ConstructO) || HasOp(generic, WordOp::CallUndefined));
  }
}

// Where a scope entry shows the name, or may come to show it, the lookup stays: a binding of a
// final class's instances, a with scope, the script's global object (it shows a property it gains
// as its own). Variables of a class object or of the global object found
// while translating are read by number, live.
TEST_F(TracerNamesTest, ScopesThatShowOrMayShowTheNameKeepTheLookup) {
  const uint32_t p = Name("P"), array = Name("Array"), count = Name("count"), v = Name("v");
  uint32_t shadow = 0, with = 0, lexArray = 0, lexCount = 0, lexV = 0, setCount = 0;
  AbcWriter::Trait var = IntSlot("v", 3);
  LoadClasses({{"P", nullptr, 0x01, {}},
               {"Shadow", nullptr, 0x03, {IntSlot("P", 5), Method("lex", 0, {0x60, uint8_t(p), 0x48}, &shadow)}},
               {"F", nullptr, 0x03,
                {Method("withLex", 1, {0xD1, 0x1C, 0x60, uint8_t(p), 0x48}, &with),
                 Method("lexArray", 0, {0x60, uint8_t(array), 0x48}, &lexArray),
                 Method("lexCount", 0, {0x60, uint8_t(count), 0x48}, &lexCount),
                 Method("lexV", 0, {0x60, uint8_t(v), 0x48}, &lexV),
                 // count = x; v = x (through the holders found by name); return undefined
                 Method("set", 1, {0x5E, uint8_t(count), 0xD1, 0x61, uint8_t(count), 0x5E, uint8_t(v), 0xD1, 0x61, uint8_t(v), 0x47},
                        &setCount)},
                kEmpty,
                {IntSlot("count", 2)}}},
              {var});
  const Value shadowed = Instance("Shadow"), f = Instance("F"), someP = Instance("P");
  ASSERT_TRUE(shadowed.IsObject() && f.IsObject() && someP.IsObject());
  EXPECT_EQ(CallOn(shadowed, "lex"), "int 5");
  EXPECT_EQ(CallOn(f, "withLex", {Value(someP)}), "Object");  // P has no binding named P
  EXPECT_EQ(CallOn(f, "withLex", {Value(shadowed)}), "int 5");
  // The script's global object, which F's methods search before the library's, has a property
  // named Array (a translation that bound the name would give the class).
  Object* global = file->GetScriptObject(file->GetScriptObjectCount() - 1);
  ASSERT_TRUE(global->SetProperty(Public("Array"), Value(int32_t(4))));
  EXPECT_EQ(CallOn(f, "lexArray"), "int 4");
  for (uint32_t body : {shadow, with, lexArray}) {
    SCOPED_TRACE(body);
    const auto ops = InstructionsOf(body);
    // Where this's own class binds the name, the scope entry this fills is read in place of the
    // lookup.
    EXPECT_TRUE(body == shadow ? HasOp(ops, 0x65) : HasOp(ops, 0x60));
    EXPECT_FALSE(HasOp(ops, WordOp::PushConstant));
  }
  EXPECT_EQ(CallOn(f, "lexCount"), "int 2");
  EXPECT_EQ(CallOn(f, "lexV"), "int 3");
  EXPECT_EQ(CallOn(f, "set", {Value(int32_t(6))}), "undefined");
  EXPECT_EQ(CallOn(f, "lexCount"), "int 6");
  EXPECT_EQ(CallOn(f, "lexV"), "int 6");
  // The static variable is written by number too (its holder, the class object, found by name).
  EXPECT_TRUE(HasOp(InstructionsOf(setCount), WordOp::SetPropertySlot));
  for (uint32_t body : {lexCount, lexV}) {
    SCOPED_TRACE(body);
    const auto ops = InstructionsOf(body);
    EXPECT_TRUE(HasOp(ops, WordOp::PushConstant) && HasOp(ops, WordOp::GetSlotKnown));
    EXPECT_FALSE(HasOp(ops, 0x60));
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
