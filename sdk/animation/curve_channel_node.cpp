/*
 * Implements a tree of animation channel nodes in which a node's name, user name and data type
 * live in an info record that nodes share through a share count, copies and templates included.
 * Children sit in an ordered list, and their parent links are kept unless the unparented flag is
 * set; curves hang on leaves. Layers form a singly linked chain through mNextLayer, which the
 * walks expect in ascending layer id; EnsureLayer keeps that order, and layers can be created only
 * after SetLayersEnabled(true). A node can also hold a time warp node, counted in that node's
 * mReferenceCount and checked against cycles. Changes are reported through Notify to a lazily
 * created callback record, which batches them while callbacks are disabled.
 */
#include "sdk/animation/curve_channel_node.h"

#include <strings.h>

#include <cstring>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// A null name is treated as empty, so null and "" match each other, and the comparison ignores
// case.
bool SameNameNoCase(const char* a, const char* b) {
  return strcasecmp(a ? a : "", b ? b : "") == 0;
}

// Walks that follow links a file may have tied into a loop give up after this many steps.
constexpr int32_t kMaxWalk = 1 << 20;
// A time warp whose reach is wider than this is refused rather than searched further.
constexpr int32_t kMaxReach = 1 << 14;

// A linear search with ==, answering -1 when the element is absent.
template <typename T>
int32_t IndexOf(const ZnxArray<T>& array, const T& element) {
  for (int32_t i = 0; i < array.GetCount(); ++i) {
    if (array[i] == element) return i;
  }
  return -1;
}

}  // namespace

// ---- construction -----------------------------------------------------------------------

CurveChannelNode::CurveChannelNode(const char* name, const char* userName,
                                   const CurveChannelDataType* type, int32_t layerType,
                                   int32_t layerId)
    : mLayerId(layerId) {
  mInfo = ZnxNew<CurveChannelInfo>();
  mInfo->mName = name;
  mInfo->mUserName = userName;
  mInfo->mDataType = type;
  // The node has no children yet, so SetLayerType can only record the type here.
  SetLayerType(layerType, nullptr);
}

// The copy shares the source's info, raising the share count, and uses the source as its template;
// children, curve, layer chain and callbacks are not taken from the source.
CurveChannelNode::CurveChannelNode(const CurveChannelNode& source)
    : mQuaternionMode(source.mQuaternionMode),
      mInfo(source.mInfo),
      mTemplate(const_cast<CurveChannelNode*>(&source)),
      mLayerType(source.mLayerType),
      mRotationOrder(source.mRotationOrder),
      mCandidateState(source.mCandidateState),
      mValueState(source.mValueState),
      mValueTime(source.mValueTime) {
  if (mInfo) ++mInfo->mShareCount;
  memcpy(mValues, source.mValues, sizeof(mValues));
}

CurveChannelNode::~CurveChannelNode() {
  // Listeners hear kDestroying while the callback record still exists; the record is freed right
  // after, so later notifications in the teardown reach nobody.
  Notify(CurveChannelNotify::kDestroying);
  if (mCallbacks) {
    ZnxDelete(mCallbacks);
    mCallbacks = nullptr;
  }
  // Clear deletes children (or only drops them when the unparented flag is set), the curve, the
  // layer chain and the time warp, before the node unlinks itself from its parent's list.
  Clear();
  if (mParent) {
    const int32_t index = IndexOf(mParent->mChildren, this);
    if (index >= 0) mParent->mChildren.RemoveAt(index);
    mParent = nullptr;
  }
  ReleaseInfo();
  mChildren.Clear();
}

CurveChannelNode* CurveChannelNode::Create(const char* name, const CurveChannelDataType* type,
                                           int32_t layerType, int32_t layerId) {
  // A time warp node gets an empty user name; any other node uses its name for both.
  const bool timeWarp = type && type == CurveChannelDataType::TimeWarp();
  return ZnxNew<CurveChannelNode>(name, timeWarp ? "" : name, type, layerType, layerId);
}

CurveChannelNode* CurveChannelNode::CreateByTypeName(const char* name, const char* userName,
                                                     const char* typeName, int32_t layerType,
                                                     int32_t layerId) {
  // An unknown type name leaves the node with a null data type.
  return ZnxNew<CurveChannelNode>(name, userName, CurveChannelDataType::FindDataType(typeName),
                                  layerType, layerId);
}

