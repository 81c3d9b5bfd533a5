/*
 * Implements a scene node whose children, attributes and materials are all sources connected to
 * its root property, so the hierarchy and material calls are thin wrappers over connect and
 * disconnect, with cycle and root checks added. Data that few nodes need (pivot sets, pending
 * child names, target rotations and character links) lives in a RareFields block made on the first
 * write, and readers fall back to shared defaults while it is null. Transform data starts as a
 * shared constant, and Copy changes it through EditTransformData. The target setters replace the
 * single source of LookAtProperty or UpVectorProperty. Destruct invalidates cached evaluation and
 * makes characters forget the node before the base object is torn down.
 */
#include "sdk/scene/znx_node.h"

#include <cstring>
#include <new>

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_surface_material.h"

ZNX_OBJECT_IMPLEMENT(ZnxNode)

// Only the version-5 reader, target constraints and characters give a node these: kept out of
// the node object, which every node of a large scene pays for.
struct ZnxNode::RareFields {
  // Made on the first store that is not a default; until then Pivots() reads untouched sets.
  ZnxNodePivots* mPivots = nullptr;
  // Strings owned by this block; DeleteAndClear frees them in Destruct and in the destructor.
  ZnxArray<ZnxString*> mChildNames;
  ZnxVector4 mPostTargetRotation;
  ZnxVector4 mUpTargetRotation;
  // Plain records: the owners are not owned here, and Destruct asks each owner that is a character
  // to forget the node.
  ZnxArray<CharacterLink> mCharacterLinks;
};

namespace {

// What a node without rare fields of its own reads.
const ZnxVector4 kNodeNoTargetRotation;

}  // namespace

// The node starts by reading the shared default transform data, so mOwnsTransformData stays false
// until the node gets data of its own.
ZnxNode::ZnxNode(ZnxManager* manager, const char* name)
    : ZnxObject(manager, name), mTransformData(DefaultTransformData()) {}

// The child-name strings and the pivots are freed before the block that points to them, and the
// transform data is released last.
ZnxNode::~ZnxNode() {
  if (mRare) {
    mRare->mChildNames.DeleteAndClear();
    if (mRare->mPivots) ZnxDelete(mRare->mPivots);
    ZnxDelete(mRare);
  }
  ReleaseTransformData();
}

ZnxNode::RareFields& ZnxNode::OwnRareFields() {
  // Readers never call this, so a node that is only read never allocates the block.
  if (!mRare) mRare = ZnxNew<RareFields>();
  return *mRare;
}

ZnxNodePivots* ZnxNode::OwnedPivots() const { return mRare ? mRare->mPivots : nullptr; }

// Makes the rare block first and then the pivots, so a writer gets both; readers use OwnedPivots,
// which never allocates.
ZnxNodePivots& ZnxNode::OwnPivots() {
  RareFields& rare = OwnRareFields();
  if (!rare.mPivots) rare.mPivots = ZnxNew<ZnxNodePivots>();
  return *rare.mPivots;
}

// ---- whole node ----------------------------------------------------------------------------

void ZnxNode::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  mCullingMode = eCullingOff;
  mInheritFixUpPending = false;
  // Pivots are reset only when the node already owns them, so constructing a plain node allocates
  // nothing.
  if (ZnxNodePivots* pivots = OwnedPivots()) pivots->Reset();
  mShadingMode = 0;
  // Only a node built without a source is made visible here.
  if (!source) SetVisibility(true);
  mShadingMode = 3;
}

