// Nodes: one SDK node per "node" element, and one more for every further instance the element
// holds; child nodes, copies of library nodes, the node extensions, and the node maps that
// skins, display layers and look-at targets use later.

#include <algorithm>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_skeleton.h"

using namespace ZnxColladaUtils;

namespace {

// Read by the transform reader, not by the instance walk.
bool IsTransformElement(_xmlNode* element) {
  // ReadNodeChildren skips these names, so a transform child neither reaches an instance branch
  // nor falls through to the unknown-structure error.
  for (const char* name : {"lookat", "matrix", "rotate", "scale", "skew", "translate"}) {
    if (IsNamed(element, name)) return true;
  }
  return false;
}

}  // namespace

// False stops the caller from making a node. The depth limit is checked only for nested calls and
// the node budget on every call. Each limit logs its error once per reader and then refuses
// silently.
bool ZnxColladaReader::CanMakeNode(const char* id, bool nested) {
  if (nested && mNodeDepth >= kMaxNodeDepth) {
    if (!mDepthLimitLogged) {
      LogError((ZnxString("The node ") + Quote(id) + " is nested deeper than " +
                FormatInt(kMaxNodeDepth) + " levels: it and the nodes below it are not imported.")
                   .CStr());
    }
    mDepthLimitLogged = true;
    return false;
  }
  // The budget grows with mElementCount and is capped at kMaxNodes. mNodeCount is raised for first
  // nodes and for extra instance nodes alike, so both draw on it.
  const int64_t budget = std::min(kMaxNodes, kNodeBudgetBase + kNodesPerElement * mElementCount);
  if (mNodeCount >= budget) {
    if (!mNodeLimitLogged) {
      LogError((ZnxString("The document makes more than ") + FormatInt(budget) +
                " nodes; the nodes after them are not imported.")
                   .CStr());
    }
    mNodeLimitLogged = true;
    return false;
  }
  return true;
}

// Null when the element, the scene, the id filter or a limit refuses it. Otherwise it returns the
// first node, with nested nodes, library nodes and extra instance nodes hung below it as children.
ZnxNode* ZnxColladaReader::ReadNode(_xmlNode* element) {
  if (!element || !mScene) return nullptr;
  const ZnxString name = GetAttribute(element, "name");
  const ZnxString id = GetAttribute(element, "id");
  const ZnxString sid = GetAttribute(element, "sid");
  const ZnxString layerName = GetAttribute(element, "layer");
  if (!IsImportedNodeName(id.CStr())) return nullptr;
  if (!CanMakeNode(id.CStr(), true)) return nullptr;
  // The layer is passed down so the extra instance nodes of this element join it too.
  ZnxDisplayLayer* layer = layerName.IsEmpty() ? nullptr : ZnxDisplayLayer::Create(mScene, layerName.CStr());
  ZnxNode* first = ZnxNode::Create(mScene, "");
  if (!first) return nullptr;
  ++mNodeCount;
  if (mReadProgress) mReadProgress->Advance(double(mNodeCount));
  if (layer) layer->AddMember(first);
  ReadNodeTransform(element, first);

  // Raised around the walk so nested ReadNode calls see it in CanMakeNode, and lowered again for
  // this node's siblings.
  ++mNodeDepth;
  ReadNodeChildren(element, first, layer);
  --mNodeDepth;

  // Named only after the walk, because attaching an instance renames the node it fills. Named
  // earlier, the first node would keep the instance's name instead of the element's.
  SetNameAndColladaId(first, name.CStr(), id.CStr());
  // Only a node that no instance filled gets a default attribute: a limb skeleton for type JOINT,
  // otherwise a null only when it has no children. A non-joint node with children keeps none.
  if (!first->GetNodeAttribute()) {
    if (GetAttribute(element, "type") == "JOINT") {
      if (ZnxSkeleton* skeleton = ZnxSkeleton::Create(mScene, "")) {
        SetNameAndColladaId(skeleton, name.CStr(), id.CStr());
        skeleton->SetSkeletonType(ZnxSkeleton::eLimbNode);
        first->SetNodeAttribute(skeleton);
      }
    } else if (first->GetChildCount() == 0) {
      if (ZnxNull* null = ZnxNull::Create(mScene, "")) first->SetNodeAttribute(null);
    }
  }
  if (!id.IsEmpty()) mNodesById[id.CStr()] = first;
  if (!sid.IsEmpty()) mNodesBySid[sid.CStr()] = first;
  return first;
}