CurveChannelNode* CurveChannelNode::CreateLayerCopy(const CurveChannelNode& source) {
  return ZnxNew<CurveChannelNode>(source);
}

CurveChannelNode* CurveChannelNode::CreateForDataType(const CurveChannelDataType* type,
                                                      const char* name) {
  // The layer type follows the type name: rotation families blend as Euler, scaling families
  // multiply, and everything else is additive.
  int32_t layerType = kLayerAdditive;
  const char* typeName = type ? type->GetName() : "";
  if (!strcmp(typeName, "Rotation") || !strcmp(typeName, "Lcl Rotation") ||
      !strcmp(typeName, "Matrix Rotation")) {
    layerType = kLayerEuler;
  } else if (!strcmp(typeName, "Scaling") || !strcmp(typeName, "Lcl Scaling") ||
             !strcmp(typeName, "Matrix Scaling") || !strcmp(typeName, "Scaling UV")) {
    layerType = kLayerMultiply;
  }
  CurveChannelNode* node = Create(name, type, layerType, 0);
  const int32_t channels = type ? type->GetChannelCount() : 0;
  // One child per channel: a 3-channel vector gets X, Y and Z, a 16-channel matrix gets X, Y, Z
  // and thirteen children named " ", and Number with one channel gets none.
  if (channels >= 2) {
    static const char* const kNames[3] = {"X", "Y", "Z"};
    for (int32_t i = 0; i < channels; ++i) {
      const char* childName = i < 3 ? kNames[i] : " ";
      node->Add(ZnxNew<CurveChannelNode>(childName, childName, nullptr, 0, 0));
    }
  }
  return node;
}

void CurveChannelNode::Destroy(CurveChannelNode* node) { ZnxDelete(node); }

// ---- children ---------------------------------------------------------------------------

void CurveChannelNode::Clear() {
  // Going from the last index down keeps the indices still to be visited valid as entries are
  // removed.
  for (int32_t i = mChildren.GetCount() - 1; i >= 0; --i) {
    if (mFlags & kFlagUnparentedChildren) {
      Remove(i);
    } else {
      Delete(i);
    }
  }
  mChildren.Clear();
  if (mCurve) {
    DestroyCurveCore(mCurve);
    mCurve = nullptr;
  }
  ReleaseNextLayer();
  // After Clear the node owns itself again.
  mOwner = this;
  ReleaseTimeWarp();
}

int32_t CurveChannelNode::Add(CurveChannelNode* child) {
  if (!child) return -1;
  // With the unparented flag set, the child keeps whatever parent it already had.
  if (!(mFlags & kFlagUnparentedChildren)) child->mParent = this;
  return mChildren.Add(child);
}

void CurveChannelNode::Remove(int32_t index) {
  if (index < 0 || index >= mChildren.GetCount()) return;
  CurveChannelNode* child = mChildren.RemoveAt(index);
  if (!(mFlags & kFlagUnparentedChildren) && child->mParent == this) child->mParent = nullptr;
}

void CurveChannelNode::Delete(int32_t index) {
  if (index < 0 || index >= mChildren.GetCount()) return;
  CurveChannelNode* child = mChildren[index];
  Remove(index);
  // An unparented child still names its old parent; it must not reach back into this list.
  if (child->mParent == this) child->mParent = nullptr;
  Destroy(child);
}

// A depth-first search; with recursive false only direct children count.
bool CurveChannelNode::IsChild(const CurveChannelNode* node, bool recursive) const {
  for (CurveChannelNode* child : mChildren) {
    if (child == node) return true;
    if (recursive && child->IsChild(node, true)) return true;
  }
  return false;
}

CurveChannelNode* CurveChannelNode::FindByType(const CurveChannelDataType* type) const {
  for (CurveChannelNode* child : mChildren) {
    if (child->GetDataType() == type) return child;
  }
  return nullptr;
}

int32_t CurveChannelNode::Find(const CurveChannelNode* node) const {
  for (int32_t i = 0; i < mChildren.GetCount(); ++i) {
    if (mChildren[i] == node) return i;
  }
  return -1;
}

int32_t CurveChannelNode::Find(const char* name) const {
  for (int32_t i = 0; i < mChildren.GetCount(); ++i) {
    if (SameNameNoCase(mChildren[i]->GetName(), name)) return i;
  }
  return -1;
}

