// The "Takes" section of both layouts: the current take and, per animation stack, its file
// name, time spans, comment and thumbnail. The 6.x layout also carries each take's animation
// here, object by object; the 7.x layout writes animation as objects and only describes takes.

#include <cstring>
#include <string>

#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Length of the dashed rule written under section headings in ASCII output.
constexpr int32_t kTakesDashes = 52;
// Key version passed to CurveChannelStorage::Store for every channel and time warp written here.
constexpr int32_t kTakesChannelKeyVersion = 4005;

// Starts at plus infinity and stops at minus infinity. Widening it by real keys yields exactly
// their span; if nothing widens it, the stop stays below the start, which callers test before
// falling back.
ZnxTimeSpan TakesEmptySpan() { return ZnxTimeSpan(ZnxTime(ZnxTime::kInfinite), ZnxTime(ZnxTime::kMinusInfinite)); }

// Span from 0 to the time that SetTime(0, 0, 1, 0) gives, used wherever no animation or settings
// provide a usable span.
ZnxTimeSpan TakesFallbackSpan() {
  ZnxTime second;
  second.SetTime(0, 0, 1, 0);
  return ZnxTimeSpan(ZnxTime(0), second);
}

// A take record's span counts as unset only when both ends are exactly 0.
bool TakesIsZeroSpan(const ZnxTimeSpan& span) { return span.GetStart().Get() == 0 && span.GetStop().Get() == 0; }

// Writes only for ASCII: two comment lines, the dashed rule and, on request, an empty line. Binary
// streams get nothing.
void TakesComments(ZnxFieldStream* stream, const char* first, const char* second, bool trailingEmpty) {
  if (stream->IsBinary()) return;
  stream->WriteComment(first);
  stream->WriteComment(second);
  stream->WriteComment(ZnxString('-', static_cast<uint64_t>(kTakesDashes)).CStr());
  if (trailingEmpty) stream->WriteComment("");
}

// The stack of that name among the scene's stacks.
ZnxAnimStack* TakesFindStack(ZnxScene* scene, const ZnxString& name) {
  // Linear search by exact name. With repeated names the first stack wins, and null means no stack
  // has the name.
  const int32_t count = scene->GetSourceObjectCount<ZnxAnimStack>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(i);
    if (stack && name == stack->GetName()) return stack;
  }
  return nullptr;
}

}  // namespace

// Replaces each space and tab with an underscore and appends .tak, so "Walk Cycle" becomes
// "Walk_Cycle.tak". Other characters are kept, and GetLen bounds the copy.
ZnxString ZnxNativeWriteContext::MakeTakeFileName(const ZnxString& takeName) {
  std::string fileName(takeName.CStr(), takeName.GetLen());
  for (char& c : fileName)
    if (c == ' ' || c == '\t') c = '_';
  fileName += ".tak";
  return ZnxString(fileName.c_str());
}

// Returns true on the first curve with at least one key, across all the object's curve nodes in
// the layer. Curve nodes whose curves are all empty do not count, and a null object or layer gives
// false.
bool ZnxNativeWriteContext::HasAnimationInLayer(const ZnxObject* object, ZnxAnimLayer* layer) {
  if (!object || !layer) return false;
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    ZnxAnimCurveNode* node = property.GetCurveNodeInLayer(layer, false);
    if (!node) continue;
    for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel) {
      for (int32_t c = 0; c < node->GetCurveCount(channel); ++c) {
        const ZnxAnimCurve* curve = node->GetCurve(channel, c);
        if (curve && curve->KeyGetCount() > 0) return true;
      }
    }
  }
  return false;
}

// The flag mSeven picks the layout. A document that is not a scene writes nothing, which counts as
// success for 7.x and as failure for 6.x. A missing stream always fails.
bool ZnxNativeWriteContext::WriteTakesSection(ZnxDocument* document) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!mStream) return false;
  if (!scene) return mSeven;
  return mSeven ? WriteSevenTakes(scene) : WriteSixTakes(scene);
}

// ---- 7.x --------------------------------------------------------------------------------------

