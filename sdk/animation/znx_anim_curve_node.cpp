/*
 * Implements the curve node. CreateForProperty builds channels under the compound "d" from a
 * property's value. The channel-to-first-curve list is cached per graph epoch, and most channel
 * queries and evaluation read it. Curves are connected, counted and created per channel, also on
 * child nodes found by name. Evaluation goes curve by curve, or through a channel tree of
 * CurveChannelNode engines when a quaternion mode is set. mOwnCurveFlags records which tree
 * engines the tree made, and DetachEngines must run before the tree is rebuilt or destroyed. Free
 * functions collect curves across a stack's layers.
 */
#include "sdk/animation/znx_anim_curve_node.h"

#include <cstring>
#include <new>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_edit_epoch.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_graph_epoch.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimCurveNode)

namespace {

// Child curve nodes are searched this deep; connections a file loops back stop there.
constexpr int32_t kMaxNodeDepth = 64;

// Any curve that does not cast to ZnxAnimCurveWqFCurve yields null, so callers treat a missing
// engine like a missing curve.
AnimCurveCore* EngineOf(ZnxAnimCurve* curve) {
  auto* keyFrame = ZnxObjectCast<ZnxAnimCurveWqFCurve>(static_cast<ZnxObject*>(curve));
  return keyFrame ? keyFrame->GetCurveCore() : nullptr;
}

// Non-curve sources are skipped. The first source that casts to a curve drives the channel, so
// source order decides which curve evaluates.
ZnxAnimCurve* FirstCurve(const ZnxProperty& channel) {
  if (!channel.IsValid()) return nullptr;
  const int32_t count = channel.CountSources();
  for (int32_t i = 0; i < count; ++i) {
    if (auto* curve = ZnxObjectCast<ZnxAnimCurve>(channel.GetSource(i))) return curve;
  }
  return nullptr;
}

// Appends every curve of each channel, not only the driving one, in channel order without
// filtering duplicates. The node must be non-null.
void AppendChannelCurves(const ZnxAnimCurveNode* node, ZnxArray<ZnxAnimCurve*>& curves) {
  for (int32_t c = 0; c < node->GetChannelCount(); ++c) {
    const int32_t count = node->GetCurveCount(c);
    for (int32_t i = 0; i < count; ++i) curves.Add(node->GetCurve(c, i));
  }
}

}  // namespace

// Null maps to the empty string, which FindCurveNode treats as no match. Comparisons are exact and
// case-sensitive, so any other name, "T" included, comes back unchanged.
const char* ZnxAnimCurveNode::NodeNameForProperty(const char* propertyName) {
  if (!propertyName) return "";
  if (!strcmp(propertyName, "Lcl Translation")) return "T";
  if (!strcmp(propertyName, "Lcl Rotation")) return "R";
  if (!strcmp(propertyName, "Lcl Scaling")) return "S";
  return propertyName;
}

ZnxAnimCurveNode::~ZnxAnimCurveNode() {
  // Normally released by the destruction step already.
  ReleaseChannelTree();
  // When Destruct has already run, mTree and mLastIndex are null, and both releases here do
  // nothing.
  if (mLastIndex) ZnxFree(mLastIndex);
  mLastIndex = nullptr;
}

// Pointers are reset, not freed, which assumes no tree, flags or hint buffer are held yet.
void ZnxAnimCurveNode::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  mValueKind = 0;
  mTree = nullptr;
  mOwnCurveFlags = nullptr;
  mOwnCurveFlagCount = 0;
  mTransformKind = 0;
  mQuaternionMode = 0;
  mLastIndex = nullptr;
  mLastIndexCount = 0;
  mChannelCurves.Clear();
  mChannelCurvesEpoch = 0;
}

void ZnxAnimCurveNode::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  mChannels = ZnxConstructProperty(this, ZnxCompoundDT, "d", {}, force);
  // "d" may be a newly constructed property, so the cached channel list is marked as never walked.
  mChannelCurvesEpoch = 0;
}