// The new child goes before the first existing child whose name is not less, ignoring case, so "B"
// lands between "a" and "c", and ahead of any equal names. Unlike Add, this does not set the
// child's parent.
int32_t CurveChannelNode::InsertSorted(CurveChannelNode* child) {
  if (!child) return -1;
  int32_t index = 0;
  while (index < mChildren.GetCount() &&
         strcasecmp(mChildren[index]->GetName(), child->GetName()) < 0) {
    ++index;
  }
  return mChildren.InsertAt(index, child);
}

CurveChannelNode* CurveChannelNode::FindRecursive(const char* name) const {
  if (!name) return nullptr;
  const CurveChannelDataType* shortcut = nullptr;
  // "T", "R" and "S" also match a child of the local translation, rotation or scaling type,
  // checked at each level before that child's subtree is searched.
  if (!strcmp(name, "T")) shortcut = CurveChannelDataType::LclTranslation();
  if (!strcmp(name, "R")) shortcut = CurveChannelDataType::LclRotation();
  if (!strcmp(name, "S")) shortcut = CurveChannelDataType::LclScaling();
  for (CurveChannelNode* child : mChildren) {
    if (SameNameNoCase(child->GetName(), name)) return child;
    if (shortcut && child->GetDataType() == shortcut) return child;
    if (CurveChannelNode* found = child->FindRecursive(name)) return found;
  }
  return nullptr;
}

CurveChannelNode* CurveChannelNode::FindTypeRecursive(const CurveChannelDataType* type) const {
  for (CurveChannelNode* child : mChildren) {
    if (child->GetDataType() == type) return child;
    if (CurveChannelNode* found = child->FindTypeRecursive(type)) return found;
  }
  return nullptr;
}

CurveChannelNode* CurveChannelNode::FindOrAdd(const char* name, bool withCurve) {
  // When no child has the name, a new untyped child is added, and it gets a fresh curve only if
  // withCurve asks for one.
  CurveChannelNode* node = Get(Find(name));
  if (!node) {
    node = ZnxNew<CurveChannelNode>(name, name, nullptr, 0, 0);
    Add(node);
  }
  if (withCurve && !node->mCurve) node->ReplaceCurve(CreateCurveCore());
  return node;
}

void CurveChannelNode::RemoveAndDelete(CurveChannelNode* child) {
  if (!child) return;
  if (!(mFlags & kFlagUnparentedChildren) && child->mParent == this) child->mParent = nullptr;
  const int32_t index = Find(child);
  if (index >= 0) mChildren.RemoveAt(index);
  if (child->mParent == this) child->mParent = nullptr;
  Destroy(child);
}

// ---- naming -----------------------------------------------------------------------------

const char* CurveChannelNode::GetName() const { return mInfo ? mInfo->mName.Buffer() : ""; }

const char* CurveChannelNode::GetUserName() const {
  return mInfo ? mInfo->mUserName.Buffer() : "";
}

void CurveChannelNode::SetUserName(const char* name) {
  if (mInfo) mInfo->mUserName = name;
}

const CurveChannelDataType* CurveChannelNode::GetDataType() const {
  return mInfo ? mInfo->mDataType : nullptr;
}

const char* CurveChannelNode::GetDataTypeName() const {
  const CurveChannelDataType* type = GetDataType();
  return type ? type->GetName() : "";
}

void CurveChannelNode::ReleaseInfo() {
  if (!mInfo) return;
  // The info record is deleted only by the last node that shares it.
  if (--mInfo->mShareCount <= 0) ZnxDelete(mInfo);
  mInfo = nullptr;
}

void CurveChannelNode::SetInfo(CurveChannelInfo* info) {
  // Returning early here matters: with a share count of 1, ReleaseInfo would delete the record
  // before it could be counted again.
  if (info == mInfo) return;
  ReleaseInfo();
  mInfo = info;
  if (mInfo) ++mInfo->mShareCount;
}

void CurveChannelNode::SetTemplate(CurveChannelNode* node) {
  if (node == mTemplate) return;
  mTemplate = node;
  SetInfo(node ? node->mInfo : nullptr);
  if (!node) return;
  // Children are paired by index up to the shorter of the two child counts; extra children keep
  // their own templates.
  for (int32_t i = 0; i < GetCount() && i < node->GetCount(); ++i) {
    mChildren[i]->SetTemplate(node->mChildren[i]);
  }
}

// ---- curves -----------------------------------------------------------------------------

