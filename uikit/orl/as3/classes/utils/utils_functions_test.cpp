#include "uikit/orl/as3/classes/utils/utils_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

class UtilsFunctionsTest : public Testing::VMTest {
 protected:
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

}  // namespace
}  // namespace Calyxa::Orl::AS3