ZnxObject& ZnxNode::Copy(const ZnxObject& source) {
  // A source of another class leaves this node unchanged, base fields included.
  if (!HasSameClassAs(&source)) return *this;
  const ZnxNode& other = static_cast<const ZnxNode&>(source);
  // Target rotations are copied only when either side has a rare block, so copying between two
  // plain nodes allocates nothing; a plain source copied into a node with a block writes the
  // defaults into it.
  if (mRare || other.mRare) {
    SetPostTargetRotation(other.GetPostTargetRotation());
    SetUpTargetRotation(other.GetUpTargetRotation());
  }
  SetVisibility(other.GetVisibility());
  mShadingMode = other.mShadingMode;
  const ZnxTransformData& data = other.GetTransformData();
  // Going through EditTransformData lets a node that does not own its data keep reading a shared
  // constant when the copy equals one.
  EditTransformData([&data](ZnxTransformData& mine) { mine = data; });
  mCullingMode = other.mCullingMode;
  // The base copy runs after the node's own fields.
  return ZnxObject::Copy(source);
}

void ZnxNode::InvalidateEvaluation() {
  ZnxScene* scene = GetScene();
  if (ZnxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr) {
    evaluator->InvalidateNode(this);
  }
  // A node in no scene is evaluated by the manager's default evaluator; never made here.
  ZnxManager* manager = GetManager();
  if (ZnxAnimEvaluator* standard = manager ? manager->FindDefaultEvaluator() : nullptr) {
    standard->InvalidateNode(this);
  }
}

void ZnxNode::Destruct(bool recursive) {
  // A node made later at the same address must not find this one's records valid.
  InvalidateEvaluation();
  // Every character that holds the node lets go of it; the records go with the node.
  if (mRare) {
    // The loop iterates over a copy, so any change ForgetNode makes to this node's links cannot
    // disturb it.
    const ZnxArray<CharacterLink> roles = mRare->mCharacterLinks;
    for (const CharacterLink& role : roles) {
      // Owners that are not characters are skipped; their records are still cleared below.
      if (ZnxCharacter* character = ZnxObjectCast<ZnxCharacter>(role.mOwner)) {
        character->ForgetNode(role.mType, role.mIndex, role.mSubIndex);
      }
    }
  }
  // Links and child names are dropped here, but the rare block and the pivots stay until the
  // destructor.
  if (mRare) {
    mRare->mCharacterLinks.Clear();
    mRare->mChildNames.DeleteAndClear();
  }
  ZnxObject::Destruct(recursive);
}

const char* ZnxNode::GetKindName() const {
  const ZnxNodeAttribute* attribute = GetNodeAttribute();
  return attribute ? attribute->GetKindName() : "Null";
}

ZnxStringList ZnxNode::GetKindFlags() const {
  const ZnxNodeAttribute* attribute = GetNodeAttribute();
  if (attribute) return attribute->GetKindFlags();
  ZnxStringList flags;
  flags.Add("Null", 0);
  return flags;
}

bool ZnxNode::PropertyNotify(int32_t kind, const ZnxProperty& property) {
  // Every property write makes the node's cached evaluation stale.
  if (kind == eZnxPropertySet) InvalidateEvaluation();
  return ZnxObject::PropertyNotify(kind, property);
}

ZnxNode* ZnxNode::CloneWithTargetsAndAttributes() const {
  // Null when the clone is not a node.
  ZnxNode* clone = ZnxObjectCast<ZnxNode>(Clone(0));
  if (!clone) return nullptr;
  ZnxNode* target = GetTarget();
  // The targets are cloned too, so the clone aims at new nodes instead of sharing the originals; a
  // target whose clone is not a node leaves the clone without that target.
  clone->SetTarget(target ? ZnxObjectCast<ZnxNode>(target->Clone(0)) : nullptr);
  ZnxNode* targetUp = GetTargetUp();
  clone->SetTargetUp(targetUp ? ZnxObjectCast<ZnxNode>(targetUp->Clone(0)) : nullptr);
  const int32_t count = GetNodeAttributeCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxNodeAttribute* attribute = GetNodeAttributeByIndex(i);
    // Null attributes are skipped, and a clone that is not a node attribute is destroyed rather
    // than attached.
    ZnxObject* copy = attribute ? attribute->Clone(0) : nullptr;
    if (ZnxNodeAttribute* copied = ZnxObjectCast<ZnxNodeAttribute>(copy)) {
      clone->AddNodeAttribute(copied);
    } else if (copy) {
      copy->Destroy();
    }
  }
  return clone;
}