bool ZnxNativeWriteContext::WriteSevenTakes(ZnxScene* scene) {
  // Used as the take span for stacks without any curve node, and replaced by the fallback when the
  // scene has no global settings.
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  const ZnxTimeSpan defaultSpan = settings ? settings->GetTimelineDefaultTimeSpan() : TakesFallbackSpan();
  ZnxArray<ZnxString*> names;
  // The array is filled with name strings that DeleteAndClear releases after the loop.
  scene->FillAnimStackNameArray(names);
  ZnxDocumentInfo* info = scene->GetDocumentInfo();

  if (!mStream->IsBinary()) {
    mStream->WriteComment("Takes section");
    mStream->WriteComment(ZnxString('-', static_cast<uint64_t>(kTakesDashes)).CStr());
    mStream->WriteComment("");
  }
  mStream->BeginField("Takes");
  mStream->BeginBlock();
  // Current names the active stack even when that stack is Default or gets no Take block below.
  mStream->WriteStringField("Current", scene->ActiveAnimStackName.GetString().CStr());
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    // Default is never written as a take. The stack is fetched by the same index i as the name, so
    // the name array must list stacks in the scene's source order. A null stack is skipped.
    if (!names[i] || *names[i] == "Default") continue;
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(i);
    if (!stack) continue;
    bool hasCurves = false;
    ZnxTimeSpan keySpan = TakesEmptySpan();
    // Every curve node of every layer widens keySpan, so a take spans the keys of all its layers.
    for (int32_t l = 0; l < stack->GetLayerCount(); ++l) {
      ZnxAnimLayer* layer = stack->GetLayer(l);
      const int32_t nodes = layer ? layer->GetSourceObjectCount<ZnxAnimCurveNode>() : 0;
      hasCurves = hasCurves || nodes > 0;
      for (int32_t n = 0; n < nodes; ++n) layer->GetSourceObject<ZnxAnimCurveNode>(n)->GetKeyTimeSpan(keySpan);
    }
    // A stack with no curve nodes takes the timeline default. One whose curve nodes held no keys
    // keeps the inverted span and gets the fallback on the next line.
    if (!hasCurves) keySpan = defaultSpan;
    if (keySpan.GetStop() < keySpan.GetStart()) keySpan = TakesFallbackSpan();

    const ZnxString name = stack->GetName();
    mStream->BeginField("Take");
    mStream->WriteZnxString(name);
    mStream->BeginBlock();
    mStream->WriteStringField("FileName", MakeTakeFileName(name).CStr());
    // A span is taken from the stack only when at least one of its ends was set. With both ends at
    // class defaults the key span is written instead, so keys from 10 to 50 give LocalTime 10 50.
    const bool localDefault = stack->LocalStart.IsValueFromClassDefault() && stack->LocalStop.IsValueFromClassDefault();
    const ZnxTimeSpan local = localDefault ? keySpan : stack->GetLocalTimeSpan();
    mStream->WriteTimeSpanField("LocalTime", local.GetStart(), local.GetStop());
    const bool referenceDefault =
        stack->ReferenceStart.IsValueFromClassDefault() && stack->ReferenceStop.IsValueFromClassDefault();
    const ZnxTimeSpan reference = referenceDefault ? keySpan : stack->GetReferenceTimeSpan();
    mStream->WriteTimeSpanField("ReferenceTime", reference.GetStart(), reference.GetStop());
    const ZnxString description = stack->Description.GetString();
    if (!description.IsEmpty()) mStream->WriteStringField("Comments", description.CStr());
    // The same scene thumbnail goes into every take.
    if (info && info->GetSceneThumbnail()) WriteThumbnailField(info->GetSceneThumbnail());
    mStream->EndBlock();
    mStream->EndField();
  }
  names.DeleteAndClear();
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

// ---- 6.x --------------------------------------------------------------------------------------

bool ZnxNativeWriteContext::WriteTimeWarps(ZnxScene* scene, const ZnxString& take) {
  // Clears what the previous take left, so time-warp nodes never carry over between takes.
  ReleaseTimeWarps();
  ZnxSortedSet* curves = scene ? scene->GetTakeTimeWarpSet(take.CStr()) : nullptr;
  // With nothing to write, returns true when a scene was given and false only without one.
  if (!curves || curves->GetCount() == 0) return scene != nullptr;
  // Kept so AttachTakeTimeWarp can match curves against this take's time warps while channels are
  // written.
  mTakeTimeWarpCurves = curves;
  mStream->BeginField("TimeWarps");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  for (int32_t i = 0; i < curves->GetCount(); ++i) {
    uint64_t id = 0;
    // The set holds object pointers as integers keyed by id. The id is also the TW field's value,
    // cast to 32 bits.
    auto* curve = reinterpret_cast<ZnxObject*>(curves->GetFromIndex(i, &id));
    const std::string fallback = "TimeWarp" + std::to_string(i);
    CurveChannelNode* node = CreateTimeWarpChannel(curve, fallback.c_str());
    // A curve that yields no channel node is skipped and gets no TW field.
    if (!node) continue;
    // The reference taken here is held through mTimeWarpNodes under the same id and dropped in
    // ReleaseTimeWarps.
    node->AcquireReference();
    mTimeWarpNodes.Add(id, reinterpret_cast<uint64_t>(node));
    mStream->BeginField("TW");
    mStream->WriteInt(static_cast<int32_t>(id));
    mStream->BeginBlock();
    CurveChannelStorage::Store(*node, mStream, false, false, false, "Channel", false, kTakesChannelKeyVersion);
    mStream->EndBlock();
    mStream->EndField();
  }
  mStream->EndBlock();
  mStream->EndField();
  // Makes the id-to-node map visible while this take's channels are stored; ReleaseTimeWarps
  // removes it again.
  SetTimeWarpRegistry(&mTimeWarpNodes);
  return true;
}

