/*
 * Runs one YZR export from scene to file. Write checks the document, resets per-export state
 * through ReleaseAll, picks the animation stack and layer, reads the options and opens the file.
 * WriteScene then builds a toolkit database and names every node and material. It walks the node
 * tree, sending each node by attribute type to the mesh, light, camera or dummy writer, and stores
 * the mesh and key-framer settings before saving. Toolkit errors are polled after each step
 * through ToolkitFailed. ReleaseAll runs before and after every export and in the destructor, so
 * records, curve copies, temporaries and names never outlive one export.
 */
#include "sdk/formats/yzr/znx_yzr_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_database_edit.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// Prefix of every option path: ReadOptions appends the option name, so the mesh switch is read
// from this group followed by "Mesh".
constexpr const char* kYzrWriterOptionGroup = "Export|AdvOptGrp|FileFormat|Vep_yzr|";
// Inches per centimetre: the master scale of a scene in centimetres.
constexpr double kYzrInchesPerCentimetre = 0.393700787;
// The file's frames: 30 per second.
const int32_t kYzrFileTimeMode = 6;

// Local translation, rotation and scaling are read as 3-vectors and padded with w = 0 so they fit
// Transform's 4-vectors.
ZnxVector4 YzrVectorOf(const ZnxProperty& property) {
  const ZnxVector3 v = property.Get<ZnxVector3>();
  return ZnxVector4(v[0], v[1], v[2], 0.0);
}

// Only the first seven characters are compared, and they fit in the 10-character node names the
// limiter gives, so a cut name still matches.
bool YzrIsReferenceName(const std::string& name) { return name.compare(0, 7, "Znx_Roo") == 0; }

}  // namespace

ZnxYzrWriter::ZnxYzrWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status) {}

ZnxYzrWriter::~ZnxYzrWriter() { ReleaseAll(); }

// A null name fails here; an empty one is accepted but later rejected by Write as "File not
// opened".
bool ZnxYzrWriter::FileCreate(const char* fileName) {
  if (!fileName) return false;
  // The file itself is opened by Write, once the toolkit's errors of earlier work are cleared.
  mFileName = fileName;
  return true;
}

bool ZnxYzrWriter::FileClose() { return true; }

void ZnxYzrWriter::ReadOptions() {
  ZnxIOSettings* settings = GetIOSettings();
  // An option missing from the settings keeps the writer's own default.
  auto option = [settings](const char* name, bool fallback) {
    if (!settings) return fallback;
    const ZnxString path = ZnxString(kYzrWriterOptionGroup) + name;
    return settings->GetBoolProp(path.CStr(), fallback);
  };
  // A default-built Options supplies the member initialisers as fallbacks, so without settings
  // texture stays true and texUvByPolygon false.
  const Options defaults;
  mOptions.referenceNode = option("ReferenceNode", defaults.referenceNode);
  mOptions.ambientLight = option("AmbientLight", defaults.ambientLight);
  mOptions.texture = option("Texture", defaults.texture);
  mOptions.material = option("Material", defaults.material);
  mOptions.animation = option("Animation", defaults.animation);
  mOptions.mesh = option("Mesh", defaults.mesh);
  mOptions.light = option("Light", defaults.light);
  mOptions.camera = option("Camera", defaults.camera);
  mOptions.rescaling = option("Rescaling", defaults.rescaling);
  mOptions.texUvByPolygon = option("TexuvbyPoly", defaults.texUvByPolygon);
}

// The stack whose name equals the scene's active stack name wins; an empty active name skips the
// search. Otherwise the first stack is used, and only its layer 0 is sampled. With no stacks both
// stay null, and StaticTransform uses plain property values.
void ZnxYzrWriter::ChooseAnimation() {
  mAnimStack = nullptr;
  mAnimLayer = nullptr;
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  const int32_t count = mScene->GetMemberCount(stacks.Get());
  const ZnxString active = mScene->ActiveAnimStackName.Get<ZnxString>();
  for (int32_t i = 0; i < count && !active.IsEmpty() && !mAnimStack; ++i) {
    auto* stack = static_cast<ZnxAnimStack*>(mScene->GetMember(stacks.Get(), i));
    if (stack && active == stack->GetName()) mAnimStack = stack;
  }
  if (!mAnimStack && count > 0) mAnimStack = static_cast<ZnxAnimStack*>(mScene->GetMember(stacks.Get(), 0));
  if (mAnimStack && mAnimStack->GetLayerCount() > 0) mAnimLayer = mAnimStack->GetLayer(0);
}