AnimCurveCore* CurveChannelNode::SetCurve(AnimCurveCore* curve, bool destroyOld) {
  // Setting the current curve changes and notifies nothing. Otherwise the old curve goes back to
  // the caller, who then owns it, unless destroyOld deletes it here.
  if (curve == mCurve) return nullptr;
  AnimCurveCore* previous = mCurve;
  mCurve = curve;
  Notify(CurveChannelNotify::kCurve);
  if (destroyOld && previous) {
    DestroyCurveCore(previous);
    return nullptr;
  }
  return previous;
}

void CurveChannelNode::ReplaceCurve(AnimCurveCore* curve) {
  if (curve == mCurve) return;
  // Unlike SetCurve, the old curve is always destroyed.
  if (mCurve) DestroyCurveCore(mCurve);
  mCurve = curve;
  Notify(CurveChannelNotify::kCurve);
}

void CurveChannelNode::CreateMissingCurves() {
  // Only leaves get curves; a node with children only passes the call down.
  if (GetCount() > 0) {
    for (CurveChannelNode* child : mChildren) child->CreateMissingCurves();
  } else if (!mCurve) {
    ReplaceCurve(CreateCurveCore());
  }
}

bool CurveChannelNode::AllLeavesHaveCurves() const {
  if (GetCount() == 0) return mCurve != nullptr;
  for (CurveChannelNode* child : mChildren) {
    if (!child->AllLeavesHaveCurves()) return false;
  }
  return true;
}

// ---- layer chain ------------------------------------------------------------------------

void CurveChannelNode::SetLayerType(int32_t type, CurveChannelNode* reference) {
  if (type == mLayerType) return;
  const int32_t count = GetCount();
  // Euler expects 3 children and quaternion 4. Switching a 3-child node to quaternion adds a W
  // child with a Number type, a fresh curve and this node's layer id; switching a 4-child
  // quaternion node back to Euler deletes index 3. Any other mismatch leaves the children as they
  // are.
  int32_t expected = count;
  if (type == kLayerEuler) expected = 3;
  if (type == kLayerQuaternion) expected = 4;
  if (expected != count) {
    if (count == 3 && type == kLayerQuaternion) {
      CurveChannelNode* w =
          ZnxNew<CurveChannelNode>("W", "W", CurveChannelDataType::Number(), 0, mLayerId);
      w->ReplaceCurve(CreateCurveCore());
      if (reference) w->SetOwner(reference);
      Add(w);
    } else if (count == 4 && type == kLayerEuler && mLayerType == kLayerQuaternion) {
      Delete(3);
    }
  }
  mLayerType = type;
}

CurveChannelNode* CurveChannelNode::GetLayer(int32_t id) {
  const int32_t wanted = EffectiveLayerId(id);
  int32_t steps = 0;
  for (CurveChannelNode* node = this; node && steps < kMaxWalk;
       node = node->mNextLayer, ++steps) {
    if (node->mLayerId == wanted) return node;
    // Passing a larger id means the wanted layer cannot come later in an ascending chain.
    if (node->mLayerId > wanted) return nullptr;
  }
  return nullptr;
}

CurveChannelNode* CurveChannelNode::FindLayer(int32_t id) {
  int32_t steps = 0;
  for (CurveChannelNode* node = this; node && steps < kMaxWalk;
       node = node->mNextLayer, ++steps) {
    if (node->mLayerId == id) return node;
    if (node->mLayerId > id) return nullptr;
  }
  return nullptr;
}

CurveChannelNode* CurveChannelNode::GetLayerCreate(int32_t id, bool create) {
  CurveChannelNode* node = GetLayer(id);
  if (!node && create) {
    // EnsureLayer may create nothing (layers off, or id equal to this node's), so the second
    // lookup can still answer null.
    EnsureLayer(id);
    node = GetLayer(id);
  }
  return node;
}

CurveChannelNode* CurveChannelNode::CloneWithoutKeys(int32_t layerId) const {
  CurveChannelNode* clone =
      ZnxNew<CurveChannelNode>(GetName(), GetUserName(), GetDataType(), mLayerType, layerId);
  clone->mLockCount = mLockCount;
  clone->mQuaternionMode = mQuaternionMode;
  clone->mRotationOrder = mRotationOrder;
  // Layer 0 clones keep the owner they were constructed with; other layers share this node's
  // owner.
  if (layerId != 0) clone->mOwner = mOwner;
  if (mCurve) {
    // The clone gets an empty curve that only takes over the color, so no keys are copied.
    AnimCurveCore* curve = CreateCurveCore();
    curve->SetColor(mCurve->GetColor());
    clone->mCurve = curve;
  }
  for (CurveChannelNode* child : mChildren) clone->Add(child->CloneWithoutKeys(layerId));
  return clone;
}

