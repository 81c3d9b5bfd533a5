// Takes of a version-5 file: the take list that the read options gather, and each selected
// take read into an animation stack of one layer, "Layer0", from the scene file's "Take" block
// or from the take file beside the scene that the block names.

#include <cstring>

#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_scene_thumbnail.h"
#include "sdk/io/native/znx_native_take_list.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

constexpr const char* kV5TakesCurrentOption = "Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name";

// The scene's camera switcher's node, or null.
ZnxNode* V5TakesSwitcherNode(ZnxScene* scene) {
  ZnxGlobalCameraSettings* settings = scene->GetGlobalCameraSettings();
  ZnxCameraSwitcher* switcher = settings ? settings->GetCameraSwitcher() : nullptr;
  return switcher ? switcher->GetNode() : nullptr;
}

ZnxConstraint* V5TakesFindConstraint(ZnxScene* scene, const char* name) {
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxConstraint>(); i < n; ++i) {
    ZnxConstraint* constraint = scene->GetSourceObject<ZnxConstraint>(i);
    if (constraint && std::strcmp(constraint->GetName(), name) == 0) return constraint;
  }
  return nullptr;
}

// The take's time warps: the channel trees the curves read below refer to by id (owned here
// until the take is read), and a curve of each kept in the scene under the take's name.
class V5TakesTimeWarps {
 public:
  V5TakesTimeWarps(ZnxLegacyV5Reader& reader, ZnxFieldStream* stream, ZnxScene* scene, const char* takeName) {
    reader.ReadTimeWarps(stream, &mTrees);
    ZnxSortedSet* record = scene->AddTakeTimeWarpSet(takeName);
    for (int32_t i = 0; i < mTrees.GetCount(); ++i) {
      uint64_t key = 0;
      auto* tree = reinterpret_cast<CurveChannelNode*>(mTrees.GetFromIndex(i, &key));
      tree->AcquireReference();
      ZnxAnimCurve* curve = record ? ZnxAnimCurve::Create(scene, tree->GetName()) : nullptr;
      if (!curve) continue;
      if (curve->GetCurveCore() && tree->GetCurve()) curve->GetCurveCore()->CopyFrom(*tree->GetCurve(), true);
      record->Add(key, reinterpret_cast<uint64_t>(curve));
    }
    SetTimeWarpRegistry(&mTrees);
  }
  ~V5TakesTimeWarps() {
    // The registry never outlives the trees it names, whatever ended the take.
    SetTimeWarpRegistry(nullptr);
    for (int32_t i = 0; i < mTrees.GetCount(); ++i) {
      CurveChannelNode::ReleaseReference(reinterpret_cast<CurveChannelNode*>(mTrees.GetFromIndex(i)));
    }
  }
  V5TakesTimeWarps(const V5TakesTimeWarps&) = delete;
  V5TakesTimeWarps& operator=(const V5TakesTimeWarps&) = delete;

 private:
  ZnxSortedSet mTrees{20};
};

}  // namespace

void ZnxLegacyV5Reader::ReadTakeList() {
  DestroyTakeInfos();
  const ZnxString current = ZnxNativeReadTakeList(mStream, mTakeInfos);
  if (ZnxIOSettings* settings = GetIOSettings()) settings->SetStringProp(kV5TakesCurrentOption, current.CStr());
}

bool ZnxLegacyV5Reader::ReadTakes(ZnxScene* scene) {
  const ZnxIOSettings* settings = GetIOSettings();
  const ZnxString current = settings ? settings->GetStringProp(kV5TakesCurrentOption, "") : ZnxString();
  return ZnxNativeReadTakes(mStream, mTakeInfos, scene, current.CStr(),
                            [&](ZnxTakeInfo* take) { return ReadTake(scene, take); });
}

bool ZnxLegacyV5Reader::ReadTake(ZnxScene* scene, ZnxTakeInfo* take) {
  ZnxFieldStream* stream = mStream;
  ZnxAnimStack* stack = ZnxAnimStack::Create(scene, take->mName.CStr());
  if (!stack) return false;
  stack->Reset(take);
  if (ZnxAnimLayer* layer = ZnxAnimLayer::Create(scene, "Layer0")) {
    stack->AddMember(layer);
    mCurrentLayer = layer;
  }
  // A corrupt-file report made before the take survives whatever its readers report.
  const ZnxStatus before = mStatus ? *mStatus : ZnxStatus();
  bool result = false;
  if (stream->OpenField("FileName")) {
    const ZnxString fileName(stream->ReadString());
    stream->CloseField();
    ZnxStatus takeStatus;
    ZnxFieldStream takeStream(&takeStatus, stream->IsWide());
    if (ZnxNativeOpenTakeFile(stream, fileName.CStr(), takeStream, nullptr)) {
      result = ReadTakeAnimation(&takeStream, scene, take);
      takeStream.Close();
    } else if (stream->IsVersion2000OrLater()) {
      // Later files keep the take in the scene file too.
      result = ReadTakeAnimation(stream, scene, take);
    }
  } else {
    result = ReadTakeAnimation(stream, scene, take);
  }
  if (result) ZnxNativeApplyTakeTimeOffset(scene, stack, take->mValue32, ZnxTime(take->mValue64));
  if (mStatus && before.GetCode() == ZnxStatus::InvalidFile) *mStatus = before;
  return result;
}

bool ZnxLegacyV5Reader::ReadTakeAnimation(ZnxFieldStream* stream, ZnxScene* scene, ZnxTakeInfo* take) {
  const V5TakesTimeWarps warps(*this, stream, scene, take->mName.CStr());
  ZnxDocumentInfo* info = scene->GetDocumentInfo();
  if (info && !info->GetSceneThumbnail()) {
    if (ZnxThumbnail* thumbnail = ReadNativeSceneThumbnail(stream, mManager, nullptr, true)) {
      info->SetSceneThumbnail(thumbnail);
    }
  }
  ZnxAnimStack* stack = ZnxNativeFindTakeStack(scene, take->mName);
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  if (!layer) return false;
  mCurrentLayer = layer;
  ZnxFieldStream* previous = SwapStream(stream);
  // Each kind of object the take animates, in the order the file's readers took them.
  static const char* const kKinds[] = {"Model", "GenericNode", "Texture", "Material", "Constraint"};
  for (const char* kind : kKinds) {
    while (stream->OpenField(kind)) {
      ZnxObject* object = FindTakeObject(scene, kind, StripTypePrefix(stream->ReadString()));
      if (object && stream->EnterBlock()) {
        ReadObjectAnimation(object);
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
  }
  SwapStream(previous);
  return true;
}

ZnxObject* ZnxLegacyV5Reader::FindTakeObject(ZnxScene* scene, const char* kind, const char* key) {
  if (std::strcmp(kind, "Model") == 0) {
    if (std::strcmp(key, "Camera Switcher") == 0 || std::strcmp(key, "Model::Camera Switcher") == 0) {
      return V5TakesSwitcherNode(scene);
    }
    return ZnxObjectCast<ZnxNode>(FindObject(key));
  }
  if (std::strcmp(kind, "GenericNode") == 0) return scene->GetGenericNode(key);
  if (std::strcmp(kind, "Texture") == 0) return ZnxObjectCast<ZnxFileTexture>(scene->GetTexture(key));
  if (std::strcmp(kind, "Material") == 0) return scene->GetMaterial(key);
  return V5TakesFindConstraint(scene, key);
}