// The hint buffer and tree are released before the base destruct, leaving nothing for the
// destructor to free.
void ZnxAnimCurveNode::Destruct(bool recursive) {
  if (mLastIndex) ZnxFree(mLastIndex);
  mLastIndex = nullptr;
  mLastIndexCount = 0;
  ReleaseChannelTree();
  mChannelCurves.Clear();
  mChannelCurvesEpoch = 0;
  ZnxObject::Destruct(recursive);
}

// Nothing is copied when the source is not a curve node or is this node. The channel values, value
// kind and quaternion mode are copied, but not the tree, ownership flags or hints.
ZnxObject& ZnxAnimCurveNode::Copy(const ZnxObject& source) {
  const auto* other = ZnxObjectCast<ZnxAnimCurveNode>(&source);
  if (!other || other == this) return *this;
  ZnxObject::Copy(source);
  mValueKind = other->mValueKind;
  mChannels.CopyValue(other->mChannels);
  mQuaternionMode = other->mQuaternionMode;
  CurveAdvanceEditEpoch();
  return *this;
}

ZnxAnimCurveNode* ZnxAnimCurveNode::CreateForProperty(const ZnxProperty& property,
                                                      ZnxScene* scene) {
  if (!scene || !property.IsValid()) return nullptr;
  const char* propertyName = property.GetName();
  const char* nodeName = NodeNameForProperty(propertyName);
  ZnxAnimCurveNode* node = Create(static_cast<ZnxObject*>(scene), nodeName);
  if (!node) return nullptr;

  const ZnxDataType type = property.GetPropertyDataType();
  // Either the data type or the mapped name decides the kind. Quaternion comes only from the data
  // type, since no name maps to it. A property matching none keeps kind 0.
  if (type == ZnxLclTranslationDT || !strcmp(nodeName, "T")) {
    node->mTransformKind = eKindTranslation;
  } else if (type == ZnxLclRotationDT || !strcmp(nodeName, "R")) {
    node->mTransformKind = eKindRotation;
  } else if (type == ZnxLclQuaternionDT) {
    node->mTransformKind = eKindQuaternion;
  } else if (type == ZnxLclScalingDT || !strcmp(nodeName, "S")) {
    node->mTransformKind = eKindScaling;
  }

  static const char* const kVectorNames[4] = {"X", "Y", "Z", "W"};
  static const char* const kMatrixNames[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                               "8", "9", "A", "B", "C", "D", "E", "F"};
  // Sixteen doubles fit the largest case. Zero-initialising them means an unread component gives
  // 0.
  double components[16] = {};
  int32_t channels = 1;
  const char* const* names = kVectorNames;
  // The type code picks the channel count. 13 gives 2, 14 gives 3, 15 gives 4 (named X, Y, Z, W in
  // order), and 16 gives 16 named "0" to "F". Any other code keeps one channel.
  switch (property.GetType()) {
    case 13:
      channels = 2;
      property.Get(components, 13);
      break;
    case 14:
      channels = 3;
      property.Get(components, 14);
      break;
    case 15:
      channels = 4;
      property.Get(components, 15);
      break;
    case 16: {
      channels = 16;
      names = kMatrixNames;
      ZnxMatrix matrix;
      // The matrix is used only when the read succeeds. sizeof(components) is 128 bytes, so 16
      // doubles are copied.
      if (property.Get(&matrix, 16)) memcpy(components, matrix.Data(), sizeof(components));
      break;
    }
    default:
      break;
  }
  // A single channel keeps the property's own data type and name and copies its whole value. With
  // several channels, each is a ZnxNumberDT child holding one component.
  if (channels == 1) {
    ZnxProperty channel = ZnxProperty::CreateUnder(node->mChannels, type, propertyName, "");
    channel.SetFlag(ZnxPropertyFlags::eAnimatable, true);
    channel.CopyValue(property);
  } else {
    for (int32_t i = 0; i < channels; ++i) {
      ZnxProperty channel = ZnxProperty::CreateUnder(node->mChannels, ZnxNumberDT, names[i], "");
      channel.SetFlag(ZnxPropertyFlags::eAnimatable, true);
      channel.Set(&components[i], 12, false);
    }
  }
  // The value kind records the channel count, which TrimChannels keeps. A three-component property
  // stores 3.
  node->mValueKind = static_cast<uint8_t>(channels);
  return node;
}

