// The road of a scene file through the viewer: import, preparation, measuring and listing,
// and the teardown before the next one.
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include "platform/readable_file.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_private_temp_folder.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_system_unit_conversion.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/acclaim_pairs.h"
#include "viewer/display_object.h"
#include "viewer/error_text.h"
#include "viewer/graphics_startup_desc.h"
#include "viewer/scene_renderer.h"
#include "viewer/texture_cache.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_core.h"

const char* const kImportSceneName = "File";
const char* const kEmptySceneName = "Empty Scene";

namespace {

// A fresh folder of the user's own (mode 0700) for what a reader unpacks while it imports one
// scene (an archive's content, embedded media); removed with the scene. Empty on failure.
ZnxString MakeSceneFolder() {
  ZnxString pattern = ZnxPathUtils::GetTempFolder() + "vistrel-scene-XXXXXX";
  return mkdtemp(pattern.Buffer()) ? pattern : ZnxString();
}

// Camera nodes that are never offered in the camera list.
const char* const kExcludedCameraNames[] = {
    "Producer Perspective", "Producer Top",    "Producer Front", "Producer Back",
    "Producer Right",       "Producer Left",   "Producer Bottom", "Camera Switcher",
};

bool IsExcludedCameraName(const char* name) {
  for (const char* excluded : kExcludedCameraNames) {
    if (ZnxString(name ? name : "") == excluded) return true;
  }
  return false;
}

// Removes every occurrence of the character.
void RemoveCharacter(ZnxString& text, char character) {
  std::string kept;
  for (const char* p = text.Buffer(); *p; ++p) {
    if (*p != character) kept += *p;
  }
  text = kept.c_str();
}

double ReadDouble(const ZnxProperty& property) { return property.Get<double>(); }

bool HidesItself(ZnxNode* node) {
  return !node->Show.Get<bool>() || ReadDouble(node->Visibility) < 0.5;
}

bool PassesHidingOn(ZnxNode* node) {
  return ReadDouble(node->Visibility) < 0.5 && node->VisibilityInheritance.Get<bool>();
}

void SetShowIfChanged(ZnxNode* node, bool show) {
  if (node->Show.Get<bool>() != show) node->Show.Set<bool>(show);
}

const char* CameraListName(ZnxCamera* camera) {
  ZnxNode* node = camera->GetNode(0);
  return node ? node->GetName() : camera->GetName();
}

}  // namespace

void ViewerCore::CollectHiddenNodes(ZnxNode* start, bool hiddenByParent,
                                    ZnxArray<ZnxNode*>& nodes) {
  if (!start) return;
  // Nodes already in the array are not added again; the set mirrors it for speed.
  std::unordered_set<ZnxNode*> listed(nodes.begin(), nodes.end());
  std::unordered_set<ZnxNode*> visited;
  std::vector<std::pair<ZnxNode*, bool>> pending{{start, hiddenByParent}};
  while (!pending.empty()) {
    auto [node, parentHidden] = pending.back();
    pending.pop_back();
    if (!visited.insert(node).second) continue;
    if ((HidesItself(node) || parentHidden) && listed.insert(node).second) nodes.Add(node);
    bool childHidden = parentHidden || PassesHidingOn(node);
    // Pushed in reverse so that children are visited in child order.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      ZnxNode* child = node->GetChild(i);
      if (child) pending.emplace_back(child, childHidden);
    }
  }
}

void ViewerCore::SetSceneBounds(const ZnxVector4& lower, const ZnxVector4& upper) {
  const double x0 = lower[0], y0 = lower[1], z0 = lower[2];
  const double x1 = upper[0], y1 = upper[1], z1 = upper[2];
  const ZnxVector4 corners[8] = {
      {x0, y0, z0, 1}, {x0, y0, z1, 1}, {x0, y1, z0, 1}, {x0, y1, z1, 1},
      {x1, y1, z1, 1}, {x1, y1, z0, 1}, {x1, y0, z1, 1}, {x1, y0, z0, 1},
  };
  mSceneBounds.Clear();
  for (const ZnxVector4& corner : corners) mSceneBounds.Add(corner);
}

