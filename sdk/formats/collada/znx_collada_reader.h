#pragma once
// The Collada reader plug-in. FileOpen parses a COLLADA 1.4.1 document (older and newer
// versions with a warning) and lists its animation clips as takes; Read builds the scene in
// the file's own axis system and unit: global settings and document information from the
// asset, the library index, the visual scene with its nodes, transforms, geometries and
// instances, cameras, lights, materials with their effects, textures and images, controllers
// (skins and morphs) and animation curves, display layers, then the passes that wait for every
// node (skins with their bind poses, look-at targets, the visual scene's unit). Problems that fail the read set the status; every other problem is
// a detail of the user notification's "Reading or writing file." entry, prefixed "ERROR: " or
// "Warning: ", and the element concerned is skipped.
//
// Numbers are read without the C library's locale, so a read never changes the process's
// numeric locale and readers may run on several threads at once.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_param_scope.h"
#include "sdk/formats/collada/znx_collada_source.h"
#include "sdk/io/znx_format_reader.h"

struct _xmlNode;
struct _xmlDoc;
class ZnxAffineMatrix;
class ZnxAnimLayer;
class ZnxCamera;
class ZnxDisplayLayer;
class ZnxReadProgress;
class ZnxFileTexture;
class ZnxGeometry;
class ZnxGeometryBase;
class ZnxGlobalSettings;
class ZnxLight;
class ZnxLine;
class ZnxMesh;
class ZnxNode;
class ZnxObject;
class ZnxProperty;
class ZnxSurfaceMaterial;

class ZnxColladaReader : public ZnxFormatReader {
 public:
  // The libraries, in the order the library index walks them.
  enum ELibrary : int32_t {
    eLibraryEffects,
    eLibraryMaterials,
    eLibraryImages,
    eLibraryGeometries,
    eLibraryControllers,
    eLibraryLights,
    eLibraryCameras,
    eLibraryNodes,
    eLibraryAnimations,
    eLibraryCount
  };
  struct LibraryPair {
    const char* mLibrary;
    const char* mElement;
  };
  // One indexed library element and what was made of it.
  struct LibraryRecord {
    _xmlNode* mElement = nullptr;
    // Made on the first request; never kept for library nodes.
    ZnxObject* mObject = nullptr;
    // Every geometry made from a "geometry" element: the mesh first, then the lines.
    std::vector<ZnxObject*> mObjects;
  };
  struct ClipRecord {
    ZnxString mId;
    std::set<std::string> mAnimations;
    ZnxAnimLayer* mLayer = nullptr;
    // The clip's "start" and "end" in seconds; an end before the start when it gives none.
    double mStart = 0.0;
    double mEnd = -1.0;
  };

  // Nodes nested deeper than this, through "node" children or "instance_node" copies, are
  // skipped: the node reader recurses once per level.
  static constexpr int32_t kMaxNodeDepth = 512;
  // Nodes one document may make: its own "node" elements, copies of library nodes included,
  // are capped at a base plus a share per element, so a few nested "instance_node" elements
  // cannot multiply into millions of nodes.
  static constexpr int64_t kNodeBudgetBase = 10000;
  static constexpr int64_t kNodesPerElement = 16;
  static constexpr int64_t kMaxNodes = int64_t{1} << 20;
  // Input offsets and sets beyond these describe tuples and layers no exporter writes; such
  // an input is refused rather than sizing tuples or adding layers by the attribute.
  static constexpr int32_t kMaxInputOffset = 1023;
  static constexpr int32_t kMaxInputSet = 63;
  // A geometry is copied into a shape for each morph channel that targets it; beyond this many
  // channels the copies would outgrow the document by far.
  static constexpr int32_t kMaxMorphTargetUses = 16;
  // Adding an entry to a pose compares it with every entry before it; the entries of all bind
  // poses together may take this many comparisons.
  static constexpr int64_t kMaxPoseWork = int64_t{1} << 28;

  ZnxColladaReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxColladaReader() override;

