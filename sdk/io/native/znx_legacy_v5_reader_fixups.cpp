// Repairs of a version-5 scene at fixed points of the read: the relations an old-layout file
// keeps by name (children, targets), and the fix-ups after a good read.

#include "sdk/geometry/znx_geometry.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/znx_scene_utility_lookup.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_subtree.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// The first node of each name below the root, in the order a recursive child search meets
// them (depth first, children in order, each before its subtree): one walk for all the
// targets instead of one per target.
void V5FixupsIndexNodes(ZnxNode* root, ZnxNameMap& index) {
  for (ZnxNode* node : ZnxNodeSubtree(root)) {
    if (node != root && !index.Find(node->GetName())) index.Add(node->GetName(), node);
  }
}

// Each entry's node gets the target its name finds (none when it finds nothing).
void V5FixupsResolveTargets(ZnxNameMap& table, ZnxNameMap& nodes, bool up) {
  table.Sort();
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const char* name = nullptr;
    auto* node = static_cast<ZnxNode*>(table.GetAt(i, &name));
    if (!node) continue;
    auto* target = static_cast<ZnxNode*>(nodes.Find(name));
    if (up) {
      node->SetTargetUp(target);
    } else {
      node->SetTarget(target);
    }
  }
}

}  // namespace

bool ZnxLegacyV5Reader::ResolveOldLayoutRelations(ZnxScene* scene) {
  ZnxNode* root = scene->GetRootNode();
  if (!root) return true;
  mModels.Sort();
  const int32_t count = mModels.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    auto* parent = static_cast<ZnxNode*>(mModels.GetAt(i));
    for (int32_t c = 0; parent && c < parent->GetChildNameCount(); ++c) {
      // A node never becomes its own ancestor: the hierarchy stays a tree whatever the names.
      if (auto* child = static_cast<ZnxNode*>(mModels.Find(parent->GetChildName(c)))) parent->AddChild(child);
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* model = static_cast<ZnxNode*>(mModels.GetAt(i));
    if (model && !model->GetParent()) root->AddChild(model);
  }
  if (Option("Import|AdvOptGrp|FileFormat|Znx|Link", true)) ResolveClusterLinks(scene);
  ZnxNameMap nodes(64);
  nodes.SetCaseSensitive(true);
  V5FixupsIndexNodes(root, nodes);
  V5FixupsResolveTargets(mTargets, nodes, false);
  V5FixupsResolveTargets(mUpTargets, nodes, true);
  return true;
}

void ZnxLegacyV5Reader::ResolveClusterLinks(ZnxScene* scene) {
  ZnxNode* root = scene->GetRootNode();
  if (!root) return;
  ZnxNameMap nodes(64);
  nodes.SetCaseSensitive(true);
  V5FixupsIndexNodes(root, nodes);
  for (ZnxNode* node : ZnxNodeSubtree(root)) {
    ZnxGeometry* geometry = node->GetGeometry();
    auto* skin = geometry ? static_cast<ZnxSkin*>(geometry->GetDeformer(0, ZnxDeformer::eSkin)) : nullptr;
    for (int32_t i = 0; skin && i < skin->GetClusterCount(); ++i) {
      ZnxCluster* cluster = skin->GetCluster(i);
      if (!cluster) continue;
      if (auto* link = static_cast<ZnxNode*>(nodes.Find(cluster->GetLinkName()))) cluster->SetLink(link);
      if (*cluster->GetAssociateModelName()) {
        if (auto* associate = static_cast<ZnxNode*>(nodes.Find(cluster->GetAssociateModelName()))) {
          cluster->SetAssociateModel(associate);
        }
      }
    }
  }
}

void ZnxLegacyV5Reader::AdoptProducerCameras(ZnxScene* /*scene*/) {}

bool ZnxLegacyV5Reader::ResolveCameraBackgrounds(ZnxScene* /*scene*/) { return true; }

void ZnxLegacyV5Reader::MergeDuplicateTextures(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::MergeDuplicateMaterials(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::RunSceneFixups(ZnxScene* scene) {
  // Skeleton nodes of old models below a node of another kind inherited the old way.
  if (!IsOldLayout()) scene->FixLegacyInheritType(scene->GetRootNode());
  // Materials and textures a geometry names by layer element join the nodes that use it, the
  // textures onto their materials.
  if (const auto connect = ZnxGetSceneUtilityLookup().mConnectTexturesToMaterials) connect(scene);
  // The new layout's layer conversions, the camera-switcher remap, the light and character
  // upgrades and the constraint directions come with the objects they repair.
  if (const auto decode = ZnxGetSceneUtilityLookup().mDecodeLegacyNames) decode(scene);
}
