/*
 * Runs a YZR import in a fixed order. Read checks that the document is a scene, reads the options,
 * loads the toolkit database into record lists (ReadRecords), then builds the scene (BuildScene):
 * materials, attributes, nodes, the optional root node, the hierarchy, the take and the tracks.
 * Last, it connects textures to materials. Toolkit errors wait in a pending queue: ToolkitFailed
 * moves the first one into the status, and the fetch loops stop once one is pending. The database,
 * the mesh settings and the file are released at the end of every Read, but the record lists are
 * released only by ReleaseRecords.
 */
#include "sdk/formats/yzr/znx_yzr_reader.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_material_converter.h"

namespace {

// Each option's path is this prefix plus its name, for example
// "Import|AdvOptGrp|FileFormat|Vep_yzr|Mesh".
constexpr const char* kYzrOptionGroup = "Import|AdvOptGrp|FileFormat|Vep_yzr|";
constexpr const char* kYzrTakeName = "Take 001";

// A record of the toolkit read through a getter that allocates it; null when the getter
// found nothing.
template <typename Record, typename Getter>
Record* YzrReaderFetch(Getter getter) {
  // The getter gets the address of a null pointer, so a getter that sets nothing yields null and
  // the caller skips the record.
  Record* record = nullptr;
  getter(&record);
  return record;
}

// Gives a made-up motion record the name of the object it stands for, both cut to 10 characters
// and whole, so CreateNodes finds that object again by its whole name.
template <typename Record>
void YzrReaderNameDefault(Record* record, const char* fullName) {
  YzrCopyCut(record->node.name, fullName, 10);
  record->node.fullName = YzrStrDup(fullName);
}

}  // namespace

ZnxYzrReader::ZnxYzrReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status) {
  // No status sink until Read installs mStatus, so toolkit reports made outside a read go nowhere.
  YzrSetStatusSink(nullptr);
}

ZnxYzrReader::~ZnxYzrReader() {
  // The file is closed before the records and the database are released.
  FileClose();
  ReleaseRecords();
  YzrSetStatusSink(nullptr);
}

bool ZnxYzrReader::FileOpen(const char* fileName) {
  if (!fileName) return false;
  // Closing first releases any handle left by an earlier FileOpen on the same reader.
  FileClose();
  mFileName = fileName;
  // Every read starts clean: an earlier failure in this thread must not fail this file.
  YzrClearErrors();
  mFile = YzrOpenFile(fileName, "rb");
  return true;
}

bool ZnxYzrReader::FileClose() {
  if (mFile) {
    YzrCloseFile(mFile);
    mFile = nullptr;
  }
  return true;
}

void ZnxYzrReader::ReadOptions() {
  ZnxIOSettings* settings = GetIOSettings();
  // Without settings every option is true, and a missing property also reads as true, so filter
  // and referenceNode, false in Options, become true in those cases.
  auto option = [settings](const char* name) {
    if (!settings) return true;
    const ZnxString path = ZnxString(kYzrOptionGroup) + name;
    return settings->GetBoolProp(path.CStr(), true);
  };
  mOptions.texture = option("Texture");
  mOptions.material = option("Material");
  mOptions.animation = option("Animation");
  mOptions.mesh = option("Mesh");
  mOptions.light = option("Light");
  mOptions.camera = option("Camera");
  mOptions.filter = option("Filter");
  mOptions.ambientLight = option("AmbientLight");
  mOptions.smoothGroup = option("Smoothgroup");
  mOptions.referenceNode = option("ReferenceNode");
  mOptions.rescaling = option("Rescaling");
}

bool ZnxYzrReader::ToolkitFailed() {
  if (!YzrErrorsPending()) return false;
  // The status takes the toolkit text only while its code is still 0, so the first failure
  // recorded wins; the result is true even without a status.
  if (mStatus && mStatus->GetCode() == 0) mStatus->SetCodeFormatted(1, "%s", YzrLastErrorText());
  return true;
}