void ZnxYzrWriter::Notify(const std::string& text) {
  // insert reports false for a text already raised, so each message reaches the user once per
  // export; ReleaseAll clears the set.
  if (!mNotified.insert(text).second) return;
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kNotificationEntry, text.c_str());
}

bool ZnxYzrWriter::ToolkitFailed() {
  if (!YzrErrorsPending()) return false;
  // The status is set only while its code is still 0, so the first failure's text is kept and
  // later ones don't overwrite it.
  if (mStatus && mStatus->GetCode() == 0) mStatus->SetCodeFormatted(1, "%s", YzrLastErrorText());
  return true;
}

// Names: the characters other formats cannot carry become "_" (the scene's own names stay as
// they are), then the limiter cuts them to the format's fields and makes them unique, nodes
// first, then materials, in one list.
void ZnxYzrWriter::NamePass() {
  // The renaming strategy only replaces characters here; uniqueness and length come from mLimiter,
  // which shares one list across both loops.
  ZnxRenamingStrategy characters(ZnxRenamingStrategy::eEncode);
  auto name = [&](const ZnxObject* object, int32_t limit) {
    ZnxString text(object->GetName());
    characters.ReplaceInvalidCharacters(text, "_", true);
    mLimiter.MakeUniqueName(text, limit);
    // Names are keyed by object pointer, so NodeName and MaterialName find them without touching
    // the scene's own names.
    mNames[object] = text.CStr();
  };
  for (int32_t i = 0; i < mScene->GetSourceObjectCount<ZnxNode>(); ++i) {
    // Nodes are named before materials with limits 10 and 15, so the earlier node keeps the plain
    // form: two nodes called "Cube" become "Cube" and "Cube1".
    if (const ZnxNode* node = mScene->GetSourceObject<ZnxNode>(i)) name(node, 10);
  }
  for (int32_t i = 0; i < mScene->GetSourceObjectCount<ZnxSurfaceMaterial>(); ++i) {
    if (const ZnxSurfaceMaterial* material = mScene->GetSourceObject<ZnxSurfaceMaterial>(i)) name(material, 15);
  }
}

const std::string& ZnxYzrWriter::NodeName(const ZnxObject* object) const {
  // Objects not named by NamePass get this shared empty string; other results are references into
  // mNames, valid until ReleaseAll clears it.
  static const std::string kNone;
  const auto found = mNames.find(object);
  return found == mNames.end() ? kNone : found->second;
}

const std::string& ZnxYzrWriter::MaterialName(const ZnxSurfaceMaterial* material) const { return NodeName(material); }

// Mesh, NURBS, patch, light and camera nodes count as objects; every other node is written as a
// dummy, whose parent names carry the "$$$DUMMY." prefix.
bool ZnxYzrWriter::IsObjectNode(const ZnxNode* node) const {
  const ZnxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
  if (!attribute) return false;
  switch (attribute->GetAttributeType()) {
    case ZnxNodeAttribute::eMesh: case ZnxNodeAttribute::eNurbs: case ZnxNodeAttribute::ePatch:
    case ZnxNodeAttribute::eLight: case ZnxNodeAttribute::eCamera:
      return true;
    default:
      return false;
  }
}

// Example: a child of group node "Grp" gets parent "$$$DUMMY.Grp". A child of a reference-named
// node gets "$$$DUMMY.RootNod" when the ReferenceNode option is on, and no parent otherwise.
std::string ZnxYzrWriter::ObjectParentName(ZnxNode* node) const {
  ZnxNode* parent = node ? node->GetParent() : nullptr;
  if (!parent) return std::string();
  const std::string& name = NodeName(parent);
  if (IsObjectNode(parent)) return name;
  if (YzrIsReferenceName(name)) return mOptions.referenceNode ? "$$$DUMMY.RootNod" : "";
  return "$$$DUMMY." + name;
}

// Unlike ObjectParentName, a reference-named parent gets no special case here.
std::string ZnxYzrWriter::AttributeParentName(ZnxNode* node) const {
  ZnxNode* parent = node ? node->GetParent() : nullptr;
  if (!parent) return std::string();
  return IsObjectNode(parent) ? NodeName(parent) : "$$$DUMMY." + NodeName(parent);
}

