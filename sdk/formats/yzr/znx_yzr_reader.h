#pragma once
// The YZR reader plug-in. It reads the file through the YZR chunk toolkit into records (meshes,
// materials, lights, cameras and key-framer motions), then builds the scene from them: Phong
// materials with file textures, meshes split by smoothing group, lights and cameras with
// look-at targets, the key-framer hierarchy with pivots, and TCB curves in the take
// "Take 001". YZR files are Z-up: positions (x, y, z) become (x, z, -y), and lengths are
// scaled by 2.54 times the file's master scale, either on a root node "Znx_Root" (the
// "ReferenceNode" option) or on every position.
//
// Objects and key-framer nodes are matched by their whole names; the toolkit's records also
// carry the shortened names the format's own tools use.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_reader.h"

class ZnxAnimCurve;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxCamera;
class ZnxFileTexture;
class ZnxLight;
class ZnxMarker;
class ZnxMesh;
class ZnxNode;
class ZnxProperty;
class ZnxReadProgress;
class ZnxScene;
class ZnxSurfaceMaterial;
struct YzrCamera;
struct YzrCameraMotion;
struct YzrDatabase;
struct YzrFile;
struct YzrKeyHeader;
struct YzrLight;
struct YzrMaterial;
struct YzrMesh;
struct YzrMeshSettings;
struct YzrObjectMotion;
struct YzrOmniMotion;
struct YzrSpotMotion;
struct YzrTextureMap;
struct YzrTrack;

class ZnxYzrReader : public ZnxFormatReader {
 public:
  ZnxYzrReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxYzrReader() override;

  // Opens the file with the toolkit; a file that cannot be opened fails in Read.
  bool FileOpen(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return true; }
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument* document) override;
  // The importer's progress: a read reports the file loaded, then each mesh taken and built.
  void SetProgress(ZnxProgress* progress) override { mProgress = progress; }

  virtual bool BuildScene(ZnxScene* scene);
  virtual bool CreateAttributes();

  // The user notification entry ("Reading or writing file.") that this reader raises.
  static constexpr int32_t kNotificationEntry = 7;

  struct TexturePair {
    ZnxFileTexture* first = nullptr;
    ZnxFileTexture* second = nullptr;
  };

 private:
  struct Options {
    bool texture = true;
    bool material = true;
    bool animation = true;
    bool mesh = true;
    bool light = true;
    bool camera = true;
    bool filter = false;
    bool ambientLight = true;
    bool smoothGroup = true;
    bool referenceNode = false;
    bool rescaling = true;
  };

  // Reading the records (znx_yzr_reader.cpp).
  void ReadOptions();
  bool ReadRecords();
  // Records a pending toolkit error in the status; true when one was pending.
  bool ToolkitFailed();
  void ReleaseRecords();

  // Meshes (znx_yzr_meshes.cpp).
  bool ConvertMesh(const YzrMesh& record, ZnxMesh* mesh, int32_t meshIndex);
  void FailInvalidData();

  // Materials and textures (znx_yzr_materials.cpp).
  bool ConvertMaterials();
  ZnxFileTexture* MakeTexture(const YzrTextureMap& map, int32_t materialIndex, bool second);
  void SetTextureProperties(ZnxFileTexture* texture, const YzrTextureMap& map, bool first);
  ZnxString TexturePath(const char* mapName) const;
  void Notify(const ZnxString& text);

  // Lights, cameras, nodes and hierarchy (znx_yzr_nodes.cpp).
  void CreateLightAndCameraAttributes();
  bool CreateNodes();
  ZnxNode* MakeNode(const std::string& name);
  ZnxNode* TopNode() const;
  // Puts the node under the node of that name; false (and under the top node) when there is
  // none or it cannot take the child.
  bool AttachTo(ZnxNode* node, const char* parentName);
  void AttachNodes();

  // Tracks (znx_yzr_tracks.cpp).
  bool ConvertObjectTracks();
  void ConvertOmniTracks();
  void ConvertSpotTracks();
  void ConvertCameraTracks();
  bool ConvertPositionTrack(ZnxNode* node, const YzrTrack& track);
  bool ConvertRotationTrack(ZnxNode* node, const YzrTrack& track);
  bool ConvertScaleTrack(ZnxNode* node, const YzrTrack& track);
  bool ConvertColorTrack(ZnxNode* node, const YzrTrack& track);
  bool ConvertScalarTrack(ZnxProperty& property, const YzrTrack& track, float defaultValue);
  // Writes the accepted keys (frames rising) of a track into the curves; `value` gives the
  // converted components of key k.
  template <typename Value>
  void WriteKeys(ZnxAnimCurve** curves, int32_t curveCount, const YzrTrack& track, Value value);
  bool AnimationOn() const { return mOptions.animation && mBaseLayer; }
  double PositionScale() const { return mOptions.referenceNode ? 1.0 : mSceneScale; }

  Options mOptions;
  YzrFile* mFile = nullptr;
  YzrDatabase* mDatabase = nullptr;
  YzrMeshSettings* mMeshSettings = nullptr;
  double mSceneScale = 1.0;
  float mAmbient[3] = {0.0f, 0.0f, 0.0f};
  ZnxString mFileName;
  ZnxProgress* mProgress = nullptr;
  ZnxReadProgress* mReadProgress = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxNode* mRootNode = nullptr;
  ZnxAnimStack* mTake = nullptr;
  ZnxAnimLayer* mBaseLayer = nullptr;

  std::vector<YzrMesh*> mMeshes;
  std::vector<ZnxMesh*> mMeshAttributes;
  // Materials of each mesh in the order of their indices, connected when the mesh meets its
  // first node; whether a mesh's pivot correction was made.
  std::vector<std::vector<ZnxSurfaceMaterial*>> mPendingMaterials;
  std::vector<bool> mPivotApplied;
  std::vector<YzrObjectMotion*> mObjectMotions;
  std::vector<ZnxNode*> mObjectNodes;
  std::vector<YzrMaterial*> mMaterials;
  std::vector<TexturePair> mTexturePairs;
  std::unordered_map<std::string, size_t> mTextureByMaterial;
  // The Phong materials made from the records, by name (the first of a name wins).
  std::unordered_map<std::string, ZnxSurfaceMaterial*> mMaterialObjects;
  std::vector<YzrLight*> mOmniLights;
  std::vector<ZnxLight*> mOmniAttributes;
  std::vector<YzrOmniMotion*> mOmniMotions;
  std::vector<ZnxNode*> mOmniNodes;
  // The light record each omni, spot and camera node took its attribute from; -1 for none.
  std::vector<int32_t> mOmniMatch;
  std::vector<int32_t> mSpotMatch;
  std::vector<YzrLight*> mSpotLights;
  std::vector<ZnxLight*> mSpotAttributes;
  std::vector<ZnxMarker*> mSpotTargets;
  std::vector<YzrSpotMotion*> mSpotMotions;
  std::vector<ZnxNode*> mSpotNodes;
  std::vector<ZnxNode*> mSpotTargetNodes;
  std::vector<YzrCamera*> mCameras;
  std::vector<YzrCameraMotion*> mCameraMotions;
  std::vector<ZnxCamera*> mCameraAttributes;
  std::vector<ZnxMarker*> mCameraTargets;
  std::vector<ZnxNode*> mCameraNodes;
  std::vector<ZnxNode*> mCameraTargetNodes;
  // Every node this reader made, by name (the first of a name wins), for parent look-ups.
  std::unordered_map<std::string, ZnxNode*> mNodesByName;
  std::vector<std::string> mNotified;
};