// ---- channels ---------------------------------------------------------------------------

const ZnxAnimCurveNode::ChannelCurve* ZnxAnimCurveNode::ChannelCurves(int32_t& count) const {
  // When the stored epoch differs from the current graph epoch, the list is rebuilt from the
  // compound's children; otherwise the cached array is returned. The returned pointer should not
  // be held across a rebuild.
  const uint64_t epoch = ZnxGraphEpoch();
  if (mChannelCurvesEpoch != epoch) {
    mChannelCurves.Clear();
    for (ZnxProperty channel = mChannels.GetChild(); channel.IsValid();
         channel = channel.GetNextSibling()) {
      mChannelCurves.Add(ChannelCurve{channel, FirstCurve(channel)});
    }
    mChannelCurvesEpoch = epoch;
  }
  count = mChannelCurves.GetCount();
  return mChannelCurves.GetData();
}

int32_t ZnxAnimCurveNode::GetChannelCount() const {
  int32_t count = 0;
  ChannelCurves(count);
  return count;
}

ZnxProperty ZnxAnimCurveNode::GetChannel(int32_t index) const {
  if (index < 0) return ZnxProperty();
  // A list walked at the current epoch answers by index directly. An index past the end gives an
  // invalid property.
  if (mChannelCurvesEpoch == ZnxGraphEpoch()) {
    return index < mChannelCurves.GetCount() ? mChannelCurves[index].mChannel : ZnxProperty();
  }
  // A stale list is not walked again for one channel (each connection stales it, so a node
  // whose curves are being made would walk every channel's sources for each): the channels
  // are the compound's children, in the list's order.
  ZnxProperty channel = mChannels.GetChild();
  for (int32_t i = 0; i < index && channel.IsValid(); ++i) channel = channel.GetNextSibling();
  return channel.IsValid() ? channel : ZnxProperty();
}

int32_t ZnxAnimCurveNode::GetChannelIndex(const char* channelName) const {
  // A null or empty name returns 0 even on a node with no channels. GetChannel(0) is then invalid
  // there.
  if (!channelName || !*channelName) return 0;
  int32_t index = 0;
  for (ZnxProperty channel = mChannels.GetChild(); channel.IsValid();
       channel = channel.GetNextSibling(), ++index) {
    if (strcmp(channel.GetName(), channelName) == 0) return index;
  }
  return -1;
}

ZnxAnimCurve* ZnxAnimCurveNode::GetDrivingCurve(int32_t index) const {
  int32_t count = 0;
  const ChannelCurve* channels = ChannelCurves(count);
  return index >= 0 && index < count ? channels[index].mCurve : nullptr;
}

ZnxString ZnxAnimCurveNode::GetChannelName(int32_t index) const {
  const ZnxProperty channel = GetChannel(index);
  return channel.IsValid() ? ZnxString(channel.GetName()) : ZnxString();
}

float ZnxAnimCurveNode::GetChannelValue(const char* channelName, float defaultValue) const {
  if (channelName && !*channelName) return defaultValue;
  // A name that no channel has gives -1, which GetChannel turns into an invalid property, and so
  // the default is returned.
  const int32_t index = channelName ? GetChannelIndex(channelName) : 0;
  return GetChannelValue(index, defaultValue);
}

float ZnxAnimCurveNode::GetChannelValue(int32_t index, float defaultValue) const {
  const ZnxProperty channel = GetChannel(index);
  if (!channel.IsValid()) return defaultValue;
  float value = defaultValue;
  // A channel whose value cannot be read this way gives the default.
  if (!channel.Get(&value, 11)) return defaultValue;
  return value;
}

void ZnxAnimCurveNode::SetChannelValue(int32_t index, double value) {
  ZnxProperty channel = GetChannel(index);
  if (channel.IsValid()) channel.Set(&value, 12, true);
}

