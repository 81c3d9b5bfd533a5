#pragma once
// Test fixture of the motion readers' tests: writes motion files into a scratch folder and
// imports them through the importer with one IO settings object, as a host that reads an ASF
// and then an AMC file would; then finds nodes, takes and curves and evaluates joints.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

// A tool's output as its non-empty lines, each cut into words.
inline std::vector<std::vector<std::string>> MotionTestLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    std::string word;
    while (words >> word) row.push_back(word);
    if (!row.empty()) lines.push_back(row);
  }
  return lines;
}

// The largest block the SDK allocator hands out while one of these lives.
class LargestAllocationWatch {
 public:
  LargestAllocationWatch() {
    Largest() = 0;
    ZnxSetMallocHandler(Watch);
    ZnxSetReallocHandler(WatchGrowth);
  }
  ~LargestAllocationWatch() { Stop(); }
  LargestAllocationWatch(const LargestAllocationWatch&) = delete;
  LargestAllocationWatch& operator=(const LargestAllocationWatch&) = delete;
  // The largest block so far; the watch ends.
  size_t Stop() {
    ZnxSetMallocHandler(ZnxGetDefaultMallocHandler());
    ZnxSetReallocHandler(ZnxGetDefaultReallocHandler());
    return Largest().load();
  }

 private:
  static std::atomic<size_t>& Largest() {
    static std::atomic<size_t> largest{0};
    return largest;
  }
  static void Note(size_t size) {
    size_t seen = Largest().load();
    while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
    }
  }
  static void* Watch(size_t size) {
    Note(size);
    return ZnxGetDefaultMallocHandler()(size);
  }
  static void* WatchGrowth(void* block, size_t size) {
    Note(size);
    return ZnxGetDefaultReallocHandler()(block, size);
  }
};

class MotionTest : public ::testing::Test {
 protected:
  static constexpr const char* kStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
  static constexpr const char* kFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
  static constexpr const char* kFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";

  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
  }
  void TearDown() override { mManager->Destroy(); }

  std::string Write(const std::string& name, const std::string& text) { return mFolder.WriteFile(name, text); }

  // One import through the importer with the fixture's settings; the status is kept.
  bool ImportFile(const std::string& path) {
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    bool ok = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(mScene);
    mStatus = importer->GetStatus().GetErrorString();
    mStatusCode = importer->GetStatus().GetCode();
    importer->Destroy();
    return ok;
  }
  bool Import(const std::string& name, const std::string& text) { return ImportFile(Write(name, text)); }

  ZnxNode* Root() const { return mScene->GetRootNode(); }
  ZnxNode* Node(const char* name) const { return Root()->FindChild(name, true); }

  ZnxAnimStack* Stack(const char* name) const {
    for (int32_t i = 0; i < mScene->GetSourceObjectCount<ZnxAnimStack>(); ++i) {
      ZnxAnimStack* stack = mScene->GetSourceObject<ZnxAnimStack>(i);
      if (std::string(stack->GetName()) == name) return stack;
    }
    return nullptr;
  }

  // The curve of the node's transform channel (0 x, 1 y, 2 z) in the take, or null.
  ZnxAnimCurve* Curve(const char* node, bool rotation, int32_t channel, const char* take) const {
    ZnxNode* n = Node(node);
    ZnxAnimStack* stack = Stack(take);
    if (!n || !stack) return nullptr;
    ZnxProperty& property = rotation ? n->LclRotation : n->LclTranslation;
    ZnxAnimCurveNode* curveNode = property.GetCurveNodeForStack(stack, false);
    return curveNode ? curveNode->GetCurve(channel) : nullptr;
  }

  std::vector<float> Keys(ZnxAnimCurve* curve) const {
    std::vector<float> values;
    for (int32_t i = 0; curve && i < curve->KeyGetCount(); ++i) values.push_back(curve->KeyGetValue(i));
    return values;
  }

  // Frame f of a take that starts at 0, at the rate given.
  static ZnxTime Frame(int32_t frame, double rate) {
    ZnxTime period;
    period.SetSecondDouble(1.0 / rate);
    return ZnxTime(period.Get() * frame);
  }

  // The node's world transform at the frame of the take.
  ZnxAffineMatrix World(const char* node, const char* take, int32_t frame, double rate) {
    if (ZnxAnimStack* stack = Stack(take)) mScene->SetCurrentAnimationStack(stack);
    ZnxNode* n = Node(node);
    return n ? n->EvaluateGlobalTransform(Frame(frame, rate)) : ZnxAffineMatrix();
  }
  ZnxVector4 WorldPosition(const char* node, const char* take, int32_t frame, double rate) {
    return Node(node) ? World(node, take, frame, rate).GetTranslation() : ZnxVector4(NAN, NAN, NAN, NAN);
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  std::string mStatus;
  int32_t mStatusCode = 0;
};
