// Controllers: a "morph" becomes a blend shape on its base geometry with one channel and one
// shape per target; a "skin" becomes a skin with one cluster per joint, the vertex weights and a
// bind pose per node that shows the skinned geometry. A controller's source may be another
// controller: the chain is walked down to its geometry, which every controller on it deforms.
// Skins are built once the whole visual scene exists, since their joints are nodes.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_source.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

using namespace ZnxColladaUtils;

namespace {

// The first value of each accessor record of a float source, as many as the accessor counts and
// the array holds.
std::vector<double> ReadSourceValues(_xmlNode* sourceElement) {
  std::vector<double> values;
  if (!sourceElement) return values;
  ZnxColladaSource source(sourceElement, ZnxColladaSource::eFloatArray);
  const int32_t stride = std::max(source.GetStride(), 1);
  // Never more than the text can hold, one character and one separator a number.
  const int64_t room = int64_t((source.GetLength() + 1) / 2) / stride + 1;
  values.reserve(size_t(std::clamp<int64_t>(source.GetCount(), 0, room)));
  const char* cursor = source.GetText();
  double value = 0.0;
  for (int64_t component = 0; cursor && int64_t(values.size()) < source.GetCount(); ++component) {
    if (!ParseDouble(cursor, value, &cursor)) break;
    if (component % stride == 0) values.push_back(value);
  }
  return values;
}

// The text of the source's id array: "IDREF_array" when it has one, else "Name_array".
_xmlNode* FindIdArray(_xmlNode* source, bool* byId = nullptr) {
  _xmlNode* ids = FindChildElement(source, "IDREF_array");
  if (byId) *byId = ids != nullptr;
  return ids ? ids : FindChildElement(source, "Name_array");
}

}  // namespace

ZnxGeometry* ZnxColladaReader::ReadController(const char* id, const std::vector<ZnxString>& symbols) {
  LibraryRecord* record = FindLibraryRecord(id);
  if (!record || !IsNamed(record->mElement, "controller")) return nullptr;
  if (record->mObject) return ZnxObjectCast<ZnxGeometry>(record->mObject);
  // Down the chain of sources to the first geometry, or to a controller read before; the chain
  // is then built from its bottom up. A chain that comes back to one of its own controllers
  // deforms nothing.
  std::vector<std::string> chain;
  std::set<std::string> onChain;
  std::string current = id;
  ZnxGeometry* base = nullptr;
  for (;;) {
    LibraryRecord* link = FindLibraryRecord(current.c_str());
    if (!link || !IsNamed(link->mElement, "controller")) {
      base = ReadGeometry(current.c_str(), symbols);
      break;
    }
    if (link->mObject) {
      base = ZnxObjectCast<ZnxGeometry>(link->mObject);
      break;
    }
    if (!onChain.insert(current).second) {
      LogError((ZnxString("The controller ") + Quote(current.c_str()) +
                " is a source of itself: the controllers of its chain are not imported.")
                   .CStr());
      break;
    }
    chain.push_back(current);
    _xmlNode* morph = FindChildElement(link->mElement, "morph");
    _xmlNode* step = morph ? morph : FindChildElement(link->mElement, "skin");
    if (!step) break;
    current = GetSourceId(step).CStr();
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    LibraryRecord* link = FindLibraryRecord(it->c_str());
    _xmlNode* morph = FindChildElement(link->mElement, "morph");
    _xmlNode* skin = morph ? nullptr : FindChildElement(link->mElement, "skin");
    if (!morph && !skin) base = nullptr;
    if (base && morph) BuildMorph(morph, base, symbols);
    if (base && skin) mPendingSkins[*it] = skin;
    link->mObject = base;
  }
  return base;
}

ZnxGeometry* ZnxColladaReader::ReadControllerSource(const char* id, const std::vector<ZnxString>& symbols) {
  LibraryRecord* record = FindLibraryRecord(id);
  if (record && IsNamed(record->mElement, "controller")) return ReadController(id, symbols);
  return ReadGeometry(id, symbols);
}