// ---- hierarchy -----------------------------------------------------------------------------

namespace {

// A document, or the root node of the scene that holds it: objects no node may own.
bool IsNeverAChild(ZnxObject* object) {
  if (ZnxObjectCast<ZnxDocument>(object)) return true;
  if (ZnxNode* node = ZnxObjectCast<ZnxNode>(object)) {
    const ZnxScene* scene = node->GetScene();
    return scene && scene->GetRootNode() == node;
  }
  return false;
}

}  // namespace

bool ZnxNode::ConnectNotify(const ZnxConnectEvent& event) {
  // Only a link to the node itself makes a child; links to its other properties own nothing.
  if (event.mKind == ZnxConnectEvent::eConnectRequest && event.mSource && event.mDestination &&
      *event.mDestination == GetRootProperty()) {
    ZnxObject* source = event.mSource->GetOwner();
    // The refusal needs the source's root property too: a document linked through one of its other
    // properties passes on to the base check.
    if (source && *event.mSource == source->GetRootProperty() && IsNeverAChild(source)) return false;
  }
  return ZnxObject::ConnectNotify(event);
}

ZnxNode* ZnxNode::GetParent() const { return GetDestinationObject<ZnxNode>(0); }

bool ZnxNode::IsSelfOrAncestor(const ZnxNode* node) const {
  // A node without children is nobody's ancestor: building a deep tree leaf by leaf then
  // costs no walk up the chain at all.
  if (node && node != this && node->GetChildCount() == 0) return false;
  // A parent chain read from a file may loop: no chain without a repeat is longer than the
  // number of live objects, and a chain that loops counts as reaching the node.
  int64_t steps = GetManager() ? GetManager()->GetObjectCount() + 1 : (int64_t{1} << 24);
  for (const ZnxNode* walk = this; walk && steps >= 0; walk = walk->GetParent(), --steps) {
    if (walk == node) return true;
  }
  // A negative count means the bound ran out, which is taken as a loop: with 3 live objects the
  // bound is 4, and two nodes that are each other's parent use it up after five visits and give
  // true.
  return steps < 0;
}

bool ZnxNode::AddChild(ZnxNode* node) {
  if (!node || IsSelfOrAncestor(node)) return false;
  // Detaching from the old parent first keeps the node under a single parent.
  if (ZnxNode* parent = node->GetParent()) parent->GetRootProperty().DisconnectSource(node);
  return GetRootProperty().ConnectSource(node);
}

ZnxNode* ZnxNode::RemoveChild(ZnxNode* node) {
  // The argument is returned whether or not it was a child.
  if (node) GetRootProperty().DisconnectSource(node);
  return node;
}

int32_t ZnxNode::GetChildCount(bool recursive) const {
  const int32_t direct = GetSourceObjectCount<ZnxNode>();
  if (!recursive) return direct;
  // Iterative, and each node counted once, so a looped graph from a file still ends.
  ZnxSet<const ZnxNode*> seen;
  seen.Insert(this);
  ZnxArray<const ZnxNode*> pending;
  pending.Add(this);
  int32_t total = 0;
  while (pending.GetCount() > 0) {
    const ZnxNode* node = pending.RemoveLast();
    const int32_t count = node->GetSourceObjectCount<ZnxNode>();
    for (int32_t i = 0; i < count; ++i) {
      const ZnxNode* child = node->GetSourceObject<ZnxNode>(i);
      if (!child || !seen.Insert(child).second) continue;
      ++total;
      pending.Add(child);
    }
  }
  return total;
}

ZnxNode* ZnxNode::GetChild(int32_t index) const {
  if (index < 0 || index >= GetSourceObjectCount<ZnxNode>()) return nullptr;
  return GetSourceObject<ZnxNode>(index);
}

