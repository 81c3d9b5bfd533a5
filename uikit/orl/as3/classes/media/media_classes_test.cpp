// The media value classes as scripts meet them: SoundTransform's fields (unchecked) and its
// stubs' lines, SoundLoaderContext's and ID3Info's defaults; every member of the media classes
// called outside a movie with nothing, nulls and wrong types.

#include "uikit/orl/as3/classes/media/media_stubs.h"
#include "uikit/orl/as3/classes/media/sound.h"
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

// TearDown empties held before the base's TearDown runs.
class MediaClassesTest : public Testing::VMTest {
 protected:
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  // Looks up the class by its qualified name and constructs it with args. A missing class or a
  // pending exception fails the test, but the value is still returned and kept.
  Value Make(const char* name, std::vector<Value> args = {}) {
    Class* cls = vm->GetClassTraits(vm->MakeString(name), nullptr);
    EXPECT_TRUE(cls) << name;
    Value made;
    if (cls) cls->Construct(made, unsigned(args.size()), args.data());
    EXPECT_FALSE(vm->IsExceptionPending());
    held.push_back(made);
    return made;
  }
  // Assumes that on holds an object; reads one public property by name.
  Value Get(const Value& on, const char* name) {
    Value out;
    on.GetObject()->GetProperty(Public(name), out);
    return out;
  }
  std::vector<Value> held;
};

TEST_F(MediaClassesTest, SoundTransformKeepsWhatItIsGiven) {
  const Value plain = Make("flash.media.SoundTransform");
  // With no arguments, volume starts at 1 and pan at 0.
  EXPECT_EQ(Get(plain, "volume").AsNumber(), 1.0);
  EXPECT_EQ(Get(plain, "pan").AsNumber(), 0.0);
  // Arguments are volume then pan; the int -1 reads back as the Number -1.0.
  const Value given = Make("flash.media.SoundTransform", {Value(0.5), Value(int32_t(-1))});
  EXPECT_EQ(Get(given, "volume").AsNumber(), 0.5);
  EXPECT_EQ(Get(given, "pan").AsNumber(), -1.0);
  // No clamping.
  given.GetObject()->SetProperty(Public("volume"), Value(7.25));
  EXPECT_EQ(Get(given, "volume").AsNumber(), 7.25);

  // Cleared so that only the two reports from the next two calls are counted.
  output.lines.clear();
  // The getter stub reports and answers NaN.
  EXPECT_TRUE(std::isnan(Get(given, "leftToRight").AsNumber()));
  given.GetObject()->SetProperty(Public("rightToRight"), Value(1.0));
  // One report per stub call, in call order: first the getter, then the setter.
  ASSERT_EQ(output.lines.size(), 2u);
  EXPECT_EQ(output.lines[0].text, "The method SoundTransform::leftToRightGet() is not implemented\n");
  EXPECT_EQ(output.lines[1].text, "The method SoundTransform::rightToRightSet() is not implemented\n");
}

TEST_F(MediaClassesTest, LoaderContextAndID3Defaults) {
  // The constructor arguments are not kept: bufferTime reads 1000 and checkPolicyFile false.
  const Value context = Make("flash.media.SoundLoaderContext", {Value(5.0), Value(true)});
  EXPECT_EQ(Get(context, "bufferTime").AsNumber(), 1000.0);
  EXPECT_FALSE(Get(context, "checkPolicyFile").ToBoolean());
  const Value id3 = Make("flash.media.ID3Info");
  // Each listed tag converts to an empty string on a freshly built ID3Info.
  for (const char* tag : {"album", "artist", "comment", "genre", "songName", "track", "year"}) {
    EXPECT_STREQ(vm->ValueToString(Get(id3, tag)).ToCStr(), "") << tag;
  }
}

// Outside a movie there is no audio library and no root: every member answers its default or a
// declared error (1034 for a wrong type, 1063 for a wrong count), never anything else.
TEST_F(MediaClassesTest, EveryMemberTakesNothingNullsAndWrongTypes) {
  // Six class records, three from the stubs and three from the Sound and SoundTransform headers.
  const ClassInfoRecord* const classes[] = {&kSoundClassInfo,  &kSoundChannelClassInfo, &kMicrophoneClassInfo,
                                            &kCameraClassInfo, &kSoundMixerClassInfo,   &kSoundTransformClassInfo};
  int calls = 0;
  for (const ClassInfoRecord* info : classes) {
    // For example, package "flash.media" and name "Microphone" give "flash.media.Microphone".
    const std::string name = std::string(info->type->package) + "." + info->type->name;
    Class* cls = vm->GetClassTraits(vm->MakeString(name.c_str()), nullptr);
    ASSERT_TRUE(cls) << name;
    const Value instance = Make(name.c_str());
    // Four argument sets: none, a single null, a single wrong-typed string, and four mixed values.
    const std::vector<std::vector<Value>> argumentSets = {
        {}, {Value::GetNull()}, {StrValue("x")}, {Value(-1.0), StrValue("x"), Value::GetNull(), Value(true)}};
    // Pass 0 calls class methods on the class object; pass 1 calls instance methods on the
    // instance.
    for (int side = 0; side < 2; ++side) {
      const MethodThunkEntry* entries = side ? info->instanceMethods : info->classMethods;
      const unsigned count = side ? info->type->instanceMethodCount : info->type->classMethodCount;
      Object* on = side ? instance.GetObject() : cls;
      for (unsigned i = 0; i < count; ++i) {
        const MethodThunkEntry& entry = entries[i];
        for (const std::vector<Value>& args : argumentSets) {
          std::vector<Value> given = args;
          Value result;
          // Getters ignore the argument set, so each one is read four times.
          if (entry.GetCodeKind() == MethodThunkEntry::Code_Getter) {
            on->GetProperty(Public(entry.name), result);
          } else if (entry.GetCodeKind() == MethodThunkEntry::Code_Setter) {
            // A setter needs a value, so the empty set is skipped and setters receive null, "x"
            // and -1.0.
            if (given.empty()) continue;
            on->SetProperty(Public(entry.name), given[0]);
          } else {
            on->CallProperty(Public(entry.name), result, unsigned(given.size()), given.data());
          }
          const int32_t id = TakeErrorId();
          // Only -1 or one of the two declared ids passes.
          EXPECT_TRUE(id == -1 || id == 1034 || id == 1063) << name << "." << entry.name << " with " << given.size() << ": " << id;
          ++calls;
        }
      }
    }
  }
  // Fails if the tables were left empty and the loops ran almost nothing.
  EXPECT_GT(calls, 200);
  bool reported = false;
  // The output is not cleared in this test, so the check looks through every line for the report
  // from the Microphone class-method pass.
  for (const auto& line : output.lines) reported = reported || line.text == "The method getMicrophone() is not implemented\n";
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