  bool FileOpen(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mFile.IsOpen(); }
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument* document) override;
  // The importer's progress: a read reports the scene's nodes as it makes them.
  void SetProgress(ZnxProgress* progress) override { mProgress = progress; }
  bool GetAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) override;
  ZnxArray<ZnxTakeInfo*>* GetTakeInfoList() override { return &mTakes; }

  // The scene set-up run by Read.
  bool ReadDocument(ZnxScene* scene, _xmlNode* root);
  // Gives every take the span its clip names, else the span of its keys; then makes the first
  // clip that holds curves the scene's active take when the default take holds none.
  void FinishTakes();

  // Message log and version check.
  void LogError(const char* text);
  void LogWarning(const char* text);
  // Warns of versions before 1.4 and from 1.5 on; always true.
  bool CheckVersion(const char* version);
  // The ratio of the element's own "asset"/"unit" to the scene's unit; 1 without one.
  double GetUnitRatio(_xmlNode* element);

  // Library index and scene root.
  static const LibraryPair& GetLibraryPair(ELibrary library);
  void IndexLibraries(_xmlNode* root);
  LibraryRecord* FindLibraryRecord(const char* id);
  ZnxObject* GetLibraryObject(ELibrary library, const char* id);
  ZnxObject* CreateLibraryObject(ELibrary library, _xmlNode* element);
  bool ReadScene(_xmlNode* root);

  // Document asset and visual scene.
  bool ReadAsset(_xmlNode* asset, ZnxGlobalSettings* settings, ZnxDocumentInfo* info);
  bool ReadVisualScene(_xmlNode* visualScene, ZnxScene* scene);
  bool ReadVep3dExtension(_xmlNode* technique, ZnxScene* scene);
  bool ReadFColladaSceneExtension(_xmlNode* technique, ZnxScene* scene);
  bool ReadPruvSceneExtension(_xmlNode* technique);

  // Nodes and their instances.
  ZnxNode* ReadNode(_xmlNode* element);
  bool ReadFColladaNodeExtension(_xmlNode* technique, ZnxNode* node);
  bool ReadPekNodeExtension(_xmlNode* technique, ZnxNode* node);
  bool ReadZnxNodeExtension(_xmlNode* technique, ZnxNode* node);

  // Node transforms.
  bool IsImportedNodeName(const char* id);
  bool ReadNodeTransform(_xmlNode* element, ZnxNode* node);
  // The axis index 0, 1 or 2 of an axis-aligned rotation (its angle stored in that component);
  // 0 after a general rotation, all three components replaced by its Euler angles.
  int32_t ReadRotation(_xmlNode* rotate, ZnxVector4& vector);
  bool ReadLookAt(_xmlNode* element, ZnxVector4& eye, ZnxVector4& interest, ZnxVector4& up,
                  ZnxAffineMatrix& matrix);

  // Geometry. The symbol list holds the "instance_material" symbols the instancing node bound;
  // a primitive's material index is the position of its symbol there.
  ZnxGeometry* ReadGeometry(const char* id, const std::vector<ZnxString>& symbols);
  ZnxGeometry* ReadMesh(_xmlNode* mesh, const std::vector<ZnxString>& symbols,
                        std::vector<ZnxObject*>& geometries);
  bool ReadVertices(_xmlNode* vertices, ZnxGeometryBase* geometry);
  bool ReadPrimitives(_xmlNode* mesh, ZnxMesh* target, const std::vector<ZnxString>& symbols);

  // Animation: the index of every animation by the targets of its channels, and the curves
  // made of the animations of one target.
  void IndexAnimations(_xmlNode* root);
  // Converts every animation of the target into curves of the property, in the layer of the
  // animation's clip; the channel names the curve of a one-value animation (the first when
  // null). False when an animation of the target could not be converted.
  bool ApplyAnimation(ZnxProperty& property, const char* target, const char* channel);
  // Every matrix animation of the target as translation, rotation and scaling curves; false when
  // one cannot be read or is not a matrix animation.
  bool ApplyMatrixAnimation(ZnxNode* node, const char* target);
  // The layer of the first clip that instances the animation, made on first use; the default
  // layer for an animation in no clip.
  ZnxAnimLayer* GetAnimLayerFor(const char* animationId);
  // The layer of the animation, or of the nearest enclosing animation that a clip instances.
  ZnxAnimLayer* GetAnimLayerOf(_xmlNode* animation);

  // Material binding and effect values.
  bool ReadBindMaterial(ZnxNode* node, _xmlNode* instance, std::vector<ZnxString>& symbols);
  // The shader's "transparent" and "transparency" as "TransparentColor" and a factor of 1; false
  // when it holds neither.
  bool ReadTransparency(_xmlNode* shader, ZnxSurfaceMaterial* material);
  // A colour or value parameter ("diffuse", "shininess" ...) into the property, through the
  // parameters in scope; a "texture" is connected to it.
  void ReadEffectValue(_xmlNode* parameter, ZnxProperty& property);
  // A typed property `name` on the object from a parameter's value element ("float", "surface" ...).
  void ReadNewParamValue(ZnxObject* object, const char* name, _xmlNode* value);
  ZnxColladaParamScope& GetParamScope() { return mParamScope; }

  // Controllers: the base geometry that a controller deforms, with its blend shape made and its
  // skin waiting for the visual scene.
  ZnxGeometry* ReadController(const char* id, const std::vector<ZnxString>& symbols);
  ZnxGeometry* ReadMorph(_xmlNode* morph, const std::vector<ZnxString>& symbols);
  bool BuildSkin(_xmlNode* skin);

  // Cameras, lights, materials, effects, textures and images.
  ZnxCamera* ReadCamera(_xmlNode* camera);
  // Null also for an ambient light, whose colour goes to the scene's ambient colour.
  ZnxLight* ReadLight(_xmlNode* light);
  ZnxSurfaceMaterial* ReadMaterial(_xmlNode* material);
  ZnxSurfaceMaterial* ReadEffect(_xmlNode* effect);
  ZnxSurfaceMaterial* ReadShaderImportEffect(_xmlNode* technique);
  ZnxFileTexture* ReadTexture(_xmlNode* texture);
  ZnxFileTexture* ReadImage(_xmlNode* image);

  // The user notification entry ("Reading or writing file.") that the log writes to.
  static constexpr int32_t kNotificationEntry = 7;

  ZnxScene* GetScene() const { return mScene; }
  // The parsed document's root element, from FileOpen until Read has consumed it.
  _xmlNode* GetRootElement() const { return mRoot; }
  ZnxGlobalSettings* GetFileGlobalSettings() const { return mFileGlobalSettings; }
  const ZnxColladaSourceMap& GetSourceMap() const { return mSources; }
  const std::vector<ClipRecord>& GetClips() const { return mClips; }

 private:
  // One "node" element's walk over its children (ReadNode's step 6).
  void ReadNodeChildren(_xmlNode* element, ZnxNode* first, ZnxDisplayLayer* layer);
  ZnxNode* ReadLibraryNodeInstance(_xmlNode* instance);
  void AttachGeometryInstance(_xmlNode* instance, ZnxNode* current);
  void AttachCameraInstance(_xmlNode* nodeElement, _xmlNode* instance, ZnxNode* current);
  void AttachLightInstance(_xmlNode* instance, ZnxNode* current);
  bool CanMakeNode(const char* id, bool nested);
  bool ReadLines(_xmlNode* mesh, const char* kind, ZnxLine* line);
  // The geometry at the bottom of a controller chain, or the controller's own record object.
  ZnxGeometry* ReadControllerSource(const char* id, const std::vector<ZnxString>& symbols);
  void BuildMorph(_xmlNode* morph, ZnxGeometry* base, const std::vector<ZnxString>& symbols);
  void ReadCameraProjection(_xmlNode* projection, ZnxCamera* camera, const ZnxString& id);
  bool ReadLightType(_xmlNode* type, _xmlNode* light, ZnxLight*& made);
  // The folder of the document being read, absolute, ending with '/'.
  ZnxString GetDocumentFolder() const;
  void FreeDocument();
  void DestroyTakes();

  ZnxFile mFile;
  ZnxString mFileName;
  _xmlDoc* mDocument = nullptr;
  _xmlNode* mRoot = nullptr;
  ZnxProgress* mProgress = nullptr;
  ZnxReadProgress* mReadProgress = nullptr;
  int64_t mElementCount = 0;
  ZnxAnimLayer* mDefaultLayer = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxGlobalSettings* mFileGlobalSettings = nullptr;
  ZnxDocumentInfo* mDocumentInfo = nullptr;
  // Until Read hands it to the scene, the document information is the reader's to destroy.
  bool mOwnsDocumentInfo = false;
  ZnxArray<ZnxTakeInfo*> mTakes;
  std::map<std::string, LibraryRecord> mLibraries;
  std::map<std::string, std::vector<_xmlNode*>> mAnimations;
  ZnxColladaSourceMap mSources;
  std::vector<ClipRecord> mClips;
  std::map<std::string, _xmlNode*> mPendingSkins;
  std::map<std::string, ZnxNode*> mNodesById;
  std::map<std::string, ZnxNode*> mNodesBySid;
  std::map<ZnxNode*, std::string> mLookAtTargets;
  ZnxColladaParamScope mParamScope;
  std::map<ZnxGeometry*, int32_t> mMorphTargetUses;
  int64_t mPoseWork = 0;
  bool mPoseLimitLogged = false;

  // Node reading limits.
  int32_t mNodeDepth = 0;
  int64_t mNodeCount = 0;
  bool mNodeLimitLogged = false;
  bool mDepthLimitLogged = false;
  std::set<std::string> mInstancesInProgress;
};
