// The takes of a 6.x file: each "Take" block becomes an animation stack whose layers and
// curves come from the legacy channel trees of the objects it animates.

#include <cstring>
#include <string>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/filters/znx_anim_curve_filter_scale.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_scene_thumbnail.h"
#include "sdk/io/native/znx_native_take_list.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr const char* kTakesCurrentOption = "Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name";
// Channel fields nest "Transform" blocks; a file nesting them deeper than this is damaged.
constexpr int32_t kTakesMaxDepth = 64;

// The object fields a take block may hold, in the order they are looked for.
constexpr const char* kTakesObjectTypes[] = {"Model",      "Shader", "Renderer", "Texture",    "Material",
                                             "Constraint", "Video",  "Device",   "Instrument", "Set",
                                             "Story Take", "GenericObject"};

bool TakesIsPlainObjectKey(const char* key) {
  for (const char* prefix : {"Constraint::", "GenericNode::", "Texture::", "Material::"}) {
    if (std::strstr(key, prefix)) return true;
  }
  return false;
}

// Opens the first object field of the take block, in type order; false when none is left.
bool TakesOpenNextObject(ZnxFieldStream* stream) {
  for (const char* type : kTakesObjectTypes) {
    if (stream->OpenField(type)) return true;
  }
  return false;
}

// The stack's layer at the index, made ("Layer" and the index) inside the document when the
// stack has fewer layers.
ZnxAnimLayer* TakesLayerAt(ZnxAnimStack* stack, ZnxDocument* document, int32_t index) {
  if (ZnxAnimLayer* layer = stack->GetLayer(index)) return layer;
  if (!document) return nullptr;
  ZnxAnimLayer* made = nullptr;
  // Layers are made one after another, so that the index asked for is the next free one.
  while (stack->GetLayerCount() <= index) {
    const std::string name = "Layer" + std::to_string(stack->GetLayerCount());
    made = ZnxAnimLayer::Create(document, name.c_str());
    if (!made || !stack->AddMember(made)) return nullptr;
  }
  return made;
}

// Moves the legacy curves of a channel tree into the curve node: each channel gets the
// legacy default as its value and, when there are keys, a curve holding them. A time warp the
// tree refers to, and the take's table holds, joins the curve node as the curve the take's
// record keeps for it.
void TakesTransferChannelTree(CurveChannelNode* tree, ZnxAnimCurveNode* curveNode, ZnxSortedSet* warpCurves) {
  int32_t id = 0;
  if (warpCurves && tree->GetTimeWarp() && GetTimeWarpId(id, tree->GetTimeWarp())) {
    auto* warp = reinterpret_cast<ZnxAnimCurve*>(warpCurves->Get(static_cast<uint64_t>(static_cast<uint32_t>(id))));
    if (warp) curveNode->GetRootProperty().ConnectSource(warp);
  }
  int32_t count = curveNode->GetChannelCount();
  if (count != 1) count = count < tree->GetCount() ? count : tree->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    CurveChannelNode* legacyNode = count == 1 && tree->GetCount() == 0 ? tree : tree->Get(i);
    AnimCurveCore* legacy = legacyNode ? legacyNode->GetCurve() : nullptr;
    if (!legacy) continue;
    curveNode->SetChannelValue(i, legacy->GetDefaultValue());
    ZnxAnimCurve* curve = curveNode->GetCurve(i);
    if (!curve && legacy->GetKeyCount() > 0) curve = curveNode->CreateCurve(curveNode->GetName(), i);
    if (!curve) continue;
    curve->SetPreExtrapolation(legacy->GetPreExtrapolation());
    curve->SetPreExtrapolationCount(legacy->GetPreExtrapolationCount());
    curve->SetPostExtrapolation(legacy->GetPostExtrapolation());
    curve->SetPostExtrapolationCount(legacy->GetPostExtrapolationCount());
    AnimCurveCore* core = curve->GetCurveCore();
    if (core && core != legacy) {
      core->CopyFrom(*legacy, true);
      // The tree's own copy has served; the curve holds the keys now.
      legacyNode->SetCurve(nullptr, true);
    }
    curveNode->ClearOwnCurveFlag(i);
  }
}

}  // namespace

bool ZnxNativeReaderA::ReadTakes(ZnxDocument* document) {
  if (!ZnxObjectCast<ZnxScene>(document) || !mStream) return true;
  const ZnxIOSettings* settings = GetIOSettings();
  const ZnxString current = settings ? settings->GetStringProp(kTakesCurrentOption, "") : ZnxString();
  return ZnxNativeReadTakes(mStream, mTakeInfos, document, current.CStr(),
                            [&](ZnxTakeInfo* take) { return ReadTake(document, take); });
}

