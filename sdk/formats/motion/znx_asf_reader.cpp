/*
 * The ASF reader's scene step. ReadScene reads the whole skeleton through the ASF core with the
 * format's options, turns the bone tree into nodes and checks their names. It then hangs the nodes
 * under the scene root, through a reference node when that option is on. A skeleton that reads and
 * builds is kept by the IO settings for a later AMC read; on any failure it is destroyed here.
 */
#include "sdk/formats/motion/znx_asf_reader.h"

#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_asf_file.h"
#include "sdk/formats/motion/znx_asf_skeleton.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Status for a file the core refuses; UnknownError is used instead when node creation or the name
// check fails.
constexpr int32_t kAsfUnusableFile = 7;

// Nodes of a read that is given up before they were attached, with their attributes.
void DestroyUnattached(ZnxNode* top) {
  // Collects the subtree breadth-first, then destroys it in reverse, so every child and attribute
  // goes before its parent node.
  std::vector<ZnxNode*> nodes{top};
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (int32_t c = 0; c < nodes[i]->GetChildCount(); ++c) nodes.push_back(nodes[i]->GetChild(c));
  }
  for (size_t i = nodes.size(); i-- > 0;) {
    if (ZnxNodeAttribute* attribute = nodes[i]->GetNodeAttribute()) attribute->Destroy();
    nodes[i]->Destroy();
  }
}

}  // namespace

ZnxAsfReader::ZnxAsfReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextReader(manager, id, status) {}

ZnxMotionTokenizer* ZnxAsfReader::CreateCore() {
  // The core's own reports are disabled here; only the status set by Fail reaches the caller.
  ZnxAsfFile* core = ZnxNew<ZnxAsfFile>(false);
  if (core) core->settings = mIOSettings;
  return core;
}

// The file is not read for options. The format's options keep the values they hold, so that a
// caller's choices made before the read stand.
bool ZnxAsfReader::ReadOptions() { return true; }

bool ZnxAsfReader::ReadScene(ZnxScene* scene) {
  ZnxAsfSkeleton* skeleton = ZnxAsfSkeleton::Create();
  if (!skeleton) return false;
  const bool dummy = FormatOption(ZnxMotionOptions::kAsfGroup, ZnxMotionOptions::kDummyNodes, false);
  const bool limits = FormatOption(ZnxMotionOptions::kAsfGroup, ZnxMotionOptions::kLimits, false);
  const bool tIn = FormatOption(ZnxMotionOptions::kAsfGroup, ZnxMotionOptions::kBaseTInOffset, true);
  const bool rIn = FormatOption(ZnxMotionOptions::kAsfGroup, ZnxMotionOptions::kBaseRInPrerotation, true);
  // dummy false means bones without DOFs are dropped during the read.
  if (!static_cast<ZnxAsfFile*>(mCore)->Read(skeleton, !dummy, tIn, rIn)) {
    Fail(kAsfUnusableFile, "File is corrupted (or invalid)");
    skeleton->Destroy();
    return false;
  }
  ZnxNode* root = skeleton->CreateNodes(scene, "", limits, tIn, rIn);
  ZnxString duplicates;
  if (!root || !FindDuplicateNodeNames(root, duplicates, true)) {
    // root is not attached to the scene yet, so it and its subtree must be freed here.
    if (root) DestroyUnattached(root);
    Fail(ZnxStatus::UnknownError, "File is corrupted (or invalid)");
    skeleton->Destroy();
    return false;
  }
  ZnxNode* sceneRoot = scene->GetRootNode();
  if (FormatOption(ZnxMotionOptions::kAsfGroup, ZnxMotionOptions::kCreateReferenceNode, true)) {
    ZnxNode* reference = ZnxNode::Create(mManager, skeleton->GetReferenceNodeName().CStr());
    if (reference) {
      reference->AddChild(root);
      sceneRoot->AddChild(reference);
    } else {
      sceneRoot->AddChild(root);
    }
  } else {
    sceneRoot->AddChild(root);
  }
  // The settings keep the skeleton for the AMC read. Without settings nothing would own it, so it
  // is destroyed.
  if (mIOSettings) {
    mIOSettings->GetImportTiming().SetASFScene(skeleton, true);
  } else {
    skeleton->Destroy();
  }
  return true;
}