void ZnxNativeWriteContext::ReleaseTimeWarps() {
  // Unregisters first, then forgets the set, then releases each node, so the registry never points
  // at a released node.
  SetTimeWarpRegistry(nullptr);
  mTakeTimeWarpCurves = nullptr;
  for (int32_t i = 0; i < mTimeWarpNodes.GetCount(); ++i) {
    auto* node = reinterpret_cast<CurveChannelNode*>(mTimeWarpNodes.GetFromIndex(i));
    // The keys are the scene's curve's.
    node->SetCurve(nullptr, false);
    CurveChannelNode::ReleaseReference(node);
  }
  mTimeWarpNodes.Clear();
}

// The tree of a curve node that the take's time warp drives (the reader connects the time
// warp's curve to the curve node) names that time warp.
void ZnxNativeWriteContext::AttachTakeTimeWarp(ZnxAnimCurveNode* curveNode, CurveChannelNode* tree) {
  // Does nothing unless WriteTimeWarps stored a set for the current take.
  if (!mTakeTimeWarpCurves) return;
  const int32_t count = curveNode->GetSourceObjectCount<ZnxAnimCurve>();
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t curve = reinterpret_cast<uint64_t>(curveNode->GetSourceObject<ZnxAnimCurve>(i));
    for (int32_t k = 0; k < mTakeTimeWarpCurves->GetCount(); ++k) {
      uint64_t id = 0;
      // Matches pointer values. The first of the node's curves found in the set decides, and the
      // search ends there even when no channel node was registered for that id.
      if (mTakeTimeWarpCurves->GetFromIndex(k, &id) != curve) continue;
      if (auto* node = reinterpret_cast<CurveChannelNode*>(mTimeWarpNodes.Get(id))) tree->SetTimeWarp(node);
      return;
    }
  }
}

// Writes the object's animated properties in the layer. If any local translation, rotation or
// scaling curve node exists, all of them go inside a single Channel "Transform" block; then every
// other animated property is written as its own channel tree. A null object or layer writes
// nothing, and the result is always true.
bool ZnxNativeWriteContext::WriteModelChannels(ZnxObject* object, ZnxAnimLayer* layer) {
  if (!object || !layer) return true;
  static const char* const kTransform[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
  ZnxAnimCurveNode* transform[3] = {};
  bool anyTransform = false;
  for (int32_t i = 0; i < 3; ++i) {
    ZnxProperty property = object->FindProperty(kTransform[i]);
    // A missing property leaves a null slot, which the Transform block skips.
    transform[i] = property.IsValid() ? property.GetCurveNodeInLayer(layer, false) : nullptr;
    anyTransform = anyTransform || transform[i];
  }
  // Builds the tree, tags it with the take's time warp when one of the node's curves is in the
  // set, stores it, then releases it. A null tree stores nothing but is still released.
  auto writeTree = [&](ZnxAnimCurveNode* node) {
    CurveChannelNode* tree = node->BuildChannelTree();
    if (tree) AttachTakeTimeWarp(node, tree);
    if (tree) CurveChannelStorage::Store(*tree, mStream, false, false, false, "Channel", false, kTakesChannelKeyVersion);
    node->ReleaseChannelTree();
  };
  if (anyTransform) {
    mStream->BeginField("Channel");
    mStream->WriteString("Transform");
    mStream->BeginBlock();
    for (ZnxAnimCurveNode* node : transform)
      if (node) writeTree(node);
    mStream->EndBlock();
    mStream->EndField();
  }
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    const char* name = property.GetName();
    // Transform properties already written in the Transform block are skipped here. When none was
    // animated, they have no curve node and the check below skips them anyway.
    if (anyTransform && (std::strcmp(name, kTransform[0]) == 0 || std::strcmp(name, kTransform[1]) == 0 ||
                         std::strcmp(name, kTransform[2]) == 0))
      continue;
    if (ZnxAnimCurveNode* node = property.GetCurveNodeInLayer(layer, false)) writeTree(node);
  }
  return true;
}

