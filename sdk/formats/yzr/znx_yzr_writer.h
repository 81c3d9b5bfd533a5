#pragma once
// The YZR writer plug-in: a scene becomes a YZR mesh file through the chunk toolkit. Meshes
// (NURBS and patches tessellated) are triangulated into 16-bit records with smoothing groups
// from their normals and material groups per material and texture pair, materials carry up to
// two texture maps under 8.3 file names and their textures are copied beside the file, point
// and spot lights, cameras with the background colour, and every written node gets key-framer
// tracks sampled at 30 frames per second from frame 0. Names are cut to the format's fields
// and made unique; the scene's Y-up becomes the file's Z-up: (x, y, z) → (x, −z, y).
//
// An export leaves the scene as it was: names, texture assignments, tessellations and curve
// conversions are made on copies the writer owns and frees. The file is written beside its
// name and takes it only once complete, so a failed export leaves what was there before.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/znx_format_writer.h"
#include "sdk/utils/znx_renaming_strategy.h"

class AnimCurveCore;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxCamera;
class ZnxLight;
class ZnxMesh;
class ZnxNode;
class ZnxObject;
class ZnxProperty;
class ZnxSurfaceMaterial;
class ZnxTexture;
struct YzrCameraMotion;
struct YzrCamera;
struct YzrDatabase;
struct YzrFile;
struct YzrKeyHeader;
struct YzrLight;
struct YzrMaterial;
struct YzrMesh;
struct YzrMeshSettings;
struct YzrObjectMotion;
struct YzrOmniMotion;
struct YzrPoint;
struct YzrSpotMotion;
struct YzrTextureMap;

// Makes names short and unique across everything it has seen: nodes (10 characters) and
// materials (15) share one list. Repeats gain a counter (Cube, Cube1, Cube2); a long name is
// cut, and cut further by three when its cut form is taken (LongNodeNa, then LongNod,
// LongNod1). Every name it gives fits its limit and differs from every name given before.
class ZnxYzrNameLimiter : public ZnxNameRewriter {
 public:
  ZnxYzrNameLimiter() = default;
  ~ZnxYzrNameLimiter() override = default;

  void Clear() override;
  // The current name made unique within 10 characters.
  bool Rename(ZnxObjectName& name) override;
  ZnxNameRewriter* Clone() const override;

  // Shortens and uniquifies the name in place; true when a counter was appended. The part up
  // to and including a first "::" goes first.
  bool MakeUniqueName(ZnxString& name, int32_t limit);

 private:
  bool Taken(const std::string& name) const { return mUses.count(name) != 0; }
  std::string Record(const std::string& name);

  // Every name handed out, with the counter of repeats it has given.
  std::unordered_map<std::string, int32_t> mUses;
};

class ZnxYzrWriter : public ZnxFormatWriter {
 public:
  ZnxYzrWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxYzrWriter() override;