bool ViewerCore::OnImportProgress(void* core, float percent, const char* text) {
  ViewerCore* self = static_cast<ViewerCore*>(core);
  self->mLoadProgress = percent;
  self->mLoadProgressText = text ? text : "";
  self->FireEvent(kEventPumpFrame);
  // The import goes on whatever the frame did.
  return true;
}

bool ViewerCore::LoadScene(const char* utf8Path) {
  mPlaying = false;
  mReady = false;
  mLoadProgress = 0.0f;
  mLoadProgressText = "";
  mLoadError = "";
  mLoadMessage.clear();
  bool result = true;
  if (!utf8Path || !*utf8Path) {
    ClearScene();
  } else {
    ZnxString path(utf8Path);
    RemoveCharacter(path, '"');
    path = ZnxPathUtils::Clean(path.Buffer());
    // An Acclaim skeleton and its motion are read together, skeleton first, with one set of
    // options, whichever of the two was opened.
    ZnxString first = path, second;
    if (IsAcclaimSkeletonPath(path.Buffer())) {
      second = FindAcclaimMotion(path.Buffer());
    } else if (IsAcclaimMotionPath(path.Buffer())) {
      first = FindAcclaimSkeleton(path.Buffer());
      second = path;
      if (first.IsEmpty()) std::swap(first, second);
    }
    // A path that names no file the user can read is explained in the file system's words, the
    // same for every format; the readers' own messages are for files they could open.
    std::string unreadable;
    const bool readable = vistrel::platform::CanReadRegularFile(path.Buffer(), unreadable);
    ZnxIOSettings* pairSettings = second.IsEmpty() ? nullptr : ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxImporter* importer = ZnxImporter::Create(mManager, "");
    if (!importer) return false;
    const ZnxString sceneFolder = MakeSceneFolder();
    // Never the shared temporary folder: names there can be planted by another user.
    importer->SetMediaFolder(sceneFolder.IsEmpty() ? ZnxPrivateTempFolder().CStr() : sceneFolder.CStr());
    if (!readable || first.IsEmpty() || !importer->Initialize(first.Buffer(), -1, pairSettings)) {
      mLoadError = readable ? importer->GetStatus().GetErrorString() : ZnxString(unreadable.c_str());
      importer->Destroy();
      if (!sceneFolder.IsEmpty()) ZnxPathUtils::Delete(sceneFolder.CStr());
      result = false;
      // The scene in place stays; it is listed again below from its own defaults.
      mTakes.Clear();
      mCameras.Clear();
      mDrawnNodes.Clear();
      if (mRenderer) {
        mRenderer->SetCamera(nullptr);
        mRenderer->BuildDrawLists();
      }
    } else {
      // Two frames of the loading screen before the import blocks the loop.
      if (mUiMovieManager) {
        mUiMovieManager->SetScreensVisible(kScreensLoading);
        FireEvent(kEventPumpFrame);
        FireEvent(kEventPumpFrame);
      }
      ClearScene();
      mSceneFolder = sceneFolder;
      mScene = ZnxScene::Create(mManager, kImportSceneName);
      if (!mScene) {
        importer->Destroy();
        return false;
      }
      importer->SetProgressListener(&ViewerCore::OnImportProgress, this);
      result = importer->Import(mScene);
      if (!result) mLoadError = importer->GetStatus().GetErrorString();
      mScene->SetName(ZnxPathUtils::GetFileName(path.Buffer(), true).Buffer());
      if (mUiMovieManager) mUiMovieManager->SetScreensVisible(kScreensNormal);
      importer->Destroy();
      if (result && !second.IsEmpty()) result = ImportSecondFile(second.Buffer(), pairSettings);
      // What a failed read left is no scene to prepare: it may hold half-built objects, or a
      // hierarchy the read refused. The empty scene takes its place; the error stays.
      if (!result) ClearScene();
    }
    // The skeleton the motion landed on goes with the options.
    if (pairSettings) pairSettings->Destroy();
  }
  // A failure that looked like nothing happened would pass for a success: the reason is shown.
  if (!result) mLoadMessage = OneLineText(SceneOpenErrorText(utf8Path, mLoadError.Buffer()));
  if (!mScene) {
    mScene = ZnxScene::Create(mManager, kEmptySceneName);
    if (!mScene) return false;
  }
  OnSceneLoaded();
  return result;
}