ZnxNode* ZnxNode::FindChild(const char* name, bool recursive, bool initialName) const {
  if (!name) return nullptr;
  // Each level keeps the index of the next child to try at that depth.
  struct Level {
    const ZnxNode* mNode;
    int32_t mNext;
  };
  ZnxSet<const ZnxNode*> seen;
  seen.Insert(this);
  ZnxArray<Level> stack;
  stack.Add(Level{this, 0});
  while (stack.GetCount() > 0) {
    Level& top = stack[stack.GetCount() - 1];
    // GetChild gives null past the last child, which ends that level.
    ZnxNode* child = top.mNode->GetChild(top.mNext++);
    if (!child) {
      stack.RemoveLast();
      continue;
    }
    // A node reached twice in a looped graph is neither compared nor descended into again.
    if (!seen.Insert(child).second) continue;
    const char* text = initialName ? child->GetInitialName() : child->GetName();
    // A child without a name is compared as empty text.
    if (strcmp(text ? text : "", name) == 0) return child;
    if (recursive) stack.Add(Level{child, 0});
  }
  return nullptr;
}

// ---- targets -------------------------------------------------------------------------------

bool ZnxNode::SetTargetOn(ZnxProperty& property, ZnxNode* node) {
  // The old target is disconnected before the new one is connected, so the property keeps a single
  // source.
  if (!property.NotifySetRequest()) return false;
  property.DisconnectAllSources();
  // A failed connection leaves the property with no target at all, since the old one is already
  // gone.
  if (!property.ConnectSource(node)) return false;
  property.SetValueOrigin(0);
  return property.NotifySetDone();
}

ZnxNode* ZnxNode::GetTargetOn(const ZnxProperty& property) const {
  if (!property.NotifyGetRequest()) return nullptr;
  return ZnxObjectCast<ZnxNode>(property.GetSource(0));
}

void ZnxNode::SetPostTargetRotation(const ZnxVector4& rotation) {
  OwnRareFields().mPostTargetRotation = rotation;
}

ZnxVector4 ZnxNode::GetPostTargetRotation() const {
  // Plain nodes read one shared default vector.
  return mRare ? mRare->mPostTargetRotation : kNodeNoTargetRotation;
}

void ZnxNode::SetUpTargetRotation(const ZnxVector4& rotation) {
  OwnRareFields().mUpTargetRotation = rotation;
}

ZnxVector4 ZnxNode::GetUpTargetRotation() const {
  return mRare ? mRare->mUpTargetRotation : kNodeNoTargetRotation;
}

bool ZnxNode::SetTarget(ZnxNode* node) { return SetTargetOn(LookAtProperty, node); }
ZnxNode* ZnxNode::GetTarget() const { return GetTargetOn(LookAtProperty); }
bool ZnxNode::SetTargetUp(ZnxNode* node) { return SetTargetOn(UpVectorProperty, node); }
ZnxNode* ZnxNode::GetTargetUp() const { return GetTargetOn(UpVectorProperty); }

// ---- display -------------------------------------------------------------------------------

void ZnxNode::SetVisibility(bool visible) {
  // When the property is invalid, the setter does nothing and the getter gives false.
  if (!Visibility.IsValid()) return;
  const double value = visible ? 1.0 : 0.0;
  // Stored as a double of 1.0 or 0.0; GetVisibility reads any non-zero value as visible.
  Visibility.Set(&value, 12, true);
}

bool ZnxNode::GetVisibility() const {
  if (!Visibility.IsValid()) return false;
  double value = 0.0;
  Visibility.Get(&value, 12);
  return value != 0.0;
}

// ---- materials -----------------------------------------------------------------------------

int32_t ZnxNode::AddMaterial(ZnxSurfaceMaterial* material) {
  if (material) GetRootProperty().ConnectSource(material);
  // The last position is returned, which is the new material's when the connection appends it; for
  // a null material it is the last existing one's, or -1 when there is none.
  return GetMaterialCount() - 1;
}

bool ZnxNode::RemoveMaterial(ZnxSurfaceMaterial* material) {
  return GetRootProperty().DisconnectSource(material);
}