bool ZnxYzrReader::Read(ZnxDocument* document) {
  YzrClearErrors();
  YzrSetStatusSink(mStatus);
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(1, "Invalid document handle");
    return false;
  }
  if (!document->GetClassId().Is(ZnxScene::ClassId)) {
    if (mStatus) mStatus->SetCodeFormatted(1, "Document not supported");
    return false;
  }
  mScene = static_cast<ZnxScene*>(document);
  ReadOptions();
  // The 2.54 factor is later multiplied by the file's master scale, for example 2.54 × 10 = 25.4.
  mSceneScale = mOptions.rescaling ? 2.54 : 1.0;
  // A file that did not open becomes a toolkit error, so the ToolkitFailed just below reports it
  // like any other.
  if (!mFile) YzrPushError(ERR_OPENING_FILE);
  ZnxReadProgress progress(mProgress);
  // This points at a local object, so it must be reset before Read returns.
  mReadProgress = &progress;
  // Short-circuit order: a pending error skips the reading, and a failed read skips the build.
  bool ok = !ToolkitFailed() && ReadRecords() && BuildScene(mScene);
  mReadProgress = nullptr;
  if (ok) {
    ZnxMaterialConverter converter(mManager, nullptr);
    converter.ConnectTexturesToMaterials(mScene);
  }
  // The database, the settings and the file go on every path, failed or not.
  YzrReleaseMeshSettings(&mMeshSettings);
  YzrReleaseDatabase(&mDatabase);
  FileClose();
  // An error raised while releasing the database or closing the file still fails the read.
  if (ToolkitFailed()) ok = false;
  YzrClearErrors();
  YzrCloseAllFiles();
  // Any nonzero status code set during the read also makes the result false.
  return ok && (!mStatus || mStatus->GetCode() == 0);
}

bool ZnxYzrReader::ReadRecords() {
  YzrInitDatabase(&mDatabase);
  if (mReadProgress) mReadProgress->BeginPhase("Reading the file", 0.0, 30.0, 1.0);
  // The database must be loaded before the mesh settings are taken from it; the master scale and
  // ambient colour come from those settings.
  YzrLoadDatabase(mFile, mDatabase);
  YzrInitMeshSettings(&mMeshSettings);
  YzrGetMeshSettings(mDatabase, &mMeshSettings);
  if (ToolkitFailed()) return false;
  const float master = mMeshSettings->masterScale;
  // A master scale that is zero, negative or not finite leaves the scale unchanged.
  if (master > 0.0f && std::isfinite(master)) mSceneScale *= master;
  std::copy(std::begin(mMeshSettings->ambient), std::end(mMeshSettings->ambient), mAmbient);

  const int32_t meshCount = YzrGetMeshCount(mDatabase);
  if (mReadProgress) mReadProgress->BeginPhase("Reading meshes", 30.0, 60.0, double(meshCount));
  // A null fetch is skipped, so mMeshes can be shorter than meshCount. Indices used later are
  // positions in mMeshes, not in the file.
  for (int32_t i = 0; i < meshCount && !YzrErrorsPending(); ++i) {
    if (mReadProgress) mReadProgress->Advance(double(i));
    if (auto* mesh = YzrReaderFetch<YzrMesh>([&](YzrMesh** r) { YzrGetMeshByIndex(mDatabase, i, r); })) {
      mMeshes.push_back(mesh);
    }
  }
  // With the light option off, no light records are read, so the light motions below are not read
  // either.
  if (mOptions.light) {
    const int32_t omniCount = YzrGetOmniLightCount(mDatabase);
    for (int32_t i = 0; i < omniCount && !YzrErrorsPending(); ++i) {
      if (auto* light = YzrReaderFetch<YzrLight>([&](YzrLight** r) { YzrGetOmniLightByIndex(mDatabase, i, r); })) {
        mOmniLights.push_back(light);
      }
    }
    const int32_t spotCount = YzrGetSpotLightCount(mDatabase);
    for (int32_t i = 0; i < spotCount && !YzrErrorsPending(); ++i) {
      if (auto* light = YzrReaderFetch<YzrLight>([&](YzrLight** r) { YzrGetSpotLightByIndex(mDatabase, i, r); })) {
        mSpotLights.push_back(light);
      }
    }
  }
  if (mOptions.camera) {
    const int32_t cameraCount = YzrGetCameraCount(mDatabase);
    for (int32_t i = 0; i < cameraCount && !YzrErrorsPending(); ++i) {
      if (auto* camera = YzrReaderFetch<YzrCamera>([&](YzrCamera** r) { YzrGetCameraByIndex(mDatabase, i, r); })) {
        mCameras.push_back(camera);
      }
    }
  }
  const int32_t materialCount = YzrGetMaterialCount(mDatabase);
  for (int32_t i = 0; i < materialCount && !YzrErrorsPending(); ++i) {
    if (auto* material =
            YzrReaderFetch<YzrMaterial>([&](YzrMaterial** r) { YzrGetMaterialByIndex(mDatabase, i, r); })) {
      mMaterials.push_back(material);
    }
  }
  // A failure among objects, lights, cameras or materials stops the read before the key-framer is
  // read.
  if (ToolkitFailed()) return false;

  const int32_t objectNodes = YzrGetObjectNodeCount(mDatabase);
  for (int32_t i = 0; i < objectNodes && !YzrErrorsPending(); ++i) {
    if (auto* motion = YzrReaderFetch<YzrObjectMotion>(
            [&](YzrObjectMotion** r) { YzrGetObjectMotionByIndex(mDatabase, i, r); })) {
      mObjectMotions.push_back(motion);
    }
  }
  // Without a key-framer every mesh still gets a node of its own.
  if (objectNodes == 0) {
    for (YzrMesh* mesh : mMeshes) {
      YzrObjectMotion* motion = nullptr;
      YzrInitObjectMotion(&motion, 0, 0, 0, 0, 0);
      YzrReaderNameDefault(motion, mesh->fullName);
      mObjectMotions.push_back(motion);
    }
  }
  if (mOptions.light) {
    // Omni motions are capped at the number of omni lights read: with 3 lights and 5 key-framer
    // nodes, only the first 3 are read. Camera motions have no such cap.
    const int32_t omniNodes = std::min<int32_t>(YzrGetOmniNodeCount(mDatabase), int32_t(mOmniLights.size()));
    for (int32_t i = 0; i < omniNodes && !YzrErrorsPending(); ++i) {
      if (auto* motion =
              YzrReaderFetch<YzrOmniMotion>([&](YzrOmniMotion** r) { YzrGetOmniMotionByIndex(mDatabase, i, r); })) {
        mOmniMotions.push_back(motion);
      }
    }
    // A file with no omni lights also has a count of 0 here, and then the loop below does nothing.
    if (omniNodes == 0) {
      for (YzrLight* light : mOmniLights) {
        YzrOmniMotion* motion = nullptr;
        YzrInitOmniMotion(&motion, 0, 0);
        YzrReaderNameDefault(motion, light->fullName);
        mOmniMotions.push_back(motion);
      }
    }
    const int32_t spotNodes = std::min<int32_t>(YzrGetSpotNodeCount(mDatabase), int32_t(mSpotLights.size()));
    for (int32_t i = 0; i < spotNodes && !YzrErrorsPending(); ++i) {
      if (auto* motion =
              YzrReaderFetch<YzrSpotMotion>([&](YzrSpotMotion** r) { YzrGetSpotMotionByIndex(mDatabase, i, r); })) {
        mSpotMotions.push_back(motion);
      }
    }
    if (spotNodes == 0) {
      for (YzrLight* light : mSpotLights) {
        YzrSpotMotion* motion = nullptr;
        YzrInitSpotMotion(&motion, 0, 0, 0, 0, 0, 0);
        YzrReaderNameDefault(motion, light->fullName);
        mSpotMotions.push_back(motion);
      }
    }
  }
  if (mOptions.camera) {
    const int32_t cameraNodes = YzrGetCameraNodeCount(mDatabase);
    for (int32_t i = 0; i < cameraNodes && !YzrErrorsPending(); ++i) {
      if (auto* motion = YzrReaderFetch<YzrCameraMotion>(
              [&](YzrCameraMotion** r) { YzrGetCameraMotionByIndex(mDatabase, i, r); })) {
        mCameraMotions.push_back(motion);
      }
    }
    if (cameraNodes == 0) {
      for (YzrCamera* camera : mCameras) {
        YzrCameraMotion* motion = nullptr;
        YzrInitCameraMotion(&motion, 0, 0, 0, 0);
        YzrReaderNameDefault(motion, camera->fullName);
        mCameraMotions.push_back(motion);
      }
    }
  }
  return !ToolkitFailed();
}