bool ZnxNativeReaderA::ReadTake(ZnxDocument* document, ZnxTakeInfo* take) {
  ZnxFieldStream* stream = mStream;
  if (!document || !take || !stream) return false;
  ZnxAnimStack* stack = ZnxNativeFindTakeStack(document, take->mName);
  if (!stack) stack = ZnxAnimStack::Create(document, take->mName.CStr());
  if (!stack) return false;
  stack->Reset(take);
  if (stack->GetLayerCount() == 0) {
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(document, "Layer0");
    if (layer) stack->AddMember(layer);
  }
  const ZnxStatus before = mStatus ? *mStatus : ZnxStatus();
  bool result = false;
  if (stream->OpenField("FileName")) {
    const ZnxString fileName(stream->ReadString());
    stream->CloseField();
    ZnxStatus takeStatus;
    ZnxFieldStream takeStream(&takeStatus, stream->IsWide());
    const bool opened = ZnxNativeOpenTakeFile(stream, fileName.CStr(), takeStream, this);
    if (opened) {
      result = ReadTakeContents(&takeStream, document, stack, take);
      takeStream.Close();
    }
    // Takes of files from version 2000 on are kept in the scene file too.
    if (!opened && stream->IsVersion2000OrLater()) result = ReadTakeContents(stream, document, stack, take);
  } else {
    result = ReadTakeContents(stream, document, stack, take);
  }
  if (result) ZnxNativeApplyTakeTimeOffset(document, stack, take->mValue32, ZnxTime(take->mValue64));
  if (mStatus && before.GetCode() == ZnxStatus::InvalidFile) *mStatus = before;
  return result;
}