void ZnxNode::RemoveAllMaterials() {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxSurfaceMaterial::ClassId);
  // Only surface material sources are disconnected; children and attributes on the same root
  // property stay.
  GetRootProperty().DisconnectAllSourcesMatching(filter.Get());
}

int32_t ZnxNode::GetMaterialCount() const { return GetSourceObjectCount<ZnxSurfaceMaterial>(); }

ZnxSurfaceMaterial* ZnxNode::GetMaterial(int32_t index) const {
  if (index < 0 || index >= GetMaterialCount()) return nullptr;
  return GetSourceObject<ZnxSurfaceMaterial>(index);
}

int32_t ZnxNode::GetMaterialIndex(const char* name) const {
  if (!name) return -1;
  const int32_t count = GetMaterialCount();
  for (int32_t i = 0; i < count; ++i) {
    const ZnxSurfaceMaterial* material = GetMaterial(i);
    // The first material with the name wins.
    if (material && strcmp(material->GetName(), name) == 0) return i;
  }
  return -1;
}

// ---- pending child names -------------------------------------------------------------------

int32_t ZnxNode::AddChildName(const char* name) {
  // A null name is stored as an empty string.
  ZnxString* text = ZnxNew<ZnxString>(name ? name : "");
  const int32_t index = OwnRareFields().mChildNames.Add(text);
  // A negative index means the string was not stored, so it is freed here.
  if (index < 0) ZnxDelete(text);
  return index;
}

const char* ZnxNode::GetChildName(int32_t index) const {
  if (index < 0 || index >= GetChildNameCount()) return nullptr;
  // The bounds check also covers a node without a rare block, whose count is 0.
  return mRare->mChildNames[index]->Buffer();
}

int32_t ZnxNode::GetChildNameCount() const { return mRare ? mRare->mChildNames.GetCount() : 0; }

// ---- character links -----------------------------------------------------------------------

int32_t ZnxNode::AddCharacterLink(ZnxObject* owner, int32_t type, int32_t index,
                                  int32_t subIndex) {
  CharacterLink link;
  link.mOwner = owner;
  link.mType = type;
  link.mIndex = index;
  link.mSubIndex = subIndex;
  // Duplicates are not checked, so the same link can be stored more than once.
  return OwnRareFields().mCharacterLinks.Add(link);
}

int32_t ZnxNode::GetCharacterLinkCount() const {
  return mRare ? mRare->mCharacterLinks.GetCount() : 0;
}

int32_t ZnxNode::FindCharacterLink(ZnxObject* owner, int32_t type, int32_t index,
                                   int32_t subIndex) const {
  // A null owner never matches, even though AddCharacterLink accepts one.
  if (!owner) return -1;
  for (int32_t i = 0; i < GetCharacterLinkCount(); ++i) {
    const CharacterLink& link = mRare->mCharacterLinks[i];
    // All four fields must match, and the first match is returned.
    if (link.mOwner == owner && link.mType == type && link.mIndex == index &&
        link.mSubIndex == subIndex) {
      return i;
    }
  }
  return -1;
}

int32_t ZnxNode::RemoveCharacterLink(ZnxObject* owner, int32_t type, int32_t index,
                                     int32_t subIndex) {
  const int32_t position = FindCharacterLink(owner, type, index, subIndex);
  // Only the first matching record is removed; the position it held is returned, or -1.
  if (position >= 0) mRare->mCharacterLinks.RemoveAt(position);
  return position;
}

bool ZnxNode::GetCharacterLink(int32_t position, ZnxObject** owner, int32_t* type,
                               int32_t* index, int32_t* subIndex) const {
  if (position < 0 || position >= GetCharacterLinkCount()) return false;
  // Every out pointer is required, and nothing is written when any of them is null.
  if (!owner || !type || !index || !subIndex) return false;
  const CharacterLink& link = mRare->mCharacterLinks[position];
  *owner = link.mOwner;
  *type = link.mType;
  *index = link.mIndex;
  *subIndex = link.mSubIndex;
  return true;
}