// Starts at the channel whose index equals the value kind, the first one past the kept count. The
// next sibling is read before Destroy so the walk continues. With value kind 3 and four channels,
// only the fourth is destroyed.
void ZnxAnimCurveNode::TrimChannels() {
  ZnxProperty channel = GetChannel(mValueKind);
  while (channel.IsValid()) {
    ZnxProperty next = channel.GetNextSibling();
    channel.Destroy();
    channel = next;
  }
}

// ---- curves on channels -----------------------------------------------------------------

bool ZnxAnimCurveNode::ConnectToChannel(ZnxAnimCurve* curve, int32_t channelIndex, bool inFront) {
  ZnxProperty channel = GetChannel(channelIndex);
  if (!channel.IsValid() || !curve) return false;
  if (!inFront) return channel.ConnectSource(curve);
  // To put the curve first, every current source is disconnected and remembered, the curve is
  // connected, and the others are reconnected in their old order. The curve is skipped if it was
  // already a source. The loop stops if a disconnect fails, so it cannot repeat on the same
  // source. Only the new curve's connection decides the result.
  ZnxArray<ZnxObject*> previous;
  while (channel.CountSources() > 0) {
    ZnxObject* source = channel.GetSource(0);
    previous.Add(source);
    if (!channel.DisconnectSource(source)) break;
  }
  const bool connected = channel.ConnectSource(curve);
  for (ZnxObject* source : previous) {
    if (source != curve) channel.ConnectSource(source);
  }
  return connected;
}

bool ZnxAnimCurveNode::ConnectToChannel(ZnxAnimCurve* curve, const char* channelName,
                                        bool inFront) {
  const int32_t index = GetChannelIndex(channelName);
  // An unknown name gives -1 and false. A null or empty name maps to channel 0.
  return index >= 0 && ConnectToChannel(curve, index, inFront);
}

bool ZnxAnimCurveNode::DisconnectFromChannel(ZnxAnimCurve* curve, int32_t channelIndex) {
  // The bound check reads the channel list, refreshing it when stale.
  if (!curve || channelIndex < 0 || channelIndex >= GetChannelCount()) return false;
  return GetChannel(channelIndex).DisconnectSource(curve);
}

int32_t ZnxAnimCurveNode::GetCurveCount(int32_t channelIndex, const char* nodeName) const {
  // An unknown or null node name falls back to this node instead of failing. Only sources that
  // cast to curves are counted.
  const ZnxAnimCurveNode* node = nodeName ? FindCurveNode(nodeName) : nullptr;
  if (!node) node = this;
  const ZnxProperty channel = node->GetChannel(channelIndex);
  if (!channel.IsValid()) return 0;
  int32_t count = 0;
  const int32_t sources = channel.CountSources();
  for (int32_t i = 0; i < sources; ++i) {
    if (ZnxObjectCast<ZnxAnimCurve>(channel.GetSource(i))) ++count;
  }
  return count;
}

ZnxAnimCurve* ZnxAnimCurveNode::GetCurve(int32_t channelIndex, int32_t curveIndex,
                                         const char* nodeName) const {
  const ZnxAnimCurveNode* node = nodeName ? FindCurveNode(nodeName) : nullptr;
  if (!node) node = this;
  const ZnxProperty channel = node->GetChannel(channelIndex);
  if (!channel.IsValid() || curveIndex < 0) return nullptr;
  const int32_t sources = channel.CountSources();
  // found counts only curve sources, so curveIndex 1 is the second curve even when other sources
  // lie between.
  for (int32_t i = 0, found = 0; i < sources; ++i) {
    auto* curve = ZnxObjectCast<ZnxAnimCurve>(channel.GetSource(i));
    if (curve && found++ == curveIndex) return curve;
  }
  return nullptr;
}

// Unlike GetCurve, an unknown node name fails here. The curve is created in this node's scene,
// else in its manager, then connected and given the channel's value as its default. That value
// stays 0 when the channel cannot be read.
ZnxAnimCurve* ZnxAnimCurveNode::CreateCurve(const char* nodeName, int32_t channelIndex) {
  if (!nodeName || !*nodeName) return nullptr;
  ZnxAnimCurveNode* node = FindCurveNode(nodeName);
  if (!node) return nullptr;
  ZnxProperty channel = node->GetChannel(channelIndex);
  if (!channel.IsValid()) return nullptr;
  ZnxScene* scene = GetScene();
  ZnxAnimCurve* curve = scene ? ZnxAnimCurve::Create(static_cast<ZnxObject*>(scene), "")
                              : ZnxAnimCurve::Create(GetManager(), "");
  if (!curve) return nullptr;
  channel.ConnectSource(curve);
  float value = 0.0f;
  channel.Get(&value, 11);
  SetCurveDefaultValue(curve, value);
  return curve;
}