bool ViewerCore::ImportSecondFile(const char* path, ZnxIOSettings* settings) {
  ZnxImporter* importer = ZnxImporter::Create(mManager, "");
  if (!importer) return false;
  importer->SetProgressListener(&ViewerCore::OnImportProgress, this);
  const bool read = importer->Initialize(path, -1, settings) && importer->Import(mScene);
  if (!read) mLoadError = importer->GetStatus().GetErrorString();
  importer->Destroy();
  return read;
}

void ViewerCore::PrepareScene(ZnxScene* scene) {
  if (!scene) return;
  // Producer cameras: made when none of the seven exist. A scene holding some but not all of
  // them gets all seven made afresh, since the steps below need the four the viewer lists.
  ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
  if (cameras) {
    bool all = cameras->GetCameraProducerPerspective() && cameras->GetCameraProducerBottom() &&
               cameras->GetCameraProducerTop() && cameras->GetCameraProducerFront() &&
               cameras->GetCameraProducerBack() && cameras->GetCameraProducerRight() &&
               cameras->GetCameraProducerLeft();
    if (!all) cameras->CreateProducerCameras();
    const std::pair<ZnxCamera*, const char*> names[] = {
        {cameras->GetCameraProducerPerspective(), "Perspective"},
        {cameras->GetCameraProducerTop(), "Top"},
        {cameras->GetCameraProducerFront(), "Front"},
        {cameras->GetCameraProducerLeft(), "Left"},
    };
    for (const auto& [camera, name] : names) {
      ZnxNode* node = camera ? camera->GetNode(0) : nullptr;
      if (node) node->SetName(name);
    }
  }

  // Hidden nodes: by their own visibility, by inherited visibility and by display layers.
  ZnxArray<ZnxNode*> hidden;
  if (ZnxNode* root = scene->GetRootNode()) {
    int32_t count = root->GetSourceObjectCount<ZnxNode>();
    for (int32_t i = 0; i < count; ++i) {
      ZnxNode* child = root->GetSourceObject<ZnxNode>(i);
      if (child) CollectHiddenNodes(child, PassesHidingOn(child), hidden);
    }
  }
  int32_t layerCount = scene->GetSourceObjectCount<ZnxDisplayLayer>();
  for (int32_t i = 0; i < layerCount; ++i) {
    ZnxDisplayLayer* layer = scene->GetSourceObject<ZnxDisplayLayer>(i);
    if (!layer || layer->Show.Get<bool>()) continue;
    for (int32_t m = 0; m < layer->GetMemberCount(); ++m) {
      if (ZnxNode* node = ZnxObjectCast<ZnxNode>(layer->GetMember(m))) hidden.Add(node);
    }
  }
  for (ZnxNode* node : hidden) SetShowIfChanged(node, false);

  // Y up, right-handed, in centimetres.
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  if (settings) {
    ZnxAxisSystem target(ZnxAxisSystem::eYAxis, ZnxAxisSystem::eParityOdd,
                         ZnxAxisSystem::eRightHanded);
    if (settings->GetAxisSystem() != target) target.ConvertScene(scene);
    if (settings->GetSystemUnit().GetScaleFactor() != 1.0) {
      ZnxConvertSceneUnits(ZnxSystemUnit(1.0, 1.0), scene, ZnxSystemUnit::DefaultConversionOptions);
    }
  }
  // Clean, triangulated, single-material meshes, re-centred when far from the origin. The
  // converter skips what it cannot use; its results do not stop the preparation.
  ZnxGeometryConverter converter(scene->GetManager());
  converter.RemoveBadPolygonsFromMeshes(scene, nullptr);
  converter.TriangulateScene(scene, true, false);
  converter.SplitMeshesPerMaterial(scene, true);
  converter.RecenterScene(scene, 10000.0);
  scene->Compact();
}