// A node is treated as a camera or light target when any property connected from its root property
// is named "LookAtProperty"; WriteDummy then skips it.
bool ZnxYzrWriter::IsLookAtTarget(ZnxNode* node) const {
  ZnxProperty& root = node->GetRootProperty();
  for (int32_t i = 0, n = root.GetDestinationPropertyCount(nullptr); i < n; ++i) {
    if (std::strcmp(root.GetDestinationProperty(nullptr, i).GetName(), "LookAtProperty") == 0) return true;
  }
  return false;
}

// Starts from the property values; with an animation layer, each channel that has a curve is
// replaced by the curve's value at time 0, the first frame of the file's tracks. Passing false to
// GetCurveInLayer keeps missing curves from being created on the scene.
ZnxYzrWriter::Transform ZnxYzrWriter::StaticTransform(ZnxNode* node) {
  Transform transform{YzrVectorOf(node->LclTranslation), YzrVectorOf(node->LclRotation),
                      YzrVectorOf(node->LclScaling)};
  if (!mAnimLayer) return transform;
  ZnxVector4* parts[3] = {&transform.t, &transform.r, &transform.s};
  ZnxProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  const char* channels[3] = {"X", "Y", "Z"};
  for (int32_t p = 0; p < 3; ++p) {
    for (int32_t c = 0; c < 3; ++c) {
      ZnxAnimCurve* curve = properties[p]->GetCurveInLayer(mAnimLayer, properties[p]->GetName(), channels[c], false);
      AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
      if (core) (*parts[p])[c] = core->Evaluate(ZnxTime(0));
    }
  }
  return transform;
}

// A tessellation carries copies of the surface's skin and blend shapes, linked to the scene's
// bones and curves: they go with it, and the links with them.
void ZnxYzrWriter::DestroyTessellation(ZnxMesh* mesh) {
  if (!mesh) return;
  ZnxGeometryConverter::RemoveBlendShapes(mesh, true);
  while (mesh->GetDeformerCount() > 0) {
    ZnxDeformer* deformer = mesh->RemoveDeformer(mesh->GetDeformerCount() - 1);
    if (!deformer) break;
    if (auto* skin = ZnxObjectCast<ZnxSkin>(deformer)) {
      std::vector<ZnxCluster*> clusters;
      for (int32_t i = 0; i < skin->GetClusterCount(); ++i) clusters.push_back(skin->GetCluster(i));
      for (ZnxCluster* cluster : clusters) {
        if (cluster) cluster->Destroy();
      }
    }
    deformer->Destroy();
  }
  mesh->Destroy();
}

void ZnxYzrWriter::WriteDummy(ZnxNode* node, const Transform& transform) {
  (void)transform;
  const std::string& name = NodeName(node);
  if (YzrIsReferenceName(name)) {
    // A reference node carries the scene's unit: it is not written itself.
    mSceneScale = node->LclScaling.Get<ZnxVector3>()[0] * kYzrInchesPerCentimetre;
    return;
  }
  // The parentless root is written only when the ReferenceNode option asks for it.
  if (!node->GetParent() && !mOptions.referenceNode) return;
  if (IsLookAtTarget(node)) return;
  YzrObjectMotion* motion = ConvertObjectMotion(node);
  if (!motion) return;
  // The record's object name is the fixed dummy marker, while the node's own name goes into the
  // instance name, both cut to 10 characters.
  YzrCopyCut(motion->node.name, "$$$DUMMY", 10);
  YzrCopyCut(motion->instanceName, name.c_str(), 10);
  // Dummies get a unit box centred on their origin as bounds.
  for (int32_t i = 0; i < 3; ++i) {
    motion->boundsMin[i] = -0.5f;
    motion->boundsMax[i] = 0.5f;
  }
  YzrPutObjectMotion(mDatabase, motion);
  YzrReleaseObjectMotion(&motion);
}