ZnxAnimCurve* ZnxAnimCurveNode::CreateCurve(const char* nodeName, const char* channelName) {
  if (!nodeName || !*nodeName) return nullptr;
  ZnxAnimCurveNode* node = FindCurveNode(nodeName);
  if (!node) return nullptr;
  const int32_t index = node->GetChannelIndex(channelName);
  // The channel name is resolved on the found node, and the index overload looks that node up
  // again.
  return index < 0 ? nullptr : CreateCurve(nodeName, index);
}

void ZnxAnimCurveNode::SetCurveDefaultValue(ZnxAnimCurve* curve, double value) {
  // The value is narrowed to float. A curve without an engine is left as it is.
  if (AnimCurveCore* engine = EngineOf(curve)) engine->SetDefaultValue(static_cast<float>(value));
}

// ---- evaluation and queries -------------------------------------------------------------

void ZnxAnimCurveNode::Evaluate(double* values, ZnxTime time) {
  int32_t channels = 0;
  const ChannelCurve* channelCurves = ChannelCurves(channels);
  if (!values || channels == 0) return;
  // The hint buffer is sized by the channel count at the first evaluation and is never regrown.
  // Channels past that count get a null hint through the bound check below.
  if (!mLastIndex) {
    mLastIndex = static_cast<int32_t*>(ZnxCalloc(static_cast<size_t>(channels), sizeof(int32_t)));
    mLastIndexCount = channels;
  }
  // A nonzero quaternion mode evaluates through the tree, which is rebuilt when it is missing or
  // no longer matches the channels' first curves. Without a tree, evaluation falls through to the
  // per-channel path.
  if (mQuaternionMode != 0) {
    if (!mTree || !TreeMatchesCurves()) BuildChannelTree(false);
    if (mTree) {
      mTree->Evaluate(values, channels, time, mLastIndex, true);
      return;
    }
  }
  // Each channel with a curve evaluates it at the time, passing that channel's slot of mLastIndex.
  // A channel without a curve gives its stored value, or 0 when that cannot be read.
  for (int32_t index = 0; index < channels; ++index) {
    if (ZnxAnimCurve* curve = channelCurves[index].mCurve) {
      int32_t* hint = index < mLastIndexCount ? &mLastIndex[index] : nullptr;
      values[index] = static_cast<double>(curve->Evaluate(time, hint));
    } else {
      double value = 0.0;
      channelCurves[index].mChannel.Get(&value, 12);
      values[index] = value;
    }
  }
}

bool ZnxAnimCurveNode::Evaluate(double* values, int32_t count, ZnxTime time) {
  if (!values || count < GetChannelCount()) return false;
  Evaluate(values, time);
  return true;
}

bool ZnxAnimCurveNode::IsAnimated(bool recursive) const {
  // Non-recursively, a node with child nodes but no channels reports false. Recursively, each
  // direct child is checked non-recursively, so only one level deep, skipping a self-link. A
  // channel counts only when its first curve has at least one key.
  const int32_t children = GetChildCurveNodeCount();
  if (!recursive && children > 0 && GetChannelCount() == 0) return false;
  if (recursive) {
    for (int32_t i = 0; i < children; ++i) {
      ZnxAnimCurveNode* child = GetChildCurveNode(i);
      if (child && child != this && child->IsAnimated(false)) return true;
    }
  }
  for (ZnxProperty channel = mChannels.GetChild(); channel.IsValid();
       channel = channel.GetNextSibling()) {
    ZnxAnimCurve* curve = FirstCurve(channel);
    if (curve && curve->KeyGetCount() > 0) return true;
  }
  return false;
}

