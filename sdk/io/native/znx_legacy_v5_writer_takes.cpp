// The takes section of a version-5 file: one "Take" per animation stack with its file name,
// spans, comment and thumbnail, and the animated channels of every model, texture and
// material as channel trees. Take information the scene lacks, or whose spans are unset, is
// completed on copies that the Summary reads afterwards; the scene keeps its own.

#include <string>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_walk.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Text output only: the title, a line of 52 dashes, and an empty comment.
void TakesComments(ZnxFieldStream* s, const char* title) {
  if (s->IsBinary()) return;
  s->WriteComment(title);
  s->WriteComment(ZnxString('-', static_cast<uint64_t>(52)).CStr());
  s->WriteComment("");
}

// A span counts as unset only when start and stop are both zero. Any other span, even an empty or
// reversed one, is kept as it is.
bool TakesIsUnset(const ZnxTimeSpan& span) { return span.GetStart().Get() == 0 && span.GetStop().Get() == 0; }

// Returns the first stack whose name is equal, so duplicate names resolve to the earliest. Returns
// null when none matches.
ZnxAnimStack* TakesFindStack(ZnxScene* scene, const ZnxString& name) {
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxAnimStack>(); ++i) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(i);
    if (stack && name == stack->GetName()) return stack;
  }
  return nullptr;
}

// The span the take's animation covers: the root's tree widened by the camera switcher's; one
// second from 0 when nothing is animated.
ZnxTimeSpan TakesInterval(ZnxScene* scene, ZnxAnimStack* stack) {
  // Starts from the inverted span (infinite start, minus-infinite stop), so a real interval
  // replaces or widens it, and a span left untouched shows up as stop < start.
  ZnxTimeSpan span{ZnxTime(ZnxTime::kInfinite), ZnxTime(ZnxTime::kMinusInfinite)};
  if (ZnxNode* root = scene->GetRootNode()) {
    ZnxTimeSpan rootSpan{ZnxTime(ZnxTime::kInfinite), ZnxTime(ZnxTime::kMinusInfinite)};
    if (root->GetAnimationInterval(rootSpan, stack)) span = rootSpan;
  }
  ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
  ZnxCameraSwitcher* switcher = cameras ? cameras->GetCameraSwitcher() : nullptr;
  if (ZnxNode* switcherNode = switcher ? switcher->GetNode() : nullptr) {
    ZnxTimeSpan switcherSpan{ZnxTime(ZnxTime::kInfinite), ZnxTime(ZnxTime::kMinusInfinite)};
    if (switcherNode->GetAnimationInterval(switcherSpan, stack)) span.UnionAssignment(switcherSpan);
  }
  // When neither the root nor the switcher reported an interval, the span stays inverted and
  // becomes 0 to one second.
  if (span.GetStop() < span.GetStart()) {
    ZnxTime second;
    second.SetTime(0, 0, 1, 0);
    span = ZnxTimeSpan(ZnxTime(0), second);
  }
  return span;
}

// A material's shininess travels ×100 in this layout: the file gets a scaled copy of the
// curve, the scene's curve is never touched.
AnimCurveCore* TakesScaledShininess(CurveChannelNode* tree) {
  const int32_t index = tree->Find("Shininess");
  CurveChannelNode* channel = index >= 0 ? tree->Get(index) : nullptr;
  AnimCurveCore* original = channel ? channel->GetCurve() : nullptr;
  if (!original) return nullptr;
  AnimCurveCore* copy = CreateCurveCore();
  if (!copy) return nullptr;
  copy->CopyFrom(*original, true);
  copy->SetDefaultValue(original->GetDefaultValue() * 100.0f);
  for (int32_t k = 0; k < copy->GetKeyCount(); ++k) copy->KeySetValue(k, original->GetKeyValue(k) * 100.0f);
  channel->SetCurve(copy, false);
  return original;
}

}  // namespace

