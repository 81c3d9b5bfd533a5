#include "uikit/orl/as3/classes/utils/utils_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/system/system_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class UtilsFunctionsTest : public Testing::VMTest {
 protected:
  // The result of one call of a package function, found by name in one of the tables.
  Value Run(const MethodThunkEntry* table, size_t count, const char* name, std::vector<Value> args) {
    Value result;
    for (size_t i = 0; i < count; ++i) {
      if (std::string(table[i].name) != name) continue;
      Value function;
      function.SetThunk(&table[i]);
      vm->ExecuteValue(function, Value(), result, unsigned(args.size()), args.data());
      return result;
    }
    ADD_FAILURE() << "no function " << name;
    return result;
  }
  std::string QualifiedName(const Value& v) {
    Value function, result;
    function.SetThunk(&kUtilsFunctions[0]);
    Value arg(v);
    vm->ExecuteValue(function, Value(), result, 1, &arg);
    return result.IsString() ? result.AsString().ToCStr() : "<none>";
  }
};

TEST_F(UtilsFunctionsTest, QualifiedNamesOfDisplayClassesAndTopLevelValues) {
  // The display classes stand in the class table with their parents: a MovieClip is a Sprite, a
  // DisplayObjectContainer ... down to EventDispatcher and Object.
  ClassTraits* movieClip = vm->GetClassTraitsForType(kMovieClipType);
  ASSERT_NE(movieClip, nullptr);
  std::string chain;
  for (Traits* t = movieClip->GetInstanceTraits(); t; t = t->GetParent()) chain += std::string(t->GetName().ToCStr()) + " ";
  EXPECT_EQ(chain, "MovieClip Sprite DisplayObjectContainer InteractiveObject DisplayObject EventDispatcher Object ");
  Value clip;
  movieClip->GetInstanceTraits()->MakeInstance(clip);
  ASSERT_TRUE(clip.IsObject() && clip.GetObject());

  Class* sprite = vm->GetClassTraits(Str("flash.display.Sprite"), vm->GetFrontDomain());
  ASSERT_NE(sprite, nullptr);
  struct Row {
    Value value;
    const char* name;
  };
  const Row rows[] = {
      {clip, "flash.display::MovieClip"},
      {Value(static_cast<Object*>(sprite)), "flash.display::Sprite"},
      {Value(1.5), "Number"},
      {Value(int32_t(1)), "int"},
      {StrValue("text"), "String"},
      {Value::GetNull(), "null"},
      {Value(), "void"},
  };
  for (const Row& row : rows) EXPECT_EQ(QualifiedName(row.value), row.name);
}

TEST_F(UtilsFunctionsTest, ClassAliases) {
  Class* sprite = vm->GetClassTraits(Str("flash.display.Sprite"), vm->GetFrontDomain());
  ASSERT_NE(sprite, nullptr);
  const Value spriteValue(static_cast<Object*>(sprite));
  Run(kNetFunctions, kNetFunctionCount, "registerClassAlias", {StrValue("s"), spriteValue});
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Run(kNetFunctions, kNetFunctionCount, "getClassByAlias", {StrValue("s")}).GetObject(), sprite);
  // A null class leaves the table as it was: an unknown name stays unknown, a known one known.
  Run(kNetFunctions, kNetFunctionCount, "registerClassAlias", {StrValue("t"), Value::GetNull()});
  Run(kNetFunctions, kNetFunctionCount, "registerClassAlias", {StrValue("s"), Value::GetNull()});
  EXPECT_EQ(Run(kNetFunctions, kNetFunctionCount, "getClassByAlias", {StrValue("s")}).GetObject(), sprite);
  Run(kNetFunctions, kNetFunctionCount, "getClassByAlias", {StrValue("t")});
  EXPECT_EQ(TakeErrorId(), 1014);
  // Something that is no class is refused.
  Run(kNetFunctions, kNetFunctionCount, "registerClassAlias", {StrValue("u"), NewObject()});
  EXPECT_EQ(TakeErrorId(), 1034);
}

TEST_F(UtilsFunctionsTest, MultiByteEscapesFollowUseCodePage) {
  const auto text = [&](const char* name, const char* arg) {
    const Value result = Run(kUtilsFunctions, kUtilsFunctionCount, name, {StrValue(arg)});
    return std::string(result.AsString().ToCStr());
  };
  // UTF-8 escaper: below 256 the character's own escape, above it its UTF-8 bytes'.
  EXPECT_EQ(text("escapeMultiByte", "\xC3\xA9\xE2\x82\xAC @"), "%E9%E2%82%AC%20@");
  EXPECT_EQ(text("unescapeMultiByte", "%u0041%E9"), "A\xC3\xA9");
  // Where unescape keeps what came before a malformed escape, this gives nothing.
  EXPECT_EQ(text("unescapeMultiByte", "a%zzb"), "");

  // A script sets System.useCodePage: the text's bytes as they are, both ways.
  Class* system = vm->GetClassTraits(Str("flash.system.System"), nullptr);
  ASSERT_NE(system, nullptr);
  ASSERT_TRUE(system->SetProperty(Public("useCodePage"), Value(true)));
  ASSERT_TRUE(IsCodePageUsed(*vm));
  EXPECT_EQ(text("escapeMultiByte", "\xC3\xA9\xE2\x82\xAC @*"), "%C3%A9%E2%82%AC%20@*");
  EXPECT_EQ(text("unescapeMultiByte", "%C3%A9%41%4"), "\xC3\xA9" "A");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