bool ZnxAnimCurveNode::GetKeyTimeSpan(ZnxTimeSpan& span) const {
  // Recurses through child nodes with no depth limit, skipping only a direct self-link. The span
  // is only widened, so the caller's starting span stays inside the result.
  bool any = false;
  for (int32_t i = 0; i < GetChildCurveNodeCount(); ++i) {
    ZnxAnimCurveNode* child = GetChildCurveNode(i);
    if (child && child != this && child->GetKeyTimeSpan(span)) any = true;
  }
  for (ZnxProperty channel = mChannels.GetChild(); channel.IsValid();
       channel = channel.GetNextSibling()) {
    ZnxAnimCurve* curve = FirstCurve(channel);
    ZnxTimeSpan interval;
    if (curve && curve->GetTimeInterval(interval)) {
      span.UnionAssignment(interval, 1);
      any = true;
    }
  }
  return any;
}

ZnxAnimCurveNode* ZnxAnimCurveNode::FindCurveNode(const char* propertyName) const {
  const char* mapped = NodeNameForProperty(propertyName);
  // A null or empty property name maps to "" and finds nothing.
  if (!*mapped) return nullptr;
  return FindCurveNodeAt(mapped, 0);
}

ZnxAnimCurveNode* ZnxAnimCurveNode::FindCurveNodeAt(const char* mapped, int32_t depth) const {
  const char* own = GetName();
  // Only at the top does this node match itself, and only by prefix: its own name must start the
  // mapped name. Own name "T" matches "T" and also "Tx".
  if (depth == 0 && strncmp(mapped, own, strlen(own)) == 0) {
    return const_cast<ZnxAnimCurveNode*>(this);
  }
  if (depth >= kMaxNodeDepth) return nullptr;
  for (int32_t i = 0; i < GetChildCurveNodeCount(); ++i) {
    ZnxAnimCurveNode* child = GetChildCurveNode(i);
    if (!child) continue;
    // Each child's mapped name must match exactly and is checked before descending into it. The
    // search is depth-first in source order.
    if (strcmp(NodeNameForProperty(child->GetName()), mapped) == 0) return child;
    if (ZnxAnimCurveNode* found = child->FindCurveNodeAt(mapped, depth + 1)) return found;
  }
  return nullptr;
}

int32_t ZnxAnimCurveNode::GetChildCurveNodeCount() const {
  return GetSourceObjectCount<ZnxAnimCurveNode>();
}

ZnxAnimCurveNode* ZnxAnimCurveNode::GetChildCurveNode(int32_t index) const {
  return GetSourceObject<ZnxAnimCurveNode>(index);
}

// Unlike CreateForProperty, only the data type decides here, and an unmatched type resets the kind
// to eKindNone.
void ZnxAnimCurveNode::SetTransformKindFromType(const ZnxProperty& property) {
  const ZnxDataType type = property.GetPropertyDataType();
  mTransformKind = eKindNone;
  if (type == ZnxLclTranslationDT) mTransformKind = eKindTranslation;
  if (type == ZnxLclRotationDT) mTransformKind = eKindRotation;
  if (type == ZnxLclQuaternionDT) mTransformKind = eKindQuaternion;
  if (type == ZnxLclScalingDT) mTransformKind = eKindScaling;
}

bool ZnxAnimCurveNode::SetQuaternionInterpolation(int32_t mode) {
  // Modes 0 to 4 are accepted. An existing tree gets the mode at once. A tree built later gets it
  // only for the rotation or quaternion kinds.
  if (mode < 0 || mode > 4) return false;
  mQuaternionMode = static_cast<uint16_t>(mode);
  // Playback copies of the curves hold only while the node evaluates them one by one.
  CurveAdvanceEditEpoch();
  if (mTree) mTree->SetQuaternionInterpolation(mode);
  return true;
}

// ---- channel tree -----------------------------------------------------------------------

CurveChannelNode* ZnxAnimCurveNode::ChannelTreeNode(int32_t channel) const {
  // A childless tree stands for one channel itself: channel 0 is the root, and any other index
  // gives null. With children, the index picks the child.
  if (!mTree) return nullptr;
  if (mTree->GetCount() == 0) return channel == 0 ? mTree : nullptr;
  return mTree->Get(channel);
}