ZnxGeometry* ZnxColladaReader::ReadMorph(_xmlNode* morph, const std::vector<ZnxString>& symbols) {
  ZnxGeometry* base = ReadControllerSource(GetSourceId(morph).CStr(), symbols);
  if (base) BuildMorph(morph, base, symbols);
  return base;
}

void ZnxColladaReader::BuildMorph(_xmlNode* morph, ZnxGeometry* base, const std::vector<ZnxString>& symbols) {
  ZnxBlendShape* blendShape = mScene ? ZnxBlendShape::Create(mScene, "") : nullptr;
  if (!blendShape) return;
  base->AddDeformer(blendShape);
  _xmlNode* targets = FindChildElement(morph, "targets");
  ZnxColladaText ids(FindIdArray(FindInputSource(targets, "MORPH_TARGET", mSources)));
  ZnxColladaText weights(FindChildElement(FindInputSource(targets, "MORPH_WEIGHT", mSources), "float_array"));
  const char* idCursor = ids.GetText();
  const char* weightCursor = weights.GetText();
  ZnxString targetId;
  double weight = 0.0;
  // Pairs in order, until either list runs out.
  while (idCursor && weightCursor && ParseToken(idCursor, targetId, &idCursor) &&
         ParseDouble(weightCursor, weight, &weightCursor)) {
    ZnxGeometry* target = ReadGeometry(targetId.CStr(), symbols);
    if (!target) continue;
    // Each shape copies its target's points: a target named over and over would multiply them
    // far beyond the document.
    if (++mMorphTargetUses[target] > kMaxMorphTargetUses) {
      if (mMorphTargetUses[target] == kMaxMorphTargetUses + 1) {
        LogError((ZnxString("The geometry ") + Quote(targetId.CStr()) + " is the target of more than " +
                  FormatInt(kMaxMorphTargetUses) + " morph channels: the further ones are not imported.")
                     .CStr());
      }
      continue;
    }
    ZnxShape* shape = ZnxShape::Create(mScene, target->GetName());
    ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mScene, "");
    if (!shape || !channel) continue;
    const int32_t count = target->GetControlPointsCount();
    shape->InitControlPoints(count);
    const ZnxVector4* from = target->GetControlPoints();
    ZnxVector4* to = shape->GetControlPoints();
    if (from && to && shape->GetControlPointsCount() == count) std::copy(from, from + count, to);
    blendShape->AddBlendShapeChannel(channel);
    channel->AddTargetShape(shape, 100.0);
    channel->DeformPercent.Set(weight * 100.0);
  }
}