void ZnxYzrWriter::WalkNode(ZnxNode* node) {
  const Transform transform = StaticTransform(node);
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  const int32_t type = attribute ? attribute->GetAttributeType() : ZnxNodeAttribute::eUnknown;
  const std::string& name = NodeName(node);
  switch (type) {
    case ZnxNodeAttribute::eMesh:
      if (mOptions.mesh) WriteMeshNode(node, static_cast<ZnxMesh*>(attribute), transform, mOptions.texture);
      break;
    case ZnxNodeAttribute::eNurbs: case ZnxNodeAttribute::ePatch: {
      if (!mOptions.mesh) break;
      // Surfaces are written as their tessellation, without texture coordinates.
      ZnxGeometryConverter converter(mManager);
      // The tessellation is a temporary mesh owned by the writer, destroyed right after writing so
      // the scene is not changed.
      ZnxMesh* mesh = converter.TessellateSurface(static_cast<ZnxGeometry*>(attribute));
      WriteMeshNode(node, mesh, transform, false);
      DestroyTessellation(mesh);
      break;
    }
    case ZnxNodeAttribute::eLight: {
      if (!mOptions.light) break;
      auto* light = static_cast<ZnxLight*>(attribute);
      const int32_t lightType = light->LightType.Get<int32_t>();
      // Only point and spot lights are written; other light types produce neither a record nor a
      // dummy.
      if (lightType == ZnxLight::ePoint) {
        if (YzrLight* record = ConvertOmniLight(light, transform.t, name)) {
          YzrPutOmniLight(mDatabase, record);
          YzrReleaseLight(&record);
        }
        if (YzrOmniMotion* motion = ConvertOmniMotion(node)) {
          YzrPutOmniMotion(mDatabase, motion);
          YzrReleaseOmniMotion(&motion);
        }
      } else if (lightType == ZnxLight::eSpot) {
        if (YzrLight* record = ConvertSpotLight(light, transform.t, name)) {
          YzrPutSpotLight(mDatabase, record);
          YzrReleaseLight(&record);
        }
        if (YzrSpotMotion* motion = ConvertSpotMotion(node)) {
          YzrPutSpotMotion(mDatabase, motion);
          YzrReleaseSpotMotion(&motion);
        }
      }
      break;
    }
    case ZnxNodeAttribute::eCamera: {
      if (!mOptions.camera) break;
      if (YzrCamera* record = ConvertCamera(node, static_cast<ZnxCamera*>(attribute), transform.t, name)) {
        YzrPutCamera(mDatabase, record);
        YzrReleaseCamera(&record);
      }
      if (YzrCameraMotion* motion = ConvertCameraMotion(node)) {
        YzrPutCameraMotion(mDatabase, motion);
        YzrReleaseCameraMotion(&motion);
      }
      break;
    }
    // Nodes with no attribute or any other attribute type become dummies.
    default:
      WriteDummy(node, transform);
      break;
  }
}