void ZnxAnimCurveNode::DetachEngines() {
  if (!mTree) return;
  const int32_t channels = GetChannelCount();
  // A childless tree still counts one channel, its root.
  const int32_t treeChannels = mTree->GetCount() == 0 ? 1 : mTree->GetCount();
  for (int32_t i = 0; i < treeChannels; ++i) {
    CurveChannelNode* node = ChannelTreeNode(i);
    if (!node || !node->GetCurve()) continue;
    // An engine is unhooked when it is the channel's current first-curve engine or was not made by
    // the tree. Tree-made engines that are not shared stay attached when Clear runs.
    const bool own = i < mOwnCurveFlagCount && mOwnCurveFlags[i];
    const bool shared = i < channels && node->GetCurve() == EngineOf(FirstCurve(GetChannel(i)));
    // An engine the tree did not make belongs to a curve object: never destroy it here.
    if (shared || !own) node->SetCurve(nullptr, false);
  }
  if (mOwnCurveFlags) ZnxFree(mOwnCurveFlags);
  mOwnCurveFlags = nullptr;
  mOwnCurveFlagCount = 0;
  mTree->SetTimeWarp(nullptr);
  mTree->Clear();
}

CurveChannelNode* ZnxAnimCurveNode::BuildChannelTree(bool noNewTree) {
  if (!mTree) {
    if (noNewTree) return nullptr;
    // The root's data type follows the transform kind. Quaternion shares the rotation type, and
    // any other kind uses Number.
    const CurveChannelDataType* type = CurveChannelDataType::Number();
    if (mTransformKind == eKindTranslation) type = CurveChannelDataType::LclTranslation();
    if (mTransformKind == eKindRotation || mTransformKind == eKindQuaternion) {
      type = CurveChannelDataType::LclRotation();
    }
    if (mTransformKind == eKindScaling) type = CurveChannelDataType::LclScaling();
    mTree = CurveChannelNode::Create(GetName(), type, mTransformKind, 0);
    if (mTransformKind == eKindRotation || mTransformKind == eKindQuaternion) {
      mTree->SetQuaternionInterpolation(mQuaternionMode);
    }
  }
  // An existing tree is emptied first, so each build starts with no children and no ownership
  // flags.
  DetachEngines();
  const int32_t channels = GetChannelCount();
  if (channels > 0) {
    mOwnCurveFlags = static_cast<uint8_t*>(ZnxCalloc(static_cast<size_t>(channels), 1));
    mOwnCurveFlagCount = channels;
  }
  // One channel lives on the root. Two or more each get a Number child named after the channel.
  if (channels > 1) {
    for (int32_t i = 0; i < channels; ++i) {
      mTree->Add(CurveChannelNode::Create(GetChannel(i).GetName(), CurveChannelDataType::Number(),
                                          0, 0));
    }
  }
  // Each channel reuses its first curve's engine. A channel without one gets a fresh engine
  // flagged as the tree's own. Every engine, a curve's own included, then takes the channel value
  // as its default.
  for (int32_t i = 0; i < channels; ++i) {
    CurveChannelNode* node = ChannelTreeNode(i);
    if (!node) continue;
    ZnxProperty channel = GetChannel(i);
    AnimCurveCore* engine = EngineOf(FirstCurve(channel));
    if (!engine) {
      engine = CreateCurveCore();
      mOwnCurveFlags[i] = 1;
    }
    node->SetCurve(engine, false);
    double value = 0.0;
    channel.Get(&value, 12);
    engine->SetDefaultValue(static_cast<float>(value));
  }
  return mTree;
}

// Fails when the channel count differs from the build, when a tree channel is gone, when a
// tree-owned slot now has a curve engine, or when a curve slot's engine is no longer the first
// curve's engine.
bool ZnxAnimCurveNode::TreeMatchesCurves() const {
  if (!mTree) return false;
  int32_t channels = 0;
  const ChannelCurve* channelCurves = ChannelCurves(channels);
  if (channels != mOwnCurveFlagCount) return false;
  for (int32_t i = 0; i < channels; ++i) {
    CurveChannelNode* node = ChannelTreeNode(i);
    if (!node) return false;
    AnimCurveCore* engine = EngineOf(channelCurves[i].mCurve);
    if (mOwnCurveFlags[i] ? engine != nullptr : node->GetCurve() != engine) return false;
  }
  return true;
}

