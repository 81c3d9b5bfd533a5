/*
 * Walks a node hierarchy depth-first and collects the nodes whose names clash. A name clashes with
 * a node below the reference scene's root when there is a reference scene, and otherwise with an
 * earlier-seen object of the same name. Run drives Visit, which hands each node to Check and keeps
 * the nodes it accepts. The checker's Check answers through CheckNode and, for geometry-attributed
 * nodes, the per-kind checks. Each kind keeps a KindRecord (seen list, pointer set, name map,
 * clashes), and mChecks chooses which kinds are tested. Records persist across runs until Reset
 * clears them.
 */
#include "sdk/foundation/znx_name_clash_checker.h"

#include <cstring>

#include "sdk/foundation/znx_registered_class.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Hierarchies from files may be malformed; a walk stops after this many nodes.
constexpr int32_t kMaxVisits = 1 << 24;


}  // namespace

// ---- visitor ----------------------------------------------------------------------------------

const ZnxArray<ZnxNode*>& ZnxNodeTreeVisitor::Run(ZnxNode* start) {
  // mAccepted is not cleared here, so nodes accepted by earlier runs stay in the returned list
  // until Reset.
  mStartNode = start;
  Visit(start);
  return mAccepted;
}

int32_t ZnxNodeTreeVisitor::Visit(ZnxNode* node) {
  if (!node) return 0;
  // An explicit stack instead of recursion keeps deep hierarchies off the call stack, and the
  // visit counter bounds a malformed hierarchy that would otherwise never empty the stack.
  ZnxArray<ZnxNode*> stack;
  stack.Add(node);
  int32_t visits = 0;
  while (!stack.IsEmpty() && visits++ < kMaxVisits) {
    ZnxNode* at = stack.RemoveLast();
    if (Check(at)) mAccepted.Add(at);
    // Children are pushed last to first so they pop in order: for P with children A, B, A the
    // visits run P, A, B, A, a depth-first pre-order.
    for (int32_t i = at->GetChildCount(false) - 1; i >= 0; --i) {
      if (ZnxNode* child = at->GetChild(i)) stack.Add(child);
    }
  }
  return node->GetChildCount(false);
}

// ---- records ----------------------------------------------------------------------------------

void ZnxNameClashChecker::KindRecord::Append(ZnxObject* object) {
  // Appends with no duplicate test; AddSeen is the de-duplicating entry, while a switched-off kind
  // calls this directly, so its seen list grows on every run.
  mSeen.Add(object);
  mSeenSet.Insert(object);
  mFirstByName.Insert(ZnxString(object->GetName()), object);
}

void ZnxNameClashChecker::KindRecord::AddSeen(ZnxObject* object) {
  if (!mSeenSet.Find(object)) Append(object);
}

ZnxObject* ZnxNameClashChecker::KindRecord::FindSeen(const char* name) const {
  auto* found = mFirstByName.Find(ZnxString(name));
  return found ? found->GetValue() : nullptr;
}

void ZnxNameClashChecker::KindRecord::Clear() {
  mSeen.Clear();
  mClashes.Clear();
  mSeenSet.Clear();
  mFirstByName.Clear();
}

// ---- checker ----------------------------------------------------------------------------------

ZnxNameClashChecker::ZnxNameClashChecker(ZnxScene* referenceScene) : mReferenceScene(referenceScene) {}

void ZnxNameClashChecker::Reset() {
  for (KindRecord& kind : mKinds) kind.Clear();
  mAccepted.Clear();
}

bool ZnxNameClashChecker::GetCheck(int32_t kind) const { return kind >= 0 && kind < 5 && mChecks[kind]; }

void ZnxNameClashChecker::SetCheck(int32_t kind, bool on) {
  if (kind >= 0 && kind < 5) mChecks[kind] = on;
}

bool ZnxNameClashChecker::Check(ZnxNode* node) {
  if (!node) return false;
  bool clash = CheckNode(node);
  if (ZnxIsOfRegisteredClass(node->GetNodeAttribute(), "ZnxGeometry")) {
    // Every check runs, so that the seen lists are complete whatever an earlier one found.
    bool materials = CheckMaterials(node);
    bool textures = CheckTextures(node);
    bool videos = CheckVideos(node);
    clash = clash || materials || textures || videos;
  }
  return clash;
}

bool ZnxNameClashChecker::CheckNode(ZnxNode* node) {
  KindRecord& nodes = mKinds[eNodes];
  // With the node check off, the node is still recorded so later lookups can see it, but it never
  // counts as a clash.
  if (!mChecks[eNodes]) {
    nodes.Append(node);
    return false;
  }
  bool clash = false;
  ZnxNode* root = (mReferenceScene ? mReferenceScene->GetRootNode() : nullptr);
  // A reference scene takes over the lookup entirely: the name is searched recursively below its
  // root and the seen list is not consulted, so two same-named incoming nodes do not clash with
  // each other then.
  if (root) {
    if (root->FindChild(node->GetName(), true, false)) clash = true;
  } else if (ZnxObject* seen = nodes.FindSeen(node->GetName())) {
    // Comparing with the node itself keeps an object that is already recorded from being reported
    // as its own namesake.
    clash = seen != node;
  }
  if (clash) nodes.mClashes.Add(node);
  // Recorded only after the lookup, so on its first visit a node cannot find itself.
  nodes.AddSeen(node);
  return clash;
}

bool ZnxNameClashChecker::CheckMaterials(ZnxNode* node) {
  (void)node;
  // Materials count once per layer whose material element does not use index references;
  // geometry layers are not part of this build, so no layer qualifies yet.
  return false;
}

bool ZnxNameClashChecker::CheckTextures(ZnxNode* node) {
  (void)node;
  // Textures are read from the direct arrays of the texture layer elements (see materials).
  return false;
}

bool ZnxNameClashChecker::CheckVideos(ZnxNode* node) {
  (void)node;
  // Videos are those behind the textures of the texture layer elements (see materials).
  return false;
}

ZnxObject* ZnxNameClashChecker::FindInReferenceScene(const char* className, const char* name) const {
  if (!mReferenceScene || !mReferenceScene->GetManager()) return nullptr;
  // The class is resolved by name through the reference scene's manager; an unregistered name
  // gives no match.
  ZnxClassId classId = ZnxRegisteredClass(mReferenceScene->GetManager(), className);
  if (!classId.IsValid()) return nullptr;
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(classId);
  const ZnxProperty& root = mReferenceScene->GetRootProperty();
  // Linear scan of the root property's sources of that class, returning the first whose name
  // matches exactly, case included.
  for (int32_t i = 0, n = root.CountSourcesMatching(filter.Get()); i < n; ++i) {
    ZnxObject* member = root.GetSourceMatching(filter.Get(), i);
    if (member && std::strcmp(member->GetName(), name) == 0) return member;
  }
  return nullptr;
}

bool ZnxNameClashChecker::CheckGenericNodeName(const char* name) {
  if (!name || !mChecks[eGenericNodes]) return false;
  KindRecord& generic = mKinds[eGenericNodes];
  // The reference scene is searched before this kind's seen list; the clash list records the
  // object found, and the queried name is never added to the seen list.
  ZnxObject* found = FindInReferenceScene("ZnxGenericNode", name);
  if (!found) found = generic.FindSeen(name);
  if (!found) return false;
  generic.mClashes.Add(found);
  return true;
}
