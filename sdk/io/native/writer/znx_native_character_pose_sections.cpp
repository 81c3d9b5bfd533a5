// The character-pose sections of both layouts: the pose scene either embedded as version-5
// content (6.x, and 7.x files before 7300) or as pose nodes with the character's fields.

#include <unordered_set>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/writer/znx_native_constraint_writer.h"
#include "sdk/io/native/writer/znx_native_property_writer.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"

namespace {

// The options the embedded write turns off for itself.
const char* const kCharacterPoseOptions[] = {"Model",  "Material",  "Texture",         "Shape",   "Gobo",
                                             "Pivot",  "Animation", "Global_Settings", "EMBEDDED"};

// Puts the shared export options back, whatever way the embedded write ends.
class CharacterPoseOptionsOff {
 public:
  explicit CharacterPoseOptionsOff(ZnxIOSettings* settings) : mSettings(settings) {
    if (!mSettings) return;
    for (const char* name : kCharacterPoseOptions) {
      const ZnxString path = ZnxNativeOptionPath(name);
      mSaved.push_back(mSettings->GetBoolProp(path.CStr(), false));
      mSettings->SetBoolProp(path.CStr(), false);
    }
  }
  ~CharacterPoseOptionsOff() {
    if (!mSettings) return;
    for (size_t i = 0; i < mSaved.size(); ++i)
      mSettings->SetBoolProp(ZnxNativeOptionPath(kCharacterPoseOptions[i]).CStr(), mSaved[i]);
  }
  CharacterPoseOptionsOff(const CharacterPoseOptionsOff&) = delete;
  CharacterPoseOptionsOff& operator=(const CharacterPoseOptionsOff&) = delete;

 private:
  ZnxIOSettings* mSettings;
  std::vector<bool> mSaved;
};

// The pose scene as version-5 content in the current block. A failed write leaves its cause
// in the writer's status and answers false: a file without its pose is not a success.
bool CharacterPoseEmbedded(ZnxNativeWriteContext& c, ZnxCharacterPose* pose) {
  ZnxScene* poseScene = pose->GetPoseScene();
  ZnxExporter* exporter = ZnxExporter::Create(c.mManager, "");
  if (!exporter) return false;
  exporter->SetIOSettings(c.mIOSettings);
  bool written = false;
  {
    const CharacterPoseOptionsOff options(c.mIOSettings);
    const bool noDefinitions = c.mStream->GetNoDefinitionsFlag();
    c.mStream->SetNoDefinitionsFlag(true);
    written = exporter->ExportLegacyContent(poseScene, c.mStream);
    c.mStream->SetNoDefinitionsFlag(noDefinitions);
  }
  if (!written && c.mStatus && !c.mStatus->Error()) {
    const char* cause = exporter->GetStatus().GetErrorString();
    c.mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Character pose %s not written: %s", pose->GetName(),
                                cause && *cause ? cause : "the pose scene could not be written");
  }
  exporter->Destroy();
  return written;
}

// The header and the "PoseScene" block around the form's writer.
template <typename Scene>
bool CharacterPoseSection(ZnxNativeWriteContext& c, ZnxCharacterPose* pose, Scene writeScene) {
  const char* subType = pose ? pose->GetClassId().GetFileSubType() : nullptr;
  if (!pose || !c.WriteObjectHeader(pose, "Pose", subType ? subType : "CharacterPose")) return true;
  ZnxFieldStream* s = c.mStream;
  s->BeginBlock();
  s->BeginField("PoseScene");
  s->BeginBlock();
  const bool written = writeScene();
  s->EndBlock();
  s->EndField();
  s->EndBlock();
  s->EndField();
  return written;
}

// The savable character poses of the scene in its order.
template <typename Write>
bool CharacterPoseEach(ZnxScene* scene, Write write) {
  if (!scene) return true;
  bool all = true;
  for (int32_t i = 0, n = scene->GetCharacterPoseCount(); i < n; ++i) {
    ZnxCharacterPose* pose = scene->GetCharacterPose(i);
    if (pose && ZnxIsSavableObject(pose) && !write(pose)) all = false;
  }
  return all;
}

}  // namespace

bool ZnxNativeWriterA::WriteCharacterPoses(ZnxScene* scene) {
  return CharacterPoseEach(scene, [this](ZnxCharacterPose* pose) { return WriteCharacterPoseScene(pose); });
}

bool ZnxNativeWriterA::WriteCharacterPoseScene(ZnxCharacterPose* pose) {
  return CharacterPoseSection(mContext, pose, [&] { return pose->GetPoseScene() && CharacterPoseEmbedded(mContext, pose); });
}

bool ZnxNativeWriterB::WriteCharacterPoses(ZnxScene* scene) {
  return CharacterPoseEach(scene, [this](ZnxCharacterPose* pose) {
    return mCore->mCancelled || WriteCharacterPoseScene(pose);
  });
}

bool ZnxNativeWriterB::WriteCharacterPoseScene(ZnxCharacterPose* pose) {
  return CharacterPoseSection(*mCore, pose, [&] {
    ZnxScene* poseScene = pose->GetPoseScene();
    if (mCore->mFileVersion < 7300) return poseScene && CharacterPoseEmbedded(*mCore, pose);
    ZnxCharacter* character = pose->GetCharacter();
    ZnxNode* root = poseScene ? poseScene->GetRootNode() : nullptr;
    if (!character || !root) return true;
    if (poseScene->GetNodeCount() > 1) {
      mCore->mStream->WriteIntField("NbPoseNodes", poseScene->GetNodeCount() - 1);
      WriteCharacterPoseNodes(root);
    }
    WriteCharacterData(character, poseScene);
    return true;
  });
}

void ZnxNativeWriterB::WriteCharacterPoseNode(ZnxNode* node, ZnxNode* parent) {
  ZnxFieldStream* s = mCore->mStream;
  s->BeginField("PoseNode");
  s->BeginBlock();
  s->WriteStringField("Node", node->GetName());
  s->WriteStringField("Parent", parent->GetName());
  for (ZnxProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling})
    ZnxWriteNativeProperty(s, *property, ZnxNativePropertyLayout::kSeven, false);
  s->EndBlock();
  s->EndField();
}

void ZnxNativeWriterB::WriteCharacterPoseNodes(ZnxNode* root) {
  // Depth first in child order, as a reader rebuilds parents from earlier nodes; a walk of
  // its own so that a deep or looped hierarchy cannot exhaust the stack or run forever.
  std::unordered_set<const ZnxNode*> seen{root};
  std::vector<std::pair<ZnxNode*, ZnxNode*>> pending;  // (node, parent)
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i) pending.emplace_back(root->GetChild(i), root);
  while (!pending.empty()) {
    const auto [node, parent] = pending.back();
    pending.pop_back();
    if (!node || !seen.insert(node).second) continue;
    WriteCharacterPoseNode(node, parent);
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.emplace_back(node->GetChild(i), node);
  }
}