bool ZnxNativeReaderA::ReadTakeContents(ZnxFieldStream* stream, ZnxDocument* document, ZnxAnimStack* stack,
                                        ZnxTakeInfo* take) {
  ReadTakeLayerNames(stream, take);
  // The scene keeps, under the take's import name, the curves made for the take's time warps;
  // the channel trees read below find the time warps by id in the take's table.
  auto* scene = ZnxObjectCast<ZnxScene>(document);
  ZnxSortedSet* record = scene ? scene->AddTakeTimeWarpSet(take->mImportName.CStr()) : nullptr;
  ZnxSortedSet warps(20);
  mTakeTimeWarps = &warps;
  mTakeTimeWarpCurves = record;
  ReadTakeTimeWarps(stream, record, document);
  SetTimeWarpRegistry(&warps);
  ZnxDocumentInfo* info = document->GetDocumentInfo();
  if (info && !info->GetSceneThumbnail()) {
    if (ZnxThumbnail* thumbnail = ReadNativeSceneThumbnail(stream, mManager, mProgress, true)) {
      info->SetSceneThumbnail(thumbnail);
    }
  }
  while (TakesOpenNextObject(stream)) {
    const ZnxString key(stream->ReadString());
    ZnxObject* object = FindDeclared(key.CStr());
    // Keys of the kinds below name any object; the others are read only when they name a node.
    if (!TakesIsPlainObjectKey(key.CStr()) && !ZnxObjectCast<ZnxNode>(object)) object = nullptr;
    if (object && stream->EnterBlock()) {
      ReadTakeChannels(stream, object, stack, false, 0);
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  SetTimeWarpRegistry(nullptr);
  ReleaseTakeTimeWarps();
  mTakeTimeWarpCurves = nullptr;
  return true;
}

void ZnxNativeReaderA::ReadTakeTimeWarps(ZnxFieldStream* stream, ZnxSortedSet* record, ZnxDocument* document) {
  if (!stream->OpenField("TimeWarps")) return;
  if (stream->EnterBlock()) {
    stream->ReadIntField("Version", 0);  // read and not used
    while (stream->OpenField("TW")) {
      const int32_t id = stream->ReadInt();
      if (stream->EnterBlock()) {
        if (CurveChannelNode* tree = CurveChannelStorage::RetrieveTree(stream, false, false)) {
          RegisterTimeWarp(id, tree, record, document);
        }
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ZnxNativeReaderA::RegisterTimeWarp(int32_t id, CurveChannelNode* tree, ZnxSortedSet* record,
                                        ZnxDocument* document) {
  const uint64_t key = static_cast<uint32_t>(id);
  int32_t index = -1;
  // A second time warp of the same id is damage; the first stays.
  if (!mTakeTimeWarps || (mTakeTimeWarps->Get(key, &index), index >= 0)) {
    CurveChannelNode::Destroy(tree);
    return;
  }
  tree->AcquireReference();
  mTakeTimeWarps->Add(key, reinterpret_cast<uint64_t>(tree));
  ZnxAnimCurve* curve = record && document ? ZnxAnimCurve::Create(document, tree->GetName()) : nullptr;
  if (!curve) return;
  record->Add(key, reinterpret_cast<uint64_t>(curve));
  AnimCurveCore* core = curve->GetCurveCore();
  if (core && tree->GetCurve()) {
    core->CopyFrom(*tree->GetCurve(), true);
    tree->SetCurve(nullptr, true);
  }
}

void ZnxNativeReaderA::ReleaseTakeTimeWarps() {
  if (!mTakeTimeWarps) return;
  for (int32_t i = 0; i < mTakeTimeWarps->GetCount(); ++i) {
    CurveChannelNode::ReleaseReference(reinterpret_cast<CurveChannelNode*>(mTakeTimeWarps->GetFromIndex(i)));
  }
  mTakeTimeWarps->Clear();
  mTakeTimeWarps = nullptr;
}

void ZnxNativeReaderA::ReadTakeLayerNames(ZnxFieldStream* stream, ZnxTakeInfo* take) {
  if (!stream->OpenField("LayerNames")) return;
  if (stream->EnterBlock()) {
    stream->ReadIntField("Version", 0);  // read and not used
    while (stream->OpenField("LN")) {
      const int32_t id = stream->ReadInt();
      const ZnxString name(stream->ReadString());
      take->AddLayer(name.CStr(), id);
      stream->CloseField();
    }
    take->mCurrentLayer = stream->ReadIntField("CurrentLayer", -1);
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ZnxNativeReaderA::ReadTakeChannels(ZnxFieldStream* stream, ZnxObject* object, ZnxAnimStack* stack,
                                        bool inTransform, int32_t depth) {
  if (depth > kTakesMaxDepth) return;
  while (stream->OpenField("Channel")) {
    const ZnxString name(stream->ReadString());
    if (name == "Transform") {
      if (stream->EnterBlock()) {
        ReadTakeChannels(stream, object, stack, true, depth + 1);
        stream->LeaveBlock();
      }
    } else {
      const char* propertyName = name.CStr();
      if (inTransform && name == "T") propertyName = "Lcl Translation";
      if (inTransform && name == "R") propertyName = "Lcl Rotation";
      if (inTransform && name == "S") propertyName = "Lcl Scaling";
      ZnxProperty property = object->FindProperty(propertyName, true);
      if (!property.IsValid()) {
        if (auto* node = ZnxObjectCast<ZnxNode>(object); node && node->GetNodeAttribute()) {
          property = node->GetNodeAttribute()->FindProperty(propertyName, true);
        }
      }
      if (property.IsValid()) ReadChannelCurves(stream, property, stack);
    }
    stream->CloseField();
  }
}

void ZnxNativeReaderA::ReadChannelCurves(ZnxFieldStream* stream, ZnxProperty& property, ZnxAnimStack* stack) {
  ZnxAnimLayer* base = stack->GetLayer(0);
  ZnxAnimCurveNode* curveNode = base ? property.GetCurveNodeInLayer(base, true) : nullptr;
  if (!curveNode || curveNode->GetChannelCount() == 0) return;
  CurveChannelNode* tree = curveNode->BuildChannelTree(false);
  if (!tree || !CurveChannelStorage::RetrieveContents(tree, stream, false, false, false)) {
    curveNode->ReleaseChannelTree();
    return;
  }
  TakesTransferChannelTree(tree, curveNode, mTakeTimeWarpCurves);
  ZnxObject* owner = property.GetOwner();
  ZnxDocument* document = owner ? owner->GetScene() : nullptr;
  for (int32_t index = 1; CurveChannelNode* layerTree = tree->FindLayer(index); ++index) {
    ZnxAnimLayer* layer = TakesLayerAt(stack, document, index);
    ZnxAnimCurveNode* layerNode = layer ? property.GetCurveNodeInLayer(layer, true) : nullptr;
    if (layerNode) TakesTransferChannelTree(layerTree, layerNode, mTakeTimeWarpCurves);
  }
  curveNode->ReleaseChannelTree();
}