bool ZnxNativeWriteContext::WriteTakeObjectAnimation(const char* fieldName, ZnxObject* object, ZnxAnimLayer* layer) {
  ZnxNodeAttribute* attribute = nullptr;
  if (ZnxNode* node = ZnxObjectCast<ZnxNode>(object)) attribute = node->GetNodeAttribute();
  // An object with no keyed curve in the layer, neither on itself nor on its node attribute,
  // writes no block and succeeds.
  if (!HasAnimationInLayer(object, layer) && !HasAnimationInLayer(attribute, layer)) return true;
  mStream->BeginField(fieldName);
  // The block is named by the namespaced object name and carries version 1.1. A node's attribute
  // channels follow the node's own in the same block.
  mStream->WriteZnxString(object->GetNameWithNameSpacePrefix());
  mStream->BeginBlock();
  mStream->WriteDoubleField("Version", 1.1);
  bool ok = WriteModelChannels(object, layer);
  // Attribute channels are written even when the node's failed, and ok stays false once any write
  // fails.
  if (attribute) ok = WriteModelChannels(attribute, layer) && ok;
  mStream->EndBlock();
  mStream->EndField();
  return ok;
}

bool ZnxNativeWriteContext::WriteTakeModelChannels(ZnxDocument* document, ZnxAnimLayer* layer) {
  bool ok = true;
  // Each node of the document is written on its own; one failure does not stop the rest.
  const int32_t count = document->GetSourceObjectCount<ZnxNode>();
  for (int32_t i = 0; i < count; ++i)
    ok = WriteTakeObjectAnimation("Model", document->GetSourceObject<ZnxNode>(i), layer) && ok;
  return ok;
}

// The span the take's animation covers in the stack: the root node's, widened by the camera
// switcher's; the fallback when nothing is animated.
ZnxTimeSpan ZnxNativeWriteContext::ComputeTakeSpan(ZnxScene* scene, ZnxAnimStack* stack) {
  ZnxTimeSpan span = TakesEmptySpan();
  if (ZnxNode* root = scene->GetRootNode()) {
    ZnxTimeSpan rootSpan = TakesEmptySpan();
    // The root's interval replaces the empty span only when GetAnimationInterval reports one.
    if (root->GetAnimationInterval(rootSpan, stack)) span = rootSpan;
  }
  ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
  ZnxCameraSwitcher* switcher = cameras ? cameras->GetCameraSwitcher() : nullptr;
  if (ZnxNode* switcherNode = switcher ? switcher->GetNode() : nullptr) {
    ZnxTimeSpan switcherSpan = TakesEmptySpan();
    // The switcher's interval widens the span rather than replacing it: root 0 to 40 and switcher
    // 20 to 60 give 0 to 60.
    if (switcherNode->GetAnimationInterval(switcherSpan, stack)) span.UnionAssignment(switcherSpan);
  }
  if (span.GetStop() < span.GetStart()) span = TakesFallbackSpan();
  return span;
}