void CurveChannelNode::GiveNeutralDefaults(const CurveChannelNode& source) {
  // Neutral per channel index, so that any number of channels is served without a table.
  auto neutral = [this](int32_t index) -> float {
    if (mLayerType == kLayerMultiply) return 1.0f;
    if (mLayerType == kLayerQuaternion) return index == 3 ? 1.0f : 0.0f;
    return 0.0f;
  };
  (void)source;
  // The node's own curve takes the neutral value for index 0, and child i takes neutral(i), so the
  // fourth child of a quaternion node gets 1 and every child of a multiply node gets 1.
  if (mCurve) mCurve->SetDefaultValue(neutral(0));
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (AnimCurveCore* curve = mChildren[i]->mCurve) curve->SetDefaultValue(neutral(i));
  }
}

CurveChannelNode* CurveChannelNode::CreateLayer(int32_t id, bool destroyOld) {
  if (!(mFlags & kFlagLayersOn)) return nullptr;
  CurveChannelNode* layer = CloneWithoutKeys(id);
  // The follower is captured before SetNextLayer replaces mNextLayer, so that without destroyOld
  // it can be linked after the new layer.
  CurveChannelNode* following = mNextLayer;
  SetNextLayer(layer, destroyOld);
  if (!destroyOld) layer->mNextLayer = following;
  layer->GiveNeutralDefaults(*this);
  return layer;
}

void CurveChannelNode::EnsureLayer(int32_t id) {
  if (!(mFlags & kFlagLayersOn) || id == mLayerId) return;
  if (!mNextLayer) {
    if (id != 0) {
      CreateLayer(id, true);
      mOwner->Notify(CurveChannelNotify::kLayers);
    }
    return;
  }
  CurveChannelNode* at = this;
  int32_t steps = 0;
  // For the chain 0 -> 2 -> 5 and id 3, the walk stops at 2, because 5 is not below 3; the new
  // layer is then inserted after 2 with destroyOld false, so 5 stays linked after it. For id 7 the
  // walk reaches 5, whose next is null, and destroyOld is true with nothing to destroy.
  while (at->mNextLayer && at->mNextLayer->mLayerId < id && steps++ < kMaxWalk) {
    at = at->mNextLayer;
  }
  if (at->mLayerId >= id) return;  // this node itself is not below id
  if (at->mNextLayer && at->mNextLayer->mLayerId == id) return;
  at->CreateLayer(id, at->mNextLayer == nullptr);
  mOwner->Notify(CurveChannelNotify::kLayers);
}

CurveChannelNode* CurveChannelNode::FindLayerBefore(int32_t id) {
  // Answers the last layer whose id is below id, or null for id 0 or when this node's id is not
  // below it.
  if (id == 0) return nullptr;
  CurveChannelNode* at = nullptr;
  int32_t steps = 0;
  for (CurveChannelNode* node = this; node && node->mLayerId < id && steps < kMaxWalk;
       node = node->mNextLayer, ++steps) {
    at = node;
  }
  return at;
}

CurveChannelNode* CurveChannelNode::DetachLayer(int32_t id, bool destroy) {
  CurveChannelNode* before = FindLayerBefore(id);
  if (!before || !before->mNextLayer || before->mNextLayer->mLayerId != id) return nullptr;
  CurveChannelNode* node = before->mNextLayer;
  // The unlinked node's successors stay in the chain, attached to the layer before it.
  before->mNextLayer = node->mNextLayer;
  node->mNextLayer = nullptr;
  node->mOwner = this;
  mOwner->Notify(CurveChannelNotify::kLayers);
  if (destroy) {
    Destroy(node);
    return nullptr;
  }
  return node;
}

void CurveChannelNode::SetNextLayer(CurveChannelNode* node, bool destroyOld) {
  if (node == mNextLayer) return;
  CurveChannelNode* previous = mNextLayer;
  mNextLayer = node;
  // Destroying the old next layer also reaches its own followers through Clear and
  // ReleaseNextLayer.
  if (destroyOld && previous) Destroy(previous);
  mOwner->Notify(CurveChannelNotify::kLayers);
}