bool ZnxColladaReader::BuildSkin(_xmlNode* skin) {
  LibraryRecord* record = FindLibraryRecord(GetSourceId(skin).CStr());
  if (!record || !record->mObject || !mScene) return false;
  auto* geometry = ZnxObjectCast<ZnxGeometry>(record->mObject);
  if (!geometry) return true;
  _xmlNode* controller = skin->parent;
  ZnxSkin* made = ZnxSkin::Create(mScene, "");
  if (!made) return false;
  SetNameAndColladaId(made, GetAttribute(controller, "name").CStr(), GetAttribute(controller, "id").CStr());

  // One cluster per joint, in order, with or without its node, so the joint indices keep their
  // places.
  _xmlNode* joints = FindChildElement(skin, "joints");
  bool byId = false;
  ZnxColladaText jointText(FindIdArray(FindInputSource(joints, "JOINT", mSources), &byId));
  std::vector<ZnxCluster*> clusters;
  ZnxString token;
  for (const char* cursor = jointText.GetText(); cursor && ParseToken(cursor, token, &cursor);) {
    const auto& nodes = byId ? mNodesById : mNodesBySid;
    const auto found = nodes.find(token.CStr());
    ZnxCluster* cluster = ZnxCluster::Create(mScene, token.CStr());
    if (!cluster) continue;
    cluster->SetLinkMode(ZnxCluster::eNormalize);
    if (found != nodes.end()) {
      cluster->SetLink(found->second);
    } else {
      LogError((ZnxString(byId ? "There is no joint element with ID " : "There is no joint element with SID ") +
                Quote(token.CStr()))
                   .CStr());
    }
    clusters.push_back(cluster);
    made->AddCluster(cluster);
  }

  // Influences: per vertex a count from "vcount", then as many (joint, weight) index pairs from
  // "v"; both stop where their text does.
  _xmlNode* vertexWeights = FindChildElement(skin, "vertex_weights");
  int32_t vertexCount = 0;
  ParseInt(GetAttribute(vertexWeights, "count").CStr(), vertexCount);
  const std::vector<double> weights = ReadSourceValues(FindInputSource(vertexWeights, "WEIGHT", mSources));
  ZnxColladaText counts(FindChildElement(vertexWeights, "vcount"));
  ZnxColladaText pairs(FindChildElement(vertexWeights, "v"));
  const char* countCursor = counts.GetText();
  const char* pairCursor = pairs.GetText();
  bool badWeight = false;
  for (int32_t vertex = 0; vertex < vertexCount && countCursor && pairCursor; ++vertex) {
    int32_t influences = 0;
    if (!ParseInt(countCursor, influences, &countCursor)) break;
    for (int32_t k = 0; k < influences; ++k) {
      int32_t joint = 0;
      int32_t weightIndex = 0;
      if (!ParseInt(pairCursor, joint, &pairCursor) || !ParseInt(pairCursor, weightIndex, &pairCursor)) {
        pairCursor = nullptr;
        break;
      }
      double weight = 0.0;
      if (weightIndex >= 0 && size_t(weightIndex) < weights.size()) {
        weight = weights[size_t(weightIndex)];
      } else {
        badWeight = true;
      }
      if (joint >= 0 && size_t(joint) < clusters.size()) clusters[size_t(joint)]->AddControlPointIndex(vertex, weight);
    }
  }
  if (badWeight && mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Bad weight index detected");
  geometry->AddDeformer(made);

  _xmlNode* inverseBind = FindInputSource(joints, "INV_BIND_MATRIX", mSources);
  if (clusters.empty() || !inverseBind) return true;
  ZnxAffineMatrix bindShape;
  if (_xmlNode* element = FindChildElement(skin, "bind_shape_matrix")) {
    ZnxColladaText text(element);
    ParseMatrix(text.GetText(), bindShape);
  }
  // The joints' matrices at bind time, one inverse-bind matrix of sixteen numbers per cluster.
  std::vector<ZnxAffineMatrix> linkMatrices;
  ZnxColladaText matrices(FindChildElement(inverseBind, "float_array"));
  for (const char* cursor = matrices.GetText(); cursor && linkMatrices.size() < clusters.size();) {
    ZnxAffineMatrix matrix;
    if (!ParseMatrix(cursor, matrix, &cursor)) break;
    linkMatrices.push_back(matrix.Inverse());
  }
  for (size_t j = 0; j < linkMatrices.size(); ++j) {
    clusters[j]->SetTransformMatrix(bindShape);
    clusters[j]->SetTransformLinkMatrix(linkMatrices[j]);
  }
  for (int32_t n = 0; n < geometry->GetNodeCount(); ++n) {
    ZnxNode* node = geometry->GetNode(n);
    if (!node) continue;
    // Every entry of a pose is checked against those before it: a document that asks for poses
    // of very many nodes and joints gets the first of them.
    const int64_t work = int64_t(linkMatrices.size() + 1) * int64_t(linkMatrices.size() + 2) / 2;
    if (mPoseWork + work > kMaxPoseWork) {
      if (!mPoseLimitLogged) {
        LogError((ZnxString("The bind poses of skin ") + Quote(made->GetName()) +
                  " and the skins after it exceed the poses a document may make: they are not imported.")
                     .CStr());
      }
      mPoseLimitLogged = true;
      break;
    }
    mPoseWork += work;
    ZnxPose* pose = ZnxPose::Create(mScene, node->GetName());
    if (!pose) continue;
    pose->SetPoseType(true);
    const ZnxAffineMatrix global = node->EvaluateGlobalTransform();
    pose->Add(node, ZnxMatrix(bindShape * global), false, true);
    for (size_t j = 0; j < linkMatrices.size(); ++j) {
      if (ZnxNode* link = clusters[j]->GetLink()) pose->Add(link, ZnxMatrix(linkMatrices[j]), false, true);
    }
    mScene->AddPose(pose);
  }
  return true;
}