bool ZnxYzrWriter::WriteScene() {
  YzrInitDatabase(&mDatabase);
  if (ToolkitFailed()) return false;
  YzrCreateNewDatabase(mDatabase, kYzrMeshFile);
  if (ToolkitFailed()) return false;
  YzrInitMeshSettings(&mMeshSettings);
  if (ToolkitFailed()) return false;

  NamePass();
  mAnimationEnabled = mOptions.animation;
  // With no stack or a zero-length interval, the span becomes frame 0 to frame 100 at 30 fps, so
  // tracks always have a length.
  const bool animated = mAnimStack && mRootNode->GetAnimationInterval(mTimeSpan, mAnimStack, 0);
  if (!animated || mTimeSpan.GetStop() == mTimeSpan.GetStart()) {
    ZnxTime stop;
    stop.SetFrame(100, kYzrFileTimeMode);
    mTimeSpan.Set(ZnxTime(0), stop);
  }

  // Pre-order, children in order; without recursion, so that no hierarchy is too deep.
  std::vector<ZnxNode*> pending{mRootNode};
  // Children are pushed in reverse so child 0 is popped first, giving pre-order; the walk stops as
  // soon as a toolkit error is pending.
  while (!pending.empty() && !YzrErrorsPending()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    WalkNode(node);
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      if (ZnxNode* child = node->GetChild(i)) pending.push_back(child);
    }
  }
  if (ToolkitFailed()) return false;

  YzrMeshSettings& settings = *mMeshSettings;
  const ZnxGlobalSettings* global = mScene->GetGlobalSettings();
  const ZnxColor ambient = mOptions.ambientLight && global ? global->GetAmbientColor() : ZnxColor(0, 0, 0, 1);
  for (int32_t i = 0; i < 3; ++i) settings.ambient[i] = float(ambient[i]);
  // mSceneScale begins at inches per centimetre (Write) and is replaced by WriteDummy when a
  // reference node is met.
  settings.masterScale = mOptions.rescaling ? float(mSceneScale) : 1.0f;
  settings.shadowMapSize = 500;
  settings.rayBias = 3.0f;
  settings.shadowFilter = 3.0f;
  YzrPutMeshSettings(mDatabase, mMeshSettings);
  if (ToolkitFailed()) return false;

  YzrKeyframerSettings* keyframer = nullptr;
  YzrInitKeyframerSettings(&keyframer);
  if (keyframer) {
    // The length counts frames up to the stop time from frame 0, not stop minus start. It is
    // clamped to 0…18000: a 20000-frame take is cut to 18000, and a negative stop gives 0.
    const int64_t frames = mTimeSpan.GetStop().GetFrameCount(kYzrFileTimeMode);
    keyframer->animationLength = int32_t(std::clamp<int64_t>(frames, 0, kMaxKeyFrames));
    YzrPutKeyframerSettings(mDatabase, keyframer);
    YzrReleaseKeyframerSettings(&keyframer);
  }
  if (ToolkitFailed()) return false;
  YzrSaveDatabase(mFile, mDatabase);
  if (ToolkitFailed()) return false;
  YzrReleaseMeshSettings(&mMeshSettings);
  YzrReleaseDatabase(&mDatabase);
  // mFile is cleared before closing, so ReleaseAll no longer sees an open file and won't mark the
  // completed file as failed.
  YzrFile* file = mFile;
  mFile = nullptr;
  YzrCloseFile(file);
  return !ToolkitFailed();
}

bool ZnxYzrWriter::Write(ZnxDocument* document) {
  // Every export starts clean: an earlier failure in this thread must not fail this one.
  YzrClearErrors();
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(1, "Invalid document handle");
    return false;
  }
  if (!document->GetClassId().Is(ZnxScene::ClassId)) {
    if (mStatus) mStatus->SetCodeFormatted(1, "Document not supported");
    return false;
  }
  // Clears anything a previous export left before this one's state is set.
  ReleaseAll();
  mScene = static_cast<ZnxScene*>(document);
  mRootNode = mScene->GetRootNode();
  ChooseAnimation();
  ReadOptions();
  mSceneScale = mOptions.rescaling ? kYzrInchesPerCentimetre : 1.0;
  mMeshCounter = 0;
  mKeysCapped = false;
  if (mFileName.empty()) {
    if (mStatus) mStatus->SetCodeFormatted(1, "File not opened");
    return false;
  }
  mFile = YzrOpenFile(mFileName.c_str(), "wb");
  // Short-circuit order: WriteScene runs only once the open succeeded and the scene has a root
  // node.
  bool ok = !ToolkitFailed() && mFile && mRootNode && WriteScene();
  // The generic message is used only when no more specific one was recorded.
  if (!ok && mStatus && mStatus->GetCode() == 0) mStatus->SetCodeFormatted(1, "File not written");
  ReleaseAll();
  return ok;
}

void ZnxYzrWriter::ReleaseAll() {
  // A file left open here is incomplete: it is discarded, and what was there stays.
  if (mFile) {
    // The failed flag makes the close discard the incomplete file.
    mFile->failed = 1;
    YzrClearErrors();
    YzrCloseFile(mFile);
    mFile = nullptr;
  }
  // Leaves no toolkit error pending from the discard, so the next export starts without one.
  YzrClearErrors();
  YzrReleaseMeshSettings(&mMeshSettings);
  YzrReleaseDatabase(&mDatabase);
  for (AnimCurveCore* core : mCoreCopies) DestroyCurveCore(core);
  mCoreCopies.clear();
  // Temporaries are destroyed newest first, the reverse of their creation.
  for (auto object = mTemporaries.rbegin(); object != mTemporaries.rend(); ++object) (*object)->Destroy();
  mTemporaries.clear();
  mLimiter.Clear();
  mNames.clear();
  mLongMaterialNames.clear();
  mTextureNames.clear();
  mShortNamesTaken.clear();
  mNotified.clear();
}