void ZnxAnimCurveNode::ReleaseChannelTree() {
  if (!mTree) return;
  // Detaching first keeps engines that the tree did not make out of the tree when it is destroyed.
  DetachEngines();
  CurveChannelNode::Destroy(mTree);
  mTree = nullptr;
}

void ZnxAnimCurveNode::ClearOwnCurveFlag(int32_t channel) {
  // Out-of-range channels are ignored. A cleared flag makes DetachEngines unhook that engine and
  // makes TreeMatchesCurves compare it against the curve's engine.
  if (channel >= 0 && channel < mOwnCurveFlagCount) mOwnCurveFlags[channel] = 0;
}

void ZnxAnimCurveNode::SyncChannelValuesFromCurves() {
  // A curve's engine takes priority. Channels without one fall back to the tree node's engine, so
  // defaults held by tree-made engines flow back into the channel values.
  const int32_t channels = GetChannelCount();
  for (int32_t i = 0; i < channels; ++i) {
    if (AnimCurveCore* engine = EngineOf(FirstCurve(GetChannel(i)))) {
      SetChannelValue(i, engine->GetDefaultValue());
    } else if (CurveChannelNode* node = ChannelTreeNode(i)) {
      if (node->GetCurve()) SetChannelValue(i, node->GetCurve()->GetDefaultValue());
    }
  }
}

bool ZnxAnimCurveNode::ConnectNotify(const ZnxConnectEvent& event) {
  // The evaluator caches which curve node drives a property: a link made or broken between
  // this node and a property makes that entry stale.
  const bool linked = event.mKind == ZnxConnectEvent::eConnected ||
                      event.mKind == ZnxConnectEvent::eDisconnected;
  ZnxScene* scene = linked ? GetScene() : nullptr;
  ZnxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr;
  // Only a link with this node's root property on exactly one end invalidates the other end. The
  // base handler runs in every case.
  if (evaluator && event.mSource && event.mDestination) {
    const ZnxProperty& root = GetRootProperty();
    if (event.mSource->Equals(root) && !event.mDestination->Equals(root)) {
      evaluator->InvalidateProperty(*event.mDestination);
    } else if (event.mDestination->Equals(root) && !event.mSource->Equals(root)) {
      evaluator->InvalidateProperty(*event.mSource);
    }
  }
  return ZnxObject::ConnectNotify(event);
}

// ---- curve collection -------------------------------------------------------------------

void CollectAnimStackCurves(ZnxAnimStack* stack, ZnxArray<ZnxAnimCurve*>& curves) {
  // The output is cleared first and then filled layer by layer. A curve on several channels or
  // nodes appears once per place. GetLayer must return a layer for each index below the count.
  curves.Clear();
  if (!stack) return;
  for (int32_t l = 0; l < stack->GetLayerCount(); ++l) {
    ZnxAnimLayer* layer = stack->GetLayer(l);
    const int32_t nodes = layer->GetSourceObjectCount<ZnxAnimCurveNode>();
    for (int32_t n = 0; n < nodes; ++n) {
      AppendChannelCurves(layer->GetSourceObject<ZnxAnimCurveNode>(n), curves);
    }
  }
}

void CollectObjectCurves(ZnxObject* object, ZnxAnimStack* stack, ZnxArray<ZnxAnimCurve*>& curves) {
  // Layers form the outer loop, so the output is grouped by layer. Properties without a curve node
  // in a layer add nothing.
  curves.Clear();
  if (!object || !stack) return;
  for (int32_t l = 0; l < stack->GetLayerCount(); ++l) {
    ZnxAnimLayer* layer = stack->GetLayer(l);
    for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
      if (ZnxAnimCurveNode* node = property.GetCurveNodeInLayer(layer, false)) {
        AppendChannelCurves(node, curves);
      }
    }
  }
}
