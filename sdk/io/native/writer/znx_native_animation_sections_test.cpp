/*
 * Exports a small scene at several file versions and reads the written sections back as fields.
 * The scene holds a stack with one layer, a curve node, a three-key curve and a curve with no
 * keys. ExportAndRead writes a new numbered file on each call and parses it into mFile, which
 * Section searches by kind and by the name after "::". ReadCurve reopens the last file with a
 * field stream to rebuild one curve's keys. The tests check the key version per version, that
 * keyless curves are skipped, that the scene's curve and member count are unchanged, the oldest
 * version's user tangents, and which versions put the thumbnail on the stack.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_thumbnail.h"

namespace {

// Sets both bits the writer tests for progressive clamp (0x2000 and 0x4000), so a key with this
// mode takes the writer's copy path under "ZNX201100".
constexpr uint32_t kAnimationTestProgressive = 0x6000 | 0x100;

class NativeAnimationSections : public NativeWriterScene {
 protected:
  void SetUp() override {
    NativeWriterScene::SetUp();
    ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "Take");
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(mScene, "Base");
    stack->AddMember(layer);
    ZnxAnimCurveNode::Create(mScene, "T");
    mCurve = ZnxAnimCurve::Create(mScene, "Curve");
    // Keys at 0, 1 and 2 seconds with values 0, 10 and 4; only key 1 gets the progressive mode,
    // and the other keys keep 0x100.
    const float values[] = {0, 10, 4};
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t key = mCurve->KeyAdd(ZnxTime(i * ZnxTime::kOneSecond));
      mCurve->KeySetValue(key, values[i]);
      mCurve->KeySetInterpolation(key, 0x8);
      mCurve->KeySetTangentMode(key, i == 1 ? kAnimationTestProgressive : 0x100);
    }
    // Has no keys, so the writer skips it and no section of this name may appear.
    ZnxAnimCurve::Create(mScene, "NoKeys");
  }
  const WrittenField* Section(const char* kind, const std::string& name) {
    const WrittenField* objects = mFile.Get("Objects");
    if (!objects) return nullptr;
    for (const WrittenField* field : objects->All(kind)) {
      const std::string written = field->Value(1);
      // Value 1 is the written name: "AnimationCurve::Curve" compares as "Curve", and a name
      // without "::" compares whole.
      const size_t separator = written.find("::");
      if ((separator == std::string::npos ? written : written.substr(separator + 2)) == name) return field;
    }
    return nullptr;
  }
  void ExportAndRead(const char* version, int32_t writer = 1) {
    // The file names run animation0.znx, animation1.znx and so on, from mFiles; writer 1 is the
    // default, and only the final export passes 0.
    ASSERT_TRUE(Export(std::string("animation") + std::to_string(mFiles++) + ".znx", writer, version))
        << ExportStatus();
    mFile = ReadWrittenFile(mPath);
  }
  // The curve of that name as the last (binary) file holds it, read by a curve of its own.
  ZnxAnimCurve* ReadCurve(const char* name) {
    ZnxAnimCurve* read = ZnxAnimCurve::Create(mManager, "read");
    bool found = false;
    // Files before 7500 use the narrow record form.
    for (bool wide : {true, false}) {
      ZnxStatus status;
      ZnxFieldStream r(&status, wide);
      r.SetVersion7Mode(true);
      if (!r.OpenFile(mPath.c_str(), nullptr, false, true, nullptr)) continue;
      if (r.OpenField("Objects") && r.EnterBlock()) {
        for (int32_t k = 0; !found && r.OpenFieldOccurrence("AnimationCurve", k); ++k) {
          // The integer before the name is read only to reach the name.
          r.ReadInt64();
          const std::string written = r.ReadString();
          if (written.substr(written.find("::") + 2) == name && r.EnterBlock()) {
            found = ZnxRetrieveAnimCurve(read, &r);
            // Leaving the block and closing the field leave the stream ready for the next
            // occurrence.
            r.LeaveBlock();
          }
          r.CloseField();
        }
      }
      r.Close();
      break;
    }
    return found ? read : nullptr;
  }
  ZnxAnimCurve* mCurve = nullptr;
  WrittenField mFile;
  int32_t mFiles = 0;
};

TEST_F(NativeAnimationSections, CurvesFollowTheVersionAndLeaveTheSceneAlone) {
  // The slopes of the clamped key, taken before any export, are what the oldest version must write
  // as user tangents.
  const float left = mCurve->EvaluateLeftDerivative(ZnxTime(ZnxTime::kOneSecond));
  const float right = mCurve->EvaluateRightDerivative(ZnxTime(ZnxTime::kOneSecond));
  const int32_t members = mScene->GetMemberCount();
  struct Case {
    const char* version;
    const char* keyVersion;
  };
  // Only 201100 expects "4007", which matches the writer storing with its last argument true for
  // exactly that version.
  for (const Case& c : {Case{"ZNX201100", "4007"}, Case{"ZNX201200", "4009"}, Case{"ZNX201600", "4009"}}) {
    SCOPED_TRACE(c.version);
    ExportAndRead(c.version);
    const WrittenField* curve = Section("AnimationCurve", "Curve");
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(curve->Get("KeyVer"), nullptr);
    EXPECT_EQ(curve->Get("KeyVer")->Value(0), c.keyVersion);
    EXPECT_EQ(Section("AnimationCurve", "NoKeys"), nullptr);
    for (const char* kind : {"AnimationLayer", "AnimationCurveNode", "AnimationStack"}) {
      // kind[9] is the letter after "Animation": 'L' gives "Base", 'S' gives "Take", and
      // AnimationCurveNode falls through to "T".
      const WrittenField* section = Section(kind, kind[9] == 'L' ? "Base" : kind[9] == 'S' ? "Take" : "T");
      ASSERT_NE(section, nullptr) << kind;
      EXPECT_EQ(section->Get("Version"), nullptr) << kind;
    }
    // The scene's curve keeps its mode and no temporary curve stays behind.
    EXPECT_EQ(mCurve->KeyGetTangentMode(1, true) & 0x6000u, 0x6000u);
    EXPECT_EQ(mScene->GetMemberCount(), members);
  }
  // Read by a reader of the oldest version, the clamped key is a user tangent with the slopes
  // the curve had.
  ExportAndRead("ZNX201100", 0);
  ZnxAnimCurve* read = ReadCurve("Curve");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->KeyGetCount(), 3);
  // After masking, only the writer's user-tangent value 0x400 may remain, so the progressive bits
  // are gone.
  EXPECT_EQ(read->KeyGetTangentMode(1, true) & 0x7f00u, 0x400u);
  EXPECT_FLOAT_EQ(read->KeyGetLeftDerivative(1), left);
  EXPECT_FLOAT_EQ(read->KeyGetRightDerivative(1), right);
}

TEST_F(NativeAnimationSections, StacksCarryTheSceneThumbnailUpToTheFourteenthVersion) {
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mManager, "Picture");
  thumbnail->SetSize(64);
  mScene->GetDocumentInfo()->SetSceneThumbnail(thumbnail);
  // 201400 passes the writer's version test (at most 201400) and carries the thumbnail; 201600
  // does not.
  for (const char* version : {"ZNX201400", "ZNX201600"}) {
    SCOPED_TRACE(version);
    ExportAndRead(version);
    const WrittenField* stack = Section("AnimationStack", "Take");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->Get("Thumbnail") != nullptr, std::string(version) == "ZNX201400");
  }
}

}  // namespace
