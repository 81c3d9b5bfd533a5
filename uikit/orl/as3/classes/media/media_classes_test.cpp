// The media value classes as scripts meet them: SoundTransform's fields (unchecked) and its
// stubs' lines, SoundLoaderContext's and ID3Info's defaults.

#include "uikit/orl/as3/classes/media/sound_transform.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class MediaClassesTest : public Testing::VMTest {
 protected:
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  Value Make(const char* name, std::vector<Value> args = {}) {
    Class* cls = vm->GetClassTraits(vm->MakeString(name), nullptr);
    EXPECT_TRUE(cls) << name;
    Value made;
    if (cls) cls->Construct(made, unsigned(args.size()), args.data());
    EXPECT_FALSE(vm->IsExceptionPending());
    held.push_back(made);
    return made;
  }
  Value Get(const Value& on, const char* name) {
    Value out;
    on.GetObject()->GetProperty(Public(name), out);
    return out;
  }
  std::vector<Value> held;
};

TEST_F(MediaClassesTest, SoundTransformKeepsWhatItIsGiven) {
  const Value plain = Make("flash.media.SoundTransform");
  EXPECT_EQ(Get(plain, "volume").AsNumber(), 1.0);
  EXPECT_EQ(Get(plain, "pan").AsNumber(), 0.0);
  const Value given = Make("flash.media.SoundTransform", {Value(0.5), Value(int32_t(-1))});
  EXPECT_EQ(Get(given, "volume").AsNumber(), 0.5);
  EXPECT_EQ(Get(given, "pan").AsNumber(), -1.0);
  // No clamping.
  given.GetObject()->SetProperty(Public("volume"), Value(7.25));
  EXPECT_EQ(Get(given, "volume").AsNumber(), 7.25);

  output.lines.clear();
  EXPECT_TRUE(std::isnan(Get(given, "leftToRight").AsNumber()));
  given.GetObject()->SetProperty(Public("rightToRight"), Value(1.0));
  ASSERT_EQ(output.lines.size(), 2u);
  EXPECT_EQ(output.lines[0].text, "The method SoundTransform::leftToRightGet() is not implemented\n");
  EXPECT_EQ(output.lines[1].text, "The method SoundTransform::rightToRightSet() is not implemented\n");
}

TEST_F(MediaClassesTest, LoaderContextAndID3Defaults) {
  const Value context = Make("flash.media.SoundLoaderContext", {Value(5.0), Value(true)});
  EXPECT_EQ(Get(context, "bufferTime").AsNumber(), 1000.0);
  EXPECT_FALSE(Get(context, "checkPolicyFile").ToBoolean());
  const Value id3 = Make("flash.media.ID3Info");
  for (const char* tag : {"album", "artist", "comment", "genre", "songName", "track", "year"}) {
    EXPECT_STREQ(vm->ValueToString(Get(id3, tag)).ToCStr(), "") << tag;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