bool ZnxNativeWriteContext::WriteSixTake(ZnxScene* scene, const ZnxString& name, bool* stop) {
  // The scene's record is read, never changed: a take without one, or without spans, is
  // written from a copy.
  const ZnxTakeInfo* stored = scene->GetTakeInfo(name.CStr());
  // A record that exists but is deselected skips the take silently and counts as success. A take
  // without a record is written.
  if (stored && !stored->mSelected) return true;
  ZnxTakeInfo copy;
  if (stored) copy = *stored;
  copy.mName = name;
  ZnxTakeInfo* take = &copy;
  mStream->BeginField("Take");
  mStream->WriteZnxString(name);
  mStream->BeginBlock();
  mStream->WriteStringField("FileName", MakeTakeFileName(name).CStr());
  ZnxAnimStack* stack = TakesFindStack(scene, name);
  // Only the stack's first layer is written in the 6.x layout.
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  bool ok = true;
  if (!layer) {
    // The take's blocks are closed so that the file stays well formed; the caller reports
    // the failure and writes no further take.
    *stop = true;
    ok = false;
  } else {
    // Each span still 0 to 0 in the record is replaced by the computed one. A record with local 0
    // to 0 and reference 10 to 90 writes the computed local span and reference 10 to 90.
    if (TakesIsZeroSpan(take->mLocalTimeSpan) || TakesIsZeroSpan(take->mReferenceTimeSpan)) {
      const ZnxTimeSpan computed = ComputeTakeSpan(scene, stack);
      if (TakesIsZeroSpan(take->mLocalTimeSpan)) take->mLocalTimeSpan = computed;
      if (TakesIsZeroSpan(take->mReferenceTimeSpan)) take->mReferenceTimeSpan = computed;
    }
    mStream->WriteTimeSpanField("LocalTime", take->mLocalTimeSpan.GetStart(), take->mLocalTimeSpan.GetStop());
    mStream->WriteTimeSpanField("ReferenceTime", take->mReferenceTimeSpan.GetStart(),
                                take->mReferenceTimeSpan.GetStop());
    if (!take->mDescription.IsEmpty()) mStream->WriteStringField("Comments", take->mDescription.CStr());
    // Written before the channels so AttachTakeTimeWarp finds the nodes as each tree is stored.
    WriteTimeWarps(scene, name);
    ZnxDocumentInfo* info = scene->GetDocumentInfo();
    if (info && info->GetSceneThumbnail()) WriteThumbnailField(info->GetSceneThumbnail());

    TakesComments(mStream, "", "Models animation", false);
    ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    ZnxCameraSwitcher* switcher = cameras ? cameras->GetCameraSwitcher() : nullptr;
    // The camera switcher node's channels go straight into the take, with no Model block around
    // them, ahead of the scene's nodes.
    if (ZnxNode* switcherNode = switcher ? switcher->GetNode() : nullptr) ok = WriteModelChannels(switcherNode, layer);
    ok = WriteTakeModelChannels(scene, layer) && ok;

    TakesComments(mStream, "", "Generic nodes animation", false);
    for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxGenericNode>(); ++i)
      ok = WriteTakeObjectAnimation("GenericNode", scene->GetSourceObject<ZnxGenericNode>(i), layer) && ok;
    TakesComments(mStream, "", "Textures animation", false);
    for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxTexture>(); ++i)
      ok = WriteTakeObjectAnimation("Texture", scene->GetSourceObject<ZnxTexture>(i), layer) && ok;
    // Only the materials heading adds the trailing empty comment line.
    TakesComments(mStream, "", "Materials animation", true);
    for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxSurfaceMaterial>(); ++i)
      ok = WriteTakeObjectAnimation("Material", scene->GetSourceObject<ZnxSurfaceMaterial>(i), layer) && ok;
    TakesComments(mStream, "", "Constraints animation", false);
    for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxConstraint>(); ++i)
      ok = WriteTakeObjectAnimation("Constraint", scene->GetSourceObject<ZnxConstraint>(i), layer) && ok;
  }
  // Runs on both branches, releasing this take's time-warp nodes before the Take block closes.
  ReleaseTimeWarps();
  mStream->EndBlock();
  mStream->EndField();
  return ok;
}

bool ZnxNativeWriteContext::WriteSixTakes(ZnxScene* scene) {
  if (!mStream->IsBinary()) {
    mStream->WriteComment("Takes and animation section");
    mStream->WriteComment(ZnxString('-', static_cast<uint64_t>(kTakesDashes)).CStr());
    mStream->WriteComment("");
  }
  ZnxArray<ZnxString*> names;
  scene->FillAnimStackNameArray(names);
  mStream->BeginField("Takes");
  mStream->BeginBlock();
  mStream->WriteStringField("Current", scene->ActiveAnimStackName.GetString().CStr());
  bool ok = true;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    // Default never becomes a take, as in the 7.x layout.
    if (!names[i] || *names[i] == "Default") continue;
    bool stop = false;
    // A failed take that does not set stop still lets later takes be written; only a missing stack
    // or layer ends the loop.
    ok = WriteSixTake(scene, *names[i], &stop) && ok;
    if (stop) {
      // Reported once the file is closed: an error status now would stop the stream from
      // finishing the file.
      mDeferredFailure = ZnxString(("Take " + std::string(names[i]->CStr()) + " has no animation stack or layer").c_str());
      break;
    }
  }
  names.DeleteAndClear();
  mStream->EndBlock();
  mStream->EndField();
  return ok;
}