// Writes one Take per stack name, except "Default" and takes whose stored info has mSelected
// false. Take info is copied, so filling in spans never touches the scene's records. Each written
// copy goes to mWrittenTakes for the Summary. When a take has no stack or no first layer, that
// Take is closed, the loop stops, later takes are not written, and the result is false, but the
// Takes block is still closed.
bool ZnxLegacyV5Writer::WriteTakesAndAnimation(ZnxScene* scene) {
  ZnxArray<ZnxString*> names;
  scene->FillAnimStackNameArray(names);
  TakesComments(mStream, "Takes and animation section");
  mStream->BeginField("Takes");
  mStream->BeginBlock();
  // Current holds the active stack's name even when that take is skipped below.
  mStream->WriteStringField("Current", scene->ActiveAnimStackName.GetString().CStr());
  bool written = true;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (!names[i] || *names[i] == "Default") continue;
    const ZnxString& name = *names[i];
    const ZnxTakeInfo* stored = scene->GetTakeInfo(name.CStr());
    if (stored && !stored->mSelected) continue;
    ZnxTakeInfo take;
    if (stored) take = *stored;
    take.mName = name;
    // A take without stored info counts as selected.
    if (!stored) take.mSelected = true;

    mStream->BeginField("Take");
    mStream->WriteZnxString(name);
    mStream->BeginBlock();
    // Spaces and tabs become underscores before ".tak" is added, so "walk\tfast now" becomes
    // "walk_fast_now.tak". All other characters are kept.
    std::string fileName(name.CStr(), name.GetLen());
    for (char& c : fileName)
      if (c == ' ' || c == '\t') c = '_';
    fileName += ".tak";
    mStream->WriteStringField("FileName", fileName.c_str());
    ZnxAnimStack* stack = TakesFindStack(scene, name);
    ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    if (!layer) {
      mStream->EndBlock();
      mStream->EndField();
      written = false;
      break;
    }
    // The interval is computed at most once, and only when a span is unset. A span that is set is
    // kept even when the other one is filled in.
    if (TakesIsUnset(take.mLocalTimeSpan) || TakesIsUnset(take.mReferenceTimeSpan)) {
      const ZnxTimeSpan interval = TakesInterval(scene, stack);
      if (TakesIsUnset(take.mLocalTimeSpan)) take.mLocalTimeSpan = interval;
      if (TakesIsUnset(take.mReferenceTimeSpan)) take.mReferenceTimeSpan = interval;
    }
    mStream->WriteTimeSpanField("LocalTime", take.mLocalTimeSpan.GetStart(), take.mLocalTimeSpan.GetStop());
    mStream->WriteTimeSpanField("ReferenceTime", take.mReferenceTimeSpan.GetStart(),
                                take.mReferenceTimeSpan.GetStop());
    if (!take.mDescription.IsEmpty()) mStream->WriteStringField("Comments", take.mDescription.CStr());
    // Every take carries the scene thumbnail when document info exists.
    if (ZnxDocumentInfo* info = scene->GetDocumentInfo()) WriteThumbnail(info->GetSceneThumbnail());
    mWrittenTakes.push_back(take);

    TakesComments(mStream, "Models animation");
    ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    ZnxCameraSwitcher* switcher = cameras ? cameras->GetCameraSwitcher() : nullptr;
    // The switcher node's animation is written first, then the nodes under the root, then
    // textures, then materials. Only the materials get the shininess scaling.
    if (ZnxNode* switcherNode = switcher ? switcher->GetNode() : nullptr)
      WriteObjectAnimation(switcherNode, layer, "Model", false);
    WriteModelsAnimation(scene->GetRootNode(), layer);
    TakesComments(mStream, "Textures animation");
    for (int32_t t = 0; t < scene->GetSourceObjectCount<ZnxTexture>(); ++t)
      if (ZnxTexture* texture = scene->GetSourceObject<ZnxTexture>(t))
        WriteObjectAnimation(texture, layer, "Texture", false);
    TakesComments(mStream, "Materials animation");
    for (int32_t m = 0; m < scene->GetSourceObjectCount<ZnxSurfaceMaterial>(); ++m)
      if (ZnxSurfaceMaterial* material = scene->GetSourceObject<ZnxSurfaceMaterial>(m))
        WriteObjectAnimation(material, layer, "Material", true);
    mStream->EndBlock();
    mStream->EndField();
  }
  // The array owns its strings. The early break also reaches this line, so they are freed on both
  // paths.
  names.DeleteAndClear();
  mStream->EndBlock();
  mStream->EndField();
  return written;
}

// The field is written with the object's name even when nothing is animated in this layer; its
// block then holds only the version. Each animated property's channel tree is borrowed under a
// temporary root, written, and detached before the root is destroyed. If the root cannot be
// created, the field holds only the name and no block.
void ZnxLegacyV5Writer::WriteObjectAnimation(ZnxObject* object, ZnxAnimLayer* layer, const char* fieldName,
                                             bool isMaterial) {
  mStream->BeginField(fieldName);
  mStream->WriteZnxString(object->GetNameWithNameSpacePrefix());
  CurveChannelNode* tree = CurveChannelNode::Create("temp", nullptr);
  std::vector<ZnxAnimCurveNode*> converted;
  if (tree) {
    for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
      ZnxAnimCurveNode* curveNode = property.GetCurveNodeInLayer(layer, false);
      if (!curveNode) continue;
      if (CurveChannelNode* channel = curveNode->BuildChannelTree()) {
        converted.push_back(curveNode);
        tree->Add(channel);
      }
    }
    WriteChannelBlock(tree, isMaterial);
    // The channel nodes belong to their curve nodes.
    while (tree->GetCount() > 0) tree->Remove(0);
    CurveChannelNode::Destroy(tree);
  }
  // Only curve nodes whose tree was built are released, which includes the case where no root
  // could be created and the list is empty.
  for (ZnxAnimCurveNode* curveNode : converted) curveNode->ReleaseChannelTree();
  mStream->EndField();
}

void ZnxLegacyV5Writer::WriteModelsAnimation(ZnxNode* node, ZnxAnimLayer* layer) {
  ZnxV5VisitBelow(node, [&](ZnxNode* child) { WriteObjectAnimation(child, layer, "Model", false); });
}

// The block starts with version 1.1, then each top-level channel is stored. The storage version is
// 4004 when the no-definitions flag is set and 4005 otherwise. Any shininess swap is undone after
// storing, so the scene ends with its own curve.
void ZnxLegacyV5Writer::WriteChannelBlock(CurveChannelNode* tree, bool isMaterial) {
  mStream->BeginBlock();
  mStream->WriteDoubleField("Version", 1.1);
  AnimCurveCore* original = isMaterial ? TakesScaledShininess(tree) : nullptr;
  const int32_t version = mStream->GetNoDefinitionsFlag() ? 4004 : 4005;
  for (int32_t i = 0; i < tree->GetCount(); ++i)
    CurveChannelStorage::Store(*tree->Get(i), mStream, false, true, true, "Channel", false, version);
  if (original) {
    // The tree has not changed since the swap, so Find returns the same channel that
    // TakesScaledShininess replaced.
    CurveChannelNode* channel = tree->Get(tree->Find("Shininess"));
    AnimCurveCore* copy = channel->GetCurve();
    channel->SetCurve(original, false);
    DestroyCurveCore(copy);
  }
  mStream->EndBlock();
}
