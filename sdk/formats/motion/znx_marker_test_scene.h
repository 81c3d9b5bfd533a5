#pragma once
// Test support of the marker files' tests: a writer on the motion writer base for any motion
// file, and a scene of keyed optical markers to write, built by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_motion_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/formats/motion/znx_motion_writer.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_optical_reference.h"

// A writer of the motion file File ("w" unless given), with the option values a format's
// writer would set left to the test.
template <typename File>
class TestMarkerWriter : public ZnxMotionWriter {
 public:
  TestMarkerWriter(ZnxManager* manager, ZnxStatus* status, const char* mode = "w", ZnxIOSettings* fileSettings = nullptr)
      : ZnxMotionWriter(manager, 0, status), mMode(mode), mFileSettings(fileSettings) {
    mDescription = "Test File Exporter";
  }
  ZnxMotionFile* CreateMotionFile(const char* path) override {
    File* file = nullptr;
    if constexpr (std::is_constructible_v<File, ZnxIOSettings*>) {
      file = ZnxNew<File>(mFileSettings);
    } else {
      file = ZnxNew<File>();
    }
    if (file && file->Open(path, mMode)) return file;
    ZnxDelete(file);
    return nullptr;
  }
  void AdjustWriteOptions() override {}

 private:
  const char* mMode;
  ZnxIOSettings* mFileSettings;
};

// Marker scenes: "markers" (an optical reference node) under the root, marker nodes below it,
// keyed at the frames of a 30 frames-per-second take "take".
class MarkerSceneTest : public MotionTest {
 protected:
  static constexpr double kRate = 30.0;

  void SetUp() override {
    MotionTest::SetUp();
    FillMotionBaseWriterIOSettings(mSettings, nullptr);
    MakeTake();
  }

  // The take and the reference node in the fixture's scene.
  void MakeTake() {
    mScene->CreateAnimStack("take");
    ZnxString active("take");
    mScene->ActiveAnimStackName.Set(&active, 18);
    mLayer = Stack("take")->GetLayer(0);
    mReference = ZnxNode::Create(mManager, "markers");
    mReference->SetNodeAttribute(ZnxOpticalReference::Create(mManager, ""));
    mReference->SetSelected(true);
    Root()->AddChild(mReference);
  }

  // One sample per frame: x, y, z in centimetres and the occlusion value.
  ZnxNode* AddMarker(ZnxNode* parent, const char* name, const std::vector<ZnxVector4>& frames,
                     bool selected = true) {
    ZnxNode* node = ZnxNode::Create(mManager, name);
    ZnxMarker* marker = ZnxMarker::Create(mManager, "");
    marker->SetType(ZnxMarker::eOptical);
    node->SetNodeAttribute(marker);
    node->SetSelected(selected);
    parent->AddChild(node);
    const char* channels[3] = {"X", "Y", "Z"};
    for (int32_t c = 0; c < 4; ++c) {
      ZnxProperty property = c < 3 ? node->LclTranslation : marker->GetOcclusionProperty();
      ZnxAnimCurve* curve =
          property.GetCurveInLayer(mLayer, property.GetName(), c < 3 ? channels[c] : nullptr, true);
      EXPECT_NE(curve, nullptr);
      if (!curve) continue;
      curve->KeyModifyBegin();
      for (size_t f = 0; f < frames.size(); ++f) {
        const int32_t key = curve->KeyAdd(Frame(int32_t(f), kRate));
        curve->KeySetValue(key, float(frames[f][c]));
      }
      curve->KeyModifyEnd();
    }
    return node;
  }

  // The export options of frames [first, first + count) at 30 frames per second.
  void ExportRange(int32_t count, int32_t first = 0) {
    mSettings->SetIntProp(ZnxMotionOptions::kExportFrameCount, count);
    mSettings->SetTimeProp(ZnxMotionOptions::kExportStart, Frame(first, kRate));
    mSettings->GetExportTiming().SetTimeMode(0, kRate);
  }

  template <typename File>
  bool WriteWith(const std::string& path, const char* mode = "w") {
    TestMarkerWriter<File> writer(mManager, &mWriterStatus, mode, mSettings);
    writer.SetIOSettings(mSettings);
    writer.GetWriteOptions();
    const bool ok = writer.FileCreate(path.c_str()) && writer.Write(mScene);
    mStatus = mWriterStatus.GetErrorString();
    return ok;
  }

  ZnxAnimLayer* mLayer = nullptr;
  ZnxNode* mReference = nullptr;
  ZnxStatus mWriterStatus;
};