  using ZnxFormatWriter::FileCreate;
  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return true; }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  // The export works on copies of what it changes: nothing to prepare or to restore.
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}

  // The longest track the writer samples, in frames at 30 per second (ten minutes): a take
  // longer than that is cut there, with a notification.
  static constexpr int64_t kMaxKeyFrames = 18000;
  // The user notification entry ("Reading or writing file.") that the writer raises.
  static constexpr int32_t kNotificationEntry = 7;

  // A file name of at most 12 characters: an 8-character base and the extension; true when
  // the name was left as it was.
  static bool ShortenTextureFileName(ZnxString& name);

 private:
  struct Options {
    bool texture = true;
    bool material = true;
    bool animation = true;
    bool mesh = true;
    bool light = true;
    bool camera = true;
    bool ambientLight = true;
    bool texUvByPolygon = false;
    bool referenceNode = false;
    bool rescaling = true;
  };
  struct Transform {
    ZnxVector4 t, r, s;
  };
  // One channel to sample: the core of a scene curve (or a converted copy), values computed
  // per frame, or a constant.
  struct Channel {
    AnimCurveCore* core = nullptr;
    const std::vector<float>* frames = nullptr;
    float value = 0.0f;
    float At(uint32_t frame) const;
  };
  struct MeshView;
  class MeshRecords;

  // The plug-in (znx_yzr_writer.cpp).
  void ReadOptions();
  void ChooseAnimation();
  void NamePass();
  bool WriteScene();
  void WalkNode(ZnxNode* node);
  void WriteDummy(ZnxNode* node, const Transform& transform);
  void DestroyTessellation(ZnxMesh* mesh);
  Transform StaticTransform(ZnxNode* node);
  bool IsLookAtTarget(ZnxNode* node) const;
  bool ToolkitFailed();
  void Notify(const std::string& text);
  void ReleaseAll();

  // Names.
  const std::string& NodeName(const ZnxObject* object) const;
  const std::string& MaterialName(const ZnxSurfaceMaterial* material) const;
  bool IsObjectNode(const ZnxNode* node) const;
  std::string ObjectParentName(ZnxNode* node) const;
  std::string AttributeParentName(ZnxNode* node) const;

  // Meshes, lights and cameras (znx_yzr_writer_meshes.cpp, znx_yzr_writer_objects.cpp).
  void WriteMeshNode(ZnxNode* node, ZnxMesh* mesh, const Transform& transform, bool texture);
  bool ConvertMesh(ZnxNode* node, const MeshView& view, const Transform& transform, MeshRecords& records);
  ZnxMesh* TexturedCopy(ZnxNode* node, ZnxMesh* mesh);
  static ZnxVector4 ConvertRotation(const ZnxVector4& rotation);
  YzrLight* ConvertOmniLight(ZnxLight* light, const ZnxVector4& t, const std::string& name);
  YzrLight* ConvertSpotLight(ZnxLight* light, const ZnxVector4& t, const std::string& name);
  YzrCamera* ConvertCamera(ZnxNode* node, ZnxCamera* camera, const ZnxVector4& t, const std::string& name);

  // Materials and textures (znx_yzr_writer_materials.cpp).
  YzrMaterial* ConvertMaterial(const MeshView& view, int32_t material, int32_t texture, int32_t texture2);
  void FillTextureMap(YzrTextureMap& map, ZnxTexture* texture, bool second, const char* materialName);
  std::string TextureFileName(const std::string& path, const char* materialName);
  bool CopyTextureFile(const std::string& source, const std::string& shortName);

  // Animation (znx_yzr_writer_motion.cpp).
  YzrObjectMotion* ConvertObjectMotion(ZnxNode* node);
  YzrOmniMotion* ConvertOmniMotion(ZnxNode* node);
  YzrSpotMotion* ConvertSpotMotion(ZnxNode* node);
  YzrCameraMotion* ConvertCameraMotion(ZnxNode* node);
  uint32_t KeyCount(ZnxNode* node, bool always);
  Channel ChannelOf(ZnxProperty& property, const char* channel, double staticValue, bool objectNode);
  void VectorChannels(ZnxProperty& property, bool objectNode, Channel (&channels)[3]);
  Channel FieldOfViewChannel(ZnxCamera* camera);
  std::string TargetParentName(ZnxNode* target, const std::string& parentName) const;
  static void SetKeys(YzrKeyHeader* keys, uint32_t count);
  static void SamplePositionKeys(YzrKeyHeader* keys, YzrPoint* values, const Channel (&cores)[3], uint32_t count);
  static void SampleRotationKeys(YzrKeyHeader* keys, float* values, const Channel (&cores)[3], uint32_t count);
  static void SampleScaleKeys(YzrKeyHeader* keys, YzrPoint* values, const Channel (&cores)[3], uint32_t count);
  static void SampleColorKeys(YzrKeyHeader* keys, float* values, const Channel (&cores)[3], uint32_t count);
  static void SampleFloatKeys(YzrKeyHeader* keys, float* values, const Channel& core, uint32_t count);

  Options mOptions;
  std::string mFileName;
  YzrFile* mFile = nullptr;
  YzrDatabase* mDatabase = nullptr;
  YzrMeshSettings* mMeshSettings = nullptr;
  double mSceneScale = 1.0;
  int32_t mMeshCounter = 0;
  ZnxAnimStack* mAnimStack = nullptr;
  ZnxAnimLayer* mAnimLayer = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxNode* mRootNode = nullptr;
  ZnxTimeSpan mTimeSpan;
  bool mAnimationEnabled = true;
  bool mKeysCapped = false;

  ZnxYzrNameLimiter mLimiter;
  std::unordered_map<const ZnxObject*, std::string> mNames;
  // Generated material names too long for the format, and the names they were given instead.
  std::unordered_map<std::string, std::string> mLongMaterialNames;
  // The short file name given to each texture path, and the short names taken.
  std::unordered_map<std::string, std::string> mTextureNames;
  std::unordered_set<std::string> mShortNamesTaken;
  // Curve copies and helper objects of this export, freed at its end.
  std::vector<AnimCurveCore*> mCoreCopies;
  std::vector<ZnxObject*> mTemporaries;
  std::unordered_set<std::string> mNotified;
};