void CurveChannelNode::ReleaseNextLayer() {
  CurveChannelNode* next = mNextLayer;
  mNextLayer = nullptr;
  // The base node owns its chain; a node somebody else also holds waits for their release.
  if (next && --next->mReferenceCount < 0) Destroy(next);
}

// ---- time warp --------------------------------------------------------------------------

bool CurveChannelNode::Reaches(const CurveChannelNode* target) const {
  // Depth-first over warps, children and layers, with an explicit stack and a visit cap.
  ZnxArray<const CurveChannelNode*> pending;
  ZnxArray<const CurveChannelNode*> seen;
  pending.Add(this);
  while (pending.GetCount() > 0) {
    const CurveChannelNode* node = pending.RemoveLast();
    if (!node) continue;
    if (node == target) return true;
    // The seen list is searched linearly, so the cost grows with the square of the nodes visited,
    // up to the cap.
    if (IndexOf(seen, node) >= 0) continue;
    if (seen.GetCount() >= kMaxReach) return true;  // too tangled to prove safe
    seen.Add(node);
    pending.Add(node->mTimeWarp);
    pending.Add(node->mNextLayer);
    for (CurveChannelNode* child : node->mChildren) pending.Add(child);
  }
  return false;
}

bool CurveChannelNode::SetTimeWarp(CurveChannelNode* node) {
  if (node == mTimeWarp) return true;
  if (node) {
    // The warp would be evaluated inside this node's evaluation and released by its
    // destruction: neither may come back to this node or what owns it.
    int32_t steps = 0;
    // Each step moves to the parent, or to the owner when there is no parent and the owner is
    // another node; the warp must not reach any node on that path.
    for (const CurveChannelNode* up = this; up && steps < kMaxWalk; ++steps) {
      // A refusal leaves the current warp in place.
      if (node->Reaches(up)) return false;
      up = up->mParent ? up->mParent : (up->mOwner != up ? up->mOwner : nullptr);
    }
  }
  ReleaseTimeWarp();
  mTimeWarp = node;
  // The warp's reference count records this holder; ReleaseTimeWarp gives it back.
  if (node) ++node->mReferenceCount;
  Notify(CurveChannelNotify::kTimeWarp);
  return true;
}

void CurveChannelNode::ReleaseTimeWarp() {
  CurveChannelNode* warp = mTimeWarp;
  mTimeWarp = nullptr;
  ReleaseReference(warp);
}

void CurveChannelNode::ReleaseReference(CurveChannelNode* node) {
  // A node whose count falls to 0 or below is destroyed.
  if (node && --node->mReferenceCount <= 0) Destroy(node);
}

// ---- locking, flags, references ---------------------------------------------------------

void CurveChannelNode::AddLock(int32_t delta) {
  int32_t steps = 0;
  for (CurveChannelNode* node = this; node && steps < kMaxWalk;
       node = node->mNextLayer, ++steps) {
    node->mLockCount += delta;
    // Each child's own call walks that child's layer chain as well, so every layer of every
    // subtree gets the same delta.
    for (CurveChannelNode* child : node->mChildren) child->AddLock(delta);
  }
}

void CurveChannelNode::SetTag(bool on, bool recursive, bool withLayers, int32_t index) {
  // Layers are tagged first, each with the same arguments; calls on children pass withLayers
  // false, so their chains are left alone.
  if (withLayers && mNextLayer) mNextLayer->SetTag(on, recursive, withLayers, index);
  if (index == -1) {
    mFlags = on ? (mFlags | kFlagTag) : (mFlags & ~kFlagTag);
    if (recursive) {
      for (CurveChannelNode* child : mChildren) child->SetTag(on, recursive, false, -1);
    }
  } else if (CurveChannelNode* child = Get(index)) {
    child->SetTag(on, recursive, false, -1);
  }
  Notify(CurveChannelNotify::kTag);
}

void CurveChannelNode::SetLayersEnabled(bool on) {
  mFlags = on ? (mFlags | kFlagLayersOn) : (mFlags & ~kFlagLayersOn);
  // Only children are updated here, not the nodes further down the layer chain.
  for (CurveChannelNode* child : mChildren) child->SetLayersEnabled(on);
}

void CurveChannelNode::SetSpareFlag32(bool on) {
  mFlags = on ? (mFlags | kFlagSpare32) : (mFlags & ~kFlagSpare32);
}