void ZnxYzrReader::ReleaseRecords() {
  // Each record is released through its address, and then every list is emptied.
  for (YzrMesh*& r : mMeshes) YzrReleaseMesh(&r);
  for (YzrObjectMotion*& r : mObjectMotions) YzrReleaseObjectMotion(&r);
  for (YzrMaterial*& r : mMaterials) YzrReleaseMaterial(&r);
  for (YzrLight*& r : mOmniLights) YzrReleaseLight(&r);
  for (YzrLight*& r : mSpotLights) YzrReleaseLight(&r);
  for (YzrOmniMotion*& r : mOmniMotions) YzrReleaseOmniMotion(&r);
  for (YzrSpotMotion*& r : mSpotMotions) YzrReleaseSpotMotion(&r);
  for (YzrCamera*& r : mCameras) YzrReleaseCamera(&r);
  for (YzrCameraMotion*& r : mCameraMotions) YzrReleaseCameraMotion(&r);
  mMeshes.clear();
  mObjectMotions.clear();
  mMaterials.clear();
  mOmniLights.clear();
  mSpotLights.clear();
  mOmniMotions.clear();
  mSpotMotions.clear();
  mCameras.clear();
  mCameraMotions.clear();
  YzrReleaseMeshSettings(&mMeshSettings);
  YzrReleaseDatabase(&mDatabase);
}