// current is the node the next instance fills; after each child that leaves it filled, a fresh
// node takes its place. With three instance_geometry children, the first fills first and the
// second and third fill nodes 2 and 3, which are added to first. The spare node 4 is destroyed at
// the end.
void ZnxColladaReader::ReadNodeChildren(_xmlNode* element, ZnxNode* first, ZnxDisplayLayer* layer) {
  ZnxNode* current = first;
  const ZnxString id = GetAttribute(element, "id");
  for (_xmlNode* child : ChildElements(element)) {
    // A node's own asset (its first child in COLLADA) holds nothing the node takes.
    if (IsTransformElement(child) || IsNamed(child, "asset")) continue;
    if (IsNamed(child, "instance_geometry")) {
      AttachGeometryInstance(child, current);
    } else if (IsNamed(child, "instance_controller")) {
      // Unlike plain geometry, only the single returned geometry is set, with no library record
      // expansion.
      std::vector<ZnxString> symbols;
      ReadBindMaterial(current, child, symbols);
      if (ZnxGeometry* geometry = ReadController(GetUrlId(child).CStr(), symbols)) {
        current->SetName(geometry->GetName());
        current->SetNodeAttribute(geometry);
      }
    } else if (IsNamed(child, "instance_light")) {
      AttachLightInstance(child, current);
    } else if (IsNamed(child, "instance_camera")) {
      AttachCameraInstance(element, child, current);
    } else if (IsNamed(child, "node")) {
      // Nested and library nodes always hang below first, never below current.
      if (ZnxNode* node = ReadNode(child)) first->AddChild(node);
    } else if (IsNamed(child, "instance_node")) {
      if (ZnxNode* node = ReadLibraryNodeInstance(child)) first->AddChild(node);
    } else if (IsNamed(child, "extra")) {
      std::vector<_xmlNode*> techniques;
      CollectChildElements(child, "technique", techniques);
      for (_xmlNode* technique : techniques) {
        const ZnxString profile = GetAttribute(technique, "profile");
        if (profile == "FCOLLADA") {
          ReadFColladaNodeExtension(technique, first);
        } else if (profile == "PEK") {
          ReadPekNodeExtension(technique, first);
        } else if (profile == "ZNX") {
          ReadZnxNodeExtension(technique, first);
        } else {
          LogWarning((ZnxString("The unsupported technique element with profile ") +
                      Quote(profile.CStr()) + " in node element " + Quote(id.CStr()))
                         .CStr());
        }
      }
    } else {
      LogError((ZnxString("Structure ") + NameOf(child) + " unknown").CStr());
    }
    // A child that left current empty (a nested node, an extra, a failed instance) lets the next
    // instance reuse it.
    if (!current->GetNodeAttribute()) continue;
    // The next instance goes to a fresh node, a child of the first once it holds something.
    if (current != first) first->AddChild(current);
    // Cleared before the limit check, so a break leaves nothing for the cleanup after the loop.
    current = nullptr;
    if (!CanMakeNode(id.CStr(), false)) break;
    current = ZnxNode::Create(mScene, "");
    if (!current) break;
    ++mNodeCount;
    if (layer) layer->AddMember(current);
  }
  // Only the spare node made after the last filled instance is destroyed; first is kept even when
  // empty.
  if (current && current != first && !current->GetNodeAttribute()) current->Destroy();
}

// With a library record, each geometry the record lists becomes an attribute of current, so one
// instance may add several. Otherwise the returned geometry is set. A null result leaves current
// free for reuse.
void ZnxColladaReader::AttachGeometryInstance(_xmlNode* instance, ZnxNode* current) {
  std::vector<ZnxString> symbols;
  ReadBindMaterial(current, instance, symbols);
  const ZnxString url = GetUrlId(instance);
  ZnxGeometry* geometry = ReadGeometry(url.CStr(), symbols);
  if (!geometry) return;
  current->SetName(geometry->GetName());
  if (LibraryRecord* record = FindLibraryRecord(url.CStr())) {
    for (ZnxObject* object : record->mObjects) {
      if (auto* made = ZnxObjectCast<ZnxGeometry>(object)) current->AddNodeAttribute(made);
    }
  } else {
    current->SetNodeAttribute(geometry);
  }
}

void ZnxColladaReader::AttachLightInstance(_xmlNode* instance, ZnxNode* current) {
  auto* light = ZnxObjectCast<ZnxLight>(GetLibraryObject(eLibraryLights, GetUrlId(instance).CStr()));
  if (!light) return;
  current->SetName(light->GetName());
  const int32_t type = light->LightType.Get<int32_t>();
  // Directional and spot lights get a -90 post-rotation about X; other light types get none.
  if (type == ZnxLight::eDirectional || type == ZnxLight::eSpot) {
    current->SetPostRotation(0, ZnxVector4(-90.0, 0.0, 0.0, 0.0));
    current->SetRotationActive(true);
  }
  current->SetNodeAttribute(light);
}