void ViewerCore::OnSceneLoaded() {
  if (!mScene) return;
  PrepareScene(mScene);

  // Bounds: at least x and z from -1001 to 1001 and y from -1 to 1, so that the grid and
  // an empty scene still frame sensibly. Nodes without geometry count with their positions, as
  // when the scene is framed.
  ZnxVector4 lower(0, 0, 0, 1), upper(0, 0, 0, 1), center;
  if (!mScene->ComputeContentBoundingBox(lower, upper, center, false, ZnxTime(ZnxTime::kInfinite))) {
    lower = ZnxVector4(0, 0, 0, 1);
    upper = ZnxVector4(0, 0, 0, 1);
  }
  const double lowest[3] = {-1001.0, -1.0, -1001.0};
  const double highest[3] = {1001.0, 1.0, 1001.0};
  for (int32_t i = 0; i < 3; ++i) {
    lower[i] = std::min(lower[i], lowest[i]);
    upper[i] = std::max(upper[i], highest[i]);
  }
  SetSceneBounds(lower, upper);

  // Takes, in scene order; the one named by "ActiveAnimStackName" (the last of that name) is
  // selected, else the first.
  mTakes.Clear();
  ZnxAnimStack* selectedTake = nullptr;
  ZnxString activeName = mScene->ActiveAnimStackName.Get<ZnxString>();
  int32_t stackCount = mScene->GetSourceObjectCount<ZnxAnimStack>();
  for (int32_t i = 0; i < stackCount; ++i) {
    ZnxAnimStack* stack = mScene->GetSourceObject<ZnxAnimStack>(i);
    if (!stack) continue;
    mTakes.Add(stack);
    if (!activeName.IsEmpty() && ZnxString(stack->GetName()) == activeName.Buffer()) {
      selectedTake = stack;
    }
  }
  if (!selectedTake && mTakes.GetCount() > 0) selectedTake = mTakes[0];

  // Cameras: the four producer views, then the scene's perspective cameras.
  mCameras.Clear();
  std::unordered_set<ZnxCamera*> listed;
  auto listCamera = [&](ZnxCamera* camera) {
    if (camera && listed.insert(camera).second) mCameras.Add(camera);
  };
  if (ZnxGlobalCameraSettings* producers = mScene->GetGlobalCameraSettings()) {
    listCamera(producers->GetCameraProducerPerspective());
    listCamera(producers->GetCameraProducerTop());
    listCamera(producers->GetCameraProducerFront());
    listCamera(producers->GetCameraProducerLeft());
  }
  int32_t cameraCount = mScene->GetSourceObjectCount<ZnxCamera>();
  for (int32_t i = 0; i < cameraCount; ++i) {
    ZnxCamera* camera = mScene->GetSourceObject<ZnxCamera>(i);
    if (!camera || camera->CameraProjectionType.Get<int32_t>() != ZnxCamera::ePerspective) continue;
    ZnxNode* node = camera->GetNode(0);
    if (IsExcludedCameraName(node ? node->GetName() : nullptr)) continue;
    listCamera(camera);
  }

  ZnxString defaultCamera;
  if (ZnxGlobalSettings* settings = mScene->GetGlobalSettings()) {
    defaultCamera = settings->GetDefaultCamera();
  }
  mSelectedCamera = nullptr;
  for (ZnxCamera* camera : mCameras) {
    if (!defaultCamera.IsEmpty() && ZnxString(CameraListName(camera)) == defaultCamera.Buffer()) {
      mSelectedCamera = camera;
      break;
    }
  }
  if (!mSelectedCamera && mCameras.GetCount() > 0) mSelectedCamera = mCameras[0];
  if (!mSelectedCamera) return;

  for (ZnxCamera* camera : mCameras) {
    camera->NearPlane.Set<double>(1.0);
    camera->FarPlane.Set<double>(1000.0);
    if (camera->CameraProjectionType.Get<int32_t>() == ZnxCamera::ePerspective) {
      camera->UpVector.Set<ZnxVector3>(ZnxVector3(0.0, 1.0, 0.0));
    }
  }

  if (!mCameraManipulator) {
    mCameraManipulator = ZnxCameraManipulator::Create(mScene, "ZnxPlayerCameraManipulator");
  }
  if (mCameraManipulator) {
    ZnxProperty& camera = mCameraManipulator->Camera;
    if (camera.NotifySetRequest()) {
      camera.DisconnectAllSources();
      camera.ConnectSource(mSelectedCamera);
      camera.NotifySetDone();
    }
    if (mRenderer) {
      const GraphicsStartupDesc& desc = mRenderer->GetStartupDesc();
      mCameraManipulator->ViewportWidth.Set(&desc.viewport.width, 11, true);
      mCameraManipulator->ViewportHeight.Set(&desc.viewport.height, 11, true);
    }
  }

  if (ZnxGlobalSettings* settings = mScene->GetGlobalSettings()) {
    mTimeMode = settings->GetTimeMode();
    ZnxTime::SetGlobalTimeMode(mTimeMode, 0.0);
  }

  FireEvent(kEventSceneLoaded);

  if (!mRenderer) return;
  mDrawnNodes.Clear();
  int32_t nodeCount = mScene->GetSourceObjectCount<ZnxNode>();
  ZnxNode* root = mScene->GetRootNode();
  for (int32_t i = 0; i < nodeCount; ++i) {
    ZnxNode* node = mScene->GetSourceObject<ZnxNode>(i);
    if (!node || node == root || !node->Show.Get<bool>()) continue;
    mDrawnNodes.Add(node);
    SceneDisplayObject* display = mRenderer->GetDisplayObject(node);
    if (!display || !display->IsValid()) {
      ClearScene();
      LoadScene(nullptr);
      return;
    }
  }
  mRenderer->BuildDrawLists();
  mRenderer->SetCamera(mSelectedCamera);
  SetCurrentTake(selectedTake);
  FireEvent(kEventRefreshScreens);
  mReady = true;
}

void ViewerCore::ClearScene() {
  mReady = false;
  mPolygonCount = 0;
  // What was unpacked for the scene goes with it; the scene may have loaded textures from it
  // until now.
  if (!mSceneFolder.IsEmpty()) {
    ZnxPathUtils::Delete(mSceneFolder.CStr());
    mSceneFolder.Clear();
  }
  if (!mScene) return;
  SetCurrentTake(nullptr);
  mTakes.Clear();
  if (mRenderer) mRenderer->SetCamera(nullptr);
  if (mCameraManipulator) {
    mCameraManipulator->Destroy();
    mCameraManipulator = nullptr;
  }
  mSelectedCamera = nullptr;
  mDrawnNodes.Clear();
  TextureCache::Clear();
  for (ZnxCamera* camera : mCameras) {
    DestroyDisplayObjects(camera->GetNode(0));
    DestroyDisplayObjects(camera);
  }
  mCameras.Clear();
  // The draw lists point at display objects that are about to go.
  if (mRenderer) mRenderer->BuildDrawLists();
  DestroyDisplayObjects(mScene);
  mScene->Destroy();
  mScene = nullptr;
}