void CurveChannelNode::SetStoredValuesAlways(bool on) {
  mFlags = on ? (mFlags | kFlagStoredValuesAlways) : (mFlags & ~kFlagStoredValuesAlways);
}

uint32_t CurveChannelNode::GetPackedState() const {
  // The low 9 bits are dropped and every higher bit moves down by one: mFlags 0x600 gives 0x300.
  // Bit 0 is then set for a tagged node with a curve.
  uint32_t state = (mFlags / 512u) * 256u;
  if ((mFlags & kFlagTag) && mCurve) state += 1;
  return state;
}

void CurveChannelNode::SetReference(CurveChannelNode* node, bool recursive) {
  // A node referencing itself stores null; children are paired by index up to the shorter child
  // count.
  mReference = node == this ? nullptr : node;
  if (!recursive || !node) return;
  for (int32_t i = 0; i < GetCount() && i < node->GetCount(); ++i) {
    mChildren[i]->SetReference(node->mChildren[i], true);
  }
}

CurveChannelNode* CurveChannelNode::GetReferenceRoot() {
  CurveChannelNode* node = this;
  int32_t steps = 0;
  // Stops at the first node without a reference, or when the chain comes back to this node.
  while (node->mReference && node->mReference != this && steps++ < kMaxWalk) {
    node = node->mReference;
  }
  return node;
}

// ---- callbacks --------------------------------------------------------------------------

void CurveChannelNode::Notify(uint32_t flags) {
  if (!mCallbacks) return;
  // The flags and counts build up even while callbacks are disabled, so SetCallbacksEnabled(true)
  // can report them later.
  mCallbacks->mPendingFlags |= flags;
  ++mCallbacks->mPendingCount;
  ++mChangeCount;
  if (!mCallbacks->mEnabled) return;
  // Callbacks run from last to first. If one removes entries, the index is clamped to the new
  // count: with 3 callbacks, and 2 of them removed during the call at index 2, i becomes 1 and the
  // loop continues at index 0.
  for (int32_t i = mCallbacks->mFunctions.GetCount() - 1; i >= 0; --i) {
    mCallbacks->mFunctions[i](this, mCallbacks, mCallbacks->mUserData[i]);
    if (!mCallbacks) return;
    if (i > mCallbacks->mFunctions.GetCount()) i = mCallbacks->mFunctions.GetCount();
  }
  // The pending state is cleared only after every callback has run.
  ResetPendingChanges();
}

void CurveChannelNode::ResetPendingChanges() {
  if (!mCallbacks) return;
  mCallbacks->mPendingFlags = 0;
  mCallbacks->mPendingCount = 0;
  mCallbacks->mPendingWord = 0;
}

bool CurveChannelNode::SetCallbacksEnabled(bool on) {
  if (!mCallbacks || (mCallbacks->mEnabled != 0) == on) return true;
  // Enabling with pending changes calls each callback once, first to last, before the flag is set,
  // and then clears the pending state.
  if (on && mCallbacks->mPendingCount > 0) {
    for (int32_t i = 0; i < mCallbacks->mFunctions.GetCount(); ++i) {
      mCallbacks->mFunctions[i](this, mCallbacks, mCallbacks->mUserData[i]);
    }
    ResetPendingChanges();
  }
  mCallbacks->mEnabled = on ? 1 : 0;
  return true;
}

void CurveChannelNode::AddCallback(CurveChannelCallback function, void* userData) {
  // The record is created on first use; functions and user data are parallel arrays that share
  // indices.
  if (!mCallbacks) mCallbacks = ZnxNew<CurveChannelCallbackRecord>();
  mCallbacks->mFunctions.Add(function);
  mCallbacks->mUserData.Add(userData);
}

void CurveChannelNode::RemoveCallback(CurveChannelCallback function, void* userData) {
  if (!mCallbacks) return;
  // The record is freed only by a call made when it is already empty, not by the removal that
  // empties it.
  if (mCallbacks->mFunctions.GetCount() == 0) {
    ZnxDelete(mCallbacks);
    mCallbacks = nullptr;
    return;
  }
  // Only the last matching pair is removed, so a callback added twice needs two calls.
  for (int32_t i = mCallbacks->mFunctions.GetCount() - 1; i >= 0; --i) {
    if (mCallbacks->mFunctions[i] == function && mCallbacks->mUserData[i] == userData) {
      mCallbacks->mFunctions.RemoveAt(i);
      mCallbacks->mUserData.RemoveAt(i);
      return;
    }
  }
}