// The -90 post-rotation about Y is always applied. When ReadLookAt succeeds, its eye, interest and
// up go to the camera and its matrix sets the node rotation. The focus distance is then the
// eye-to-interest distance: eye (0,0,10) and interest (0,0,0) give 10.
void ZnxColladaReader::AttachCameraInstance(_xmlNode* nodeElement, _xmlNode* instance,
                                            ZnxNode* current) {
  auto* camera = ZnxObjectCast<ZnxCamera>(GetLibraryObject(eLibraryCameras, GetUrlId(instance).CStr()));
  if (!camera) return;
  current->SetName(camera->GetName());
  ZnxVector4 eye(0.0, 0.0, 0.0, 0.0);
  ZnxVector4 interest(0.0, -1.0, 0.0, 0.0);
  ZnxVector4 up(0.0, 1.0, 0.0, 0.0);
  ZnxAffineMatrix matrix;
  if (ReadLookAt(nodeElement, eye, interest, up, matrix)) {
    SetVector3(camera->Position, eye);
    SetVector3(camera->InterestPosition, interest);
    SetVector3(camera->UpVector, up);
    SetVector3(current->LclRotation, matrix.GetRotation());
    camera->FocusSource.Set(int32_t(0));
    camera->FocusDistance.Set(eye.Distance(interest));
  }
  current->SetPostRotation(0, ZnxVector4(0.0, -90.0, 0.0, 0.0));
  current->SetRotationActive(true);
  current->SetNodeAttribute(camera);
}

// mInstancesInProgress holds the urls being resolved on the current call chain. Each is erased
// once resolved, so two sibling instance_node elements with the same url are both read.
ZnxNode* ZnxColladaReader::ReadLibraryNodeInstance(_xmlNode* instance) {
  const ZnxString url = GetUrlId(instance);
  const std::string key = url.CStr();
  // A library node that instances itself, directly or through others, would copy forever.
  if (mInstancesInProgress.count(key)) {
    LogError((ZnxString("The <instance_node> of ") + Quote(url.CStr()) +
              " lies inside a copy of that node: it is not imported.")
                 .CStr());
    return nullptr;
  }
  mInstancesInProgress.insert(key);
  ZnxNode* node = ZnxObjectCast<ZnxNode>(GetLibraryObject(eLibraryNodes, url.CStr()));
  mInstancesInProgress.erase(key);
  return node;
}

bool ZnxColladaReader::ReadFColladaNodeExtension(_xmlNode* technique, ZnxNode* node) {
  for (_xmlNode* child : ChildElements(technique)) {
    if (IsNamed(child, "visibility")) {
      ZnxColladaText text(child);
      double value = 0.0;
      // ParseDouble may leave infinity after a failed parse, so any failure gives visibility 0.
      if (!ParseDouble(text.GetText(), value)) value = 0.0;
      node->Visibility.Set(value);
    } else {
      LogWarning((ZnxString("The unsupported element in node FCOLLADA extension: ") +
                  Quote(NameOf(child)))
                     .CStr());
    }
  }
  return true;
}

bool ZnxColladaReader::ReadPekNodeExtension(_xmlNode* technique, ZnxNode* node) {
  for (_xmlNode* child : ChildElements(technique)) {
    if (!IsNamed(child, "QJ_Visibility")) {
      LogWarning((ZnxString("The unsupported element in node PEK extension: ") + Quote(NameOf(child)))
                     .CStr());
      continue;
    }
    _xmlNode* value = FindChildElementByAttribute(child, "sid", "visibility");
    if (!value) continue;
    const ZnxString token = ElementToken(value);
    // TRUE sets visibility 1 and FALSE sets 0. Any other token, or no element with sid visibility,
    // leaves it unchanged.
    if (token == "TRUE") node->Visibility.Set(1.0);
    if (token == "FALSE") node->Visibility.Set(0.0);
  }
  return true;
}

bool ZnxColladaReader::ReadZnxNodeExtension(_xmlNode* technique, ZnxNode* node) {
  for (_xmlNode* child : ChildElements(technique)) {
    if (!IsNamed(child, "target")) continue;
    const ZnxString token = ElementToken(child);
    // Stored without the token's first character, e.g. #camera becomes camera. A later target
    // replaces an earlier one for the same node.
    if (!token.IsEmpty()) mLookAtTargets[node] = token.CStr() + 1;
  }
  return true;
}