bool ZnxYzrReader::CreateAttributes() {
  // One mesh attribute per record, including empty ones, keeps these lists in the same order as
  // mMeshes for CreateNodes' name index.
  mMeshAttributes.assign(mMeshes.size(), nullptr);
  mPendingMaterials.assign(mMeshes.size(), {});
  mPivotApplied.assign(mMeshes.size(), false);
  if (mReadProgress) mReadProgress->BeginPhase("Building meshes", 60.0, 100.0, double(mMeshes.size()));
  for (size_t i = 0; i < mMeshes.size(); ++i) {
    if (mReadProgress) mReadProgress->Advance(double(i));
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
    mMeshAttributes[i] = mesh;
    // A record with no faces keeps an empty mesh and is not converted.
    if (mesh && mMeshes[i]->faceCount > 0) ConvertMesh(*mMeshes[i], mesh, int32_t(i));
  }
  if (mReadProgress) mReadProgress->EndPhase();
  CreateLightAndCameraAttributes();
  return true;
}

bool ZnxYzrReader::BuildScene(ZnxScene* scene) {
  // With the ambient-light option off, the scene's ambient colour is black.
  const ZnxColor ambient = mOptions.ambientLight ? ZnxColor(mAmbient[0], mAmbient[1], mAmbient[2], 1.0)
                                                 : ZnxColor(0.0, 0.0, 0.0, 1.0);
  if (ZnxGlobalSettings* global = scene->GetGlobalSettings()) global->SetAmbientColor(ambient);

  YzrBackground* background = nullptr;
  YzrInitBackground(&background);
  YzrGetBackground(mDatabase, &background);
  const ZnxVector3 solid(background->solid[0], background->solid[1], background->solid[2]);
  YzrReleaseBackground(&background);
  // The file's solid background colour goes to all seven producer cameras that exist.
  if (ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings()) {
    for (ZnxCamera* camera :
         {cameras->GetCameraProducerBack(), cameras->GetCameraProducerBottom(), cameras->GetCameraProducerFront(),
          cameras->GetCameraProducerLeft(), cameras->GetCameraProducerPerspective(),
          cameras->GetCameraProducerRight(), cameras->GetCameraProducerTop()}) {
      if (camera) camera->BackgroundColor.Set(solid);
    }
  }
  // Materials are converted only when the option is on, and their failure ends the build before
  // any mesh is made.
  if (mOptions.material && !ConvertMaterials()) return false;
  if (!CreateAttributes()) return false;
  if (!CreateNodes()) return false;
  // The root node is made after the nodes but before AttachNodes, so TopNode returns it and
  // parentless nodes go under it. The scale sits on this node, while PositionScale returns 1.
  if (mOptions.referenceNode) {
    mRootNode = ZnxNode::Create(mManager, "Znx_Root");
    if (!mRootNode) return false;
    scene->GetRootNode()->AddChild(mRootNode);
    mRootNode->LclScaling.Set(ZnxVector3(mSceneScale, mSceneScale, mSceneScale));
  }
  AttachNodes();
  // If the stack or the layer cannot be made, animation is switched off, but mTake may still be
  // set.
  if (mOptions.animation) {
    mTake = ZnxAnimStack::Create(scene, kYzrTakeName);
    mBaseLayer = mTake ? ZnxAnimLayer::Create(scene, "Base Layer") : nullptr;
    if (mBaseLayer) {
      mTake->AddMember(mBaseLayer);
    } else {
      mOptions.animation = false;
    }
  }
  // Only a failure in the object tracks fails the build; light and camera tracks return nothing.
  if (!ConvertObjectTracks()) return false;
  ConvertOmniTracks();
  ConvertSpotTracks();
  ConvertCameraTracks();
  if (mTake) {
    ZnxTimeSpan span;
    // With no animated node, the take gets a fixed span from 0 to 150 in a 30 fps time mode.
    const bool animated = scene->GetRootNode()->GetAnimationInterval(span, mTake);
    if (!animated) {
      const int32_t mode = ZnxTime::TimeModeFromFrameRate(30.0, 0.001);
      ZnxTime start;
      ZnxTime stop;
      start.SetTime(0, 0, 0, 0, 0, mode);
      stop.SetTime(0, 0, 0, 150, 0, mode);
      span.Set(start, stop);
    }
    ZnxTakeInfo info;
    info.mName = mTake->GetName();
    info.mLocalTimeSpan = span;
    info.mReferenceTimeSpan = span;
    // The take made here becomes the active one.
    scene->ActiveAnimStackName.Set<ZnxString>(info.mName);
    scene->SetTakeInfo(info);
  }
  return true;
}
