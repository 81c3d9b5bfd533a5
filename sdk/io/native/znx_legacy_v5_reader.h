#pragma once
// The reader of version-5 native files (the layouts before 6.x), binary or ASCII, with or
// without a password. The native reader's probe hands it every file below version 6, and the
// newer readers run it on their own open stream for version-5 content embedded in their files.
//
// Files before 5.8 (and 5.8.00 files without "Definitions") use the old layout: models as
// top-level "Model" fields that name their children. Later files keep their objects in an
// "Objects" section and connect them in "Connections". The stream's no-definitions flag says
// which layout the file has; every section reader asks it.
//
// The members live in files named for what they read: the driver and the open-time reads
// here and in znx_legacy_v5_reader_read.cpp, the header sections, the objects, the models,
// the mesh geometry and its layers, the properties and connections, and the scene fix-ups.
// Takes, cameras and lights, textures and materials, links and shapes, poses, characters,
// scene settings, media, NURBS and patches have files of their own.

#include <cstdint>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/object/znx_name_map.h"

class CurveChannelNode;
class ZnxAnimLayer;
class ZnxCamera;
class ZnxCameraSwitcher;
class ZnxCharacter;
class ZnxCharacterPose;
class ZnxCluster;
class ZnxConstraint;
class ZnxControlSet;
class ZnxDocumentInfo;
class ZnxFieldStream;
class ZnxFileTexture;
class ZnxGeometry;
class ZnxImporter;
class ZnxLayerContainer;
class ZnxLight;
class ZnxMarker;
class ZnxMesh;
class ZnxNode;
class ZnxNurbs;
class ZnxObject;
class ZnxPatch;
class ZnxPose;
class ZnxProperty;
class ZnxScene;
class ZnxShape;
class ZnxSkin;
class ZnxSortedSet;
class ZnxSurfacePhong;
class ZnxThumbnail;
class ZnxVideo;

// An old-layout character's input: 0 an actor, 1 a character, 2 a control-set plug, with the
// index of the actor or character (-1 when none).
struct ZnxLegacyV5CharacterInput {
  int32_t mType = -1;
  int32_t mIndex = -1;
};

// The object types of the Definitions section, each once, in the order of first occurrence.
using ZnxLegacyV5TypeList = std::vector<ZnxString>;

class ZnxLegacyV5Reader : public ZnxFormatReader {
 public:
  ZnxLegacyV5Reader(ZnxManager* manager, ZnxImporter* importer, int32_t id, ZnxStatus* status);
  ~ZnxLegacyV5Reader() override;

  // ---- Opening (znx_legacy_v5_reader.cpp). A stream holding a 7.x file is refused: the
  // newer readers take it.
  // A file object is opened by the base: by its path, or through a temporary copy.
  using ZnxFormatReader::FileOpen;
  bool FileOpen(const char* fileName) override;
  bool FileOpen(const char* fileName, uint32_t openFlags) override;
  bool FileOpen(ZnxUserStream* stream, void* streamData) override;
  bool FileClose() override;
  bool IsFileOpen() override;
  // The version of section 0 (5800 gives 5, 8, 0); 0, 0, 0 when the file has no section.
  bool ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) override;
  bool SupportsStreams() const override { return true; }
  bool GetReadOptions(bool parse) override;
  // Reads into a scene, numbers in the "C" form on this thread only.
  bool Read(ZnxDocument* document) override;
  ZnxDocumentInfo* GetSceneInfo() override { return mSceneInfo; }
  ZnxArray<ZnxTakeInfo*>* GetTakeInfoList() override { return &mTakeInfos; }

  // A given stream stands in for the reader's own for the call. The file is only read: no
  // Summary is ever added to it.
  bool GetReadOptions(ZnxFieldStream* stream, bool parse);
  // The read driver: a given stream is borrowed, and read from its current place when a
  // section of it is open (embedded content).
  bool Read(ZnxScene* scene, ZnxFieldStream* stream);

  // ---- Header sections (znx_legacy_v5_reader_header.cpp)
  // The Summary of the last section that has one (never section 0): options, scene
  // information, take list. False when no section has one.
  bool ReadSummary();
  // The "SceneInfo" field of the current block as new document information, or null.
  ZnxDocumentInfo* ReadSceneInfo();
  // The body of an entered SceneInfo block of the given type; null unless "UserData".
  ZnxDocumentInfo* ReadSceneInfoBody(const char* type);
  // The object types of "Definitions" (new layout only). True.
  bool ReadDefinitions(ZnxLegacyV5TypeList& types);
  // The options an old-layout file gives by its own sections (the current block).
  void ReadOldLayoutOptions();

  // ---- Takes (znx_legacy_v5_reader_takes.cpp)
  // The take list from the "Takes" field of the current block, and the current take's name.
  void ReadTakeList();
  // Each selected take into an animation stack; false when a take's stack cannot be made or
  // its take file is missing from a file older than version 2000.
  bool ReadTakes(ZnxScene* scene);
  // One take, its block entered: the stack, its animation and the time offset.
  bool ReadTake(ZnxScene* scene, ZnxTakeInfo* take);
  // The animation of a take block (of the scene file or of a take file) into the take's stack.
  bool ReadTakeAnimation(ZnxFieldStream* stream, ZnxScene* scene, ZnxTakeInfo* take);
  // The object a take's field of that kind ("Model", "GenericNode", "Texture", "Material",
  // "Constraint") animates, by its key; null when the scene has none.
  ZnxObject* FindTakeObject(ZnxScene* scene, const char* kind, const char* key);

  // ---- Objects (znx_legacy_v5_reader_objects.cpp)
  // The "Objects" section, type by type in definition order. True.
  bool ReadObjects(ZnxScene* scene, const ZnxLegacyV5TypeList& types);
  // One object of the Objects section, its block entered.
  void ReadObject(ZnxScene* scene, const char* type, const char* subType, const char* name, const char* fullName);
  // The top-level "Model" fields of an old-layout file; false when the stream reported a
  // corrupt block.
  bool ReadOldLayoutModels(ZnxScene* scene);

  // ---- Poses (znx_legacy_v5_reader_poses.cpp)
  // The entries of a bind or rest pose (the pose's type set); true.
  bool ReadPose(ZnxScene* scene, ZnxPose* pose);
  // The nested version-5 scene of the current block into the pose's scene; false when that
  // read failed (its message stays in the status).
  bool ReadCharacterPose(ZnxCharacterPose* pose);
  // The "Pose" fields of "SceneGenericPersistence": with characters (false when a bind or rest
  // pose was read), and bind and rest poses alone.
  bool ReadCharacterAndBindPoses(ZnxScene* scene);
  bool ReadBindAndRestPoses(ZnxScene* scene);
  // The remaining "Pose" fields; true when one of them was a bind or rest pose.
  bool ReadPoseFields(ZnxScene* scene, bool characters);
  // A bind or rest pose of that name from the entered block, added to the scene; false for
  // another type.
  bool ReadOldLayoutPose(ZnxScene* scene, const char* type, const char* name);

  // ---- Characters, control sets and gobos (znx_legacy_v5_reader_characters.cpp)
  // The body of an entered character block; the old layout's input (type and index) comes back.
  ZnxLegacyV5CharacterInput ReadCharacter(ZnxCharacter* character);
  // One link block as the character's element (the old layout names its model).
  void ReadCharacterLinkBlock(ZnxCharacter* character, int32_t element);
  // The "PARAM" blocks of "FILTERSET" onto the character's properties.
  void ReadFilterSet(ZnxCharacter* character);
  void ReadControlSet(ZnxControlSet* controlSet);
  void ReadControlSetLink(ZnxControlSet* controlSet, int32_t element);
  // The top-level "CHARACTER" fields, then their control-set plugs and inputs.
  void ReadOldLayoutCharacters(ZnxScene* scene);
  // The entered "GoboManager" block onto the lights it names.
  void ReadGobos(ZnxScene* scene);
  // The model of the model table with that name, or null.
  ZnxNode* FindModelByName(const char* name);

  // ---- Scene settings (znx_legacy_v5_reader_settings.cpp)
  // The top-level "Switcher" into the scene's camera switcher, when it has one.
  void ReadSwitcher(ZnxScene* scene);
  // Reset, then "AmbientRenderSettings", "FogOptions" and "ShadowPlanes" of the current block.
  void ReadLightSettings(ZnxScene* scene);
  // The default camera (the scene's too in the new layout) and viewing mode.
  void ReadRendererSetting(ZnxScene* scene);
  // The old layout's producer cameras, the time settings and the time markers.
  void ReadSettings(ZnxScene* scene);
  // The text after the first "::", then a producer camera's or the switcher's plain name.
  static ZnxString NormalizeCameraName(const char* name);

  // ---- Media (znx_legacy_v5_reader_media.cpp)
  // Old layout: the clips of "Media", then the textures, camera backgrounds and gobos that
  // name one take its file.
  void ReadMedia(ZnxScene* scene);
  // The file of the entered clip block: its embedded content extracted (when allowed), else
  // the existing local file its names give; empty when none.
  ZnxString ResolveClipPath();

  // ---- Scene fix-ups (znx_legacy_v5_reader_fixups.cpp)
  // Old layout: the children each model names, then look-at and up-vector targets. True.
  bool ResolveOldLayoutRelations(ZnxScene* scene);
  // Old layout: clusters of the first skin of each geometry linked to the models they name.
  void ResolveClusterLinks(ZnxScene* scene);
  // New layout: producer-camera models become the scene's producer cameras (and leave the
  // scene), a switcher model the scene's camera switcher.
  void AdoptProducerCameras(ZnxScene* scene);
  // Old layout: each camera's "Background Texture" gets the file texture its name gives. True.
  bool ResolveCameraBackgrounds(ZnxScene* scene);
  // Equal file textures (materials of one class with equal properties) merge into the first;
  // the layer elements follow.
  void MergeDuplicateTextures(ZnxScene* scene);
  void MergeDuplicateMaterials(ZnxScene* scene);
  // Merged objects out of the layer elements of that type (materials, or the first texture
  // channel), the object table and the scene.
  void ReplaceMergedObjects(ZnxScene* scene, const std::vector<std::pair<ZnxObject*, ZnxObject*>>& merged,
                            int32_t layerType);
  // The scene's textures (or materials) and those its geometries' layers hold, each once, in
  // that order; the geometries of the scene and of its nodes.
  std::vector<ZnxObject*> CollectShadingObjects(ZnxScene* scene, bool textures);
  std::vector<ZnxFileTexture*> CollectFileTextures(ZnxScene* scene);
  std::vector<ZnxGeometry*> CollectGeometries(ZnxScene* scene);
  // The object-table entries that hold the object, under its type prefix or bare name.
  void ForgetObject(ZnxObject* object, const char* typePrefix);
  // The repairs after a good read, in their order.
  void RunSceneFixups(ZnxScene* scene);

  // ---- Models (znx_legacy_v5_reader_models.cpp)
  // The fields of an entered Model block into the node. True.
  bool ReadModel(ZnxNode* node);
  // The node attribute the "Type" field asks for. True.
  bool ReadModelType(ZnxNode* node);

  // ---- Cameras, switchers and lights (znx_legacy_v5_reader_cameras.cpp)
  bool ReadCamera(ZnxCamera* camera);
  bool ReadCameraSwitcher(ZnxCameraSwitcher* switcher);
  bool ReadLight(ZnxLight* light);

  // ---- Mesh geometry and layer elements (znx_legacy_v5_reader_geometry.cpp,
  // znx_legacy_v5_reader_layers.cpp)
  // False when a step left a corrupt-block report (code 7).
  bool ReadGeometry(ZnxMesh* mesh);
  // New layout: the layer-element blocks and the "Layer" fields that place them.
  void ReadLayers(ZnxLayerContainer* geometry);
  // Old layout: the "GeometryLayer" fields; false when a LayerTextureInfo did not fit.
  bool ReadGeometryLayers(ZnxLayerContainer* geometry);

  // ---- NURBS and patches (znx_legacy_v5_reader_nurbs.cpp). A NURBS is false when a check
  // failed (the last message stays in the status); the caller attaches it all the same.
  bool ReadNurbs(ZnxNurbs* nurbs);
  bool ReadPatch(ZnxPatch* patch);
  // The layers, materials, textures, links and shapes of a surface; the old layout's layer 0
  // always exists, its material and first texture elements all same and direct.
  void ReadSurfaceAttachments(ZnxGeometry* geometry);

  // ---- Textures, videos and materials (znx_legacy_v5_reader_shading.cpp). A texture or
  // material is read from its open field in the old layout, from its entered block in the new.
  bool ReadTexture(ZnxFileTexture* texture);
  bool ReadMaterial(ZnxSurfacePhong* material);
  bool ReadVideo(ZnxVideo* video);
  // Old layout: the "Material" and "Texture" fields of a geometry.
  void ReadGeometryMaterials(ZnxGeometry* geometry);
  void ReadGeometryTextures(ZnxGeometry* geometry);

  // ---- Links, skins, clusters and shapes (znx_legacy_v5_reader_links.cpp)
  void ReadGeometryLinks(ZnxGeometry* geometry);
  void ReadGeometryShapes(ZnxGeometry* geometry);
  bool ReadLink(ZnxCluster* cluster);
  bool ReadCluster(ZnxCluster* cluster);
  bool ParseSkin(ZnxSkin* skin);
  bool ReadShape(ZnxShape* shape, ZnxGeometry* geometry);

  // ---- Properties, channels, constraints and connections
  // (znx_legacy_v5_reader_properties.cpp, znx_legacy_v5_reader_connections.cpp)
  // The "Properties" block into the object's properties (and its node attribute's). True.
  bool ReadProperties(ZnxObject* object);
  // Old layout: the "UserProperty" blocks of a model. True.
  bool ReadUserProperties(ZnxNode* node);
  // The "Channel" fields of the current block: defaults only, or defaults and curves into
  // the current animation layer.
  void ReadModelChannels(ZnxObject* object);
  void ReadObjectAnimation(ZnxObject* object);
  // The values (and curves) of the property's channel (model channels keep the three local
  // transform ones inside a "Transform" channel); none without one.
  void ApplyChannel(CurveChannelNode* channel, ZnxProperty& property, bool defaultsOnly);
  // The "TimeWarps" block of a take: id to channel tree.
  void ReadTimeWarps(ZnxFieldStream* stream, ZnxSortedSet* table);
  // False when constraints are not imported (the caller destroys the constraint).
  bool ReadConstraint(ZnxConstraint* constraint);
  // New layout: the "Connections" section. True.
  bool ReadConnections();
  void ReadSceneGenericPersistence(ZnxScene* scene);

  // ---- Keyword tables and names (case-sensitive; a text outside a table gives 0)
  static int32_t MappingMode(const char* text);
  static int32_t ReferenceMode(const char* text);
  static int32_t TextureBlendMode(const char* text);
  static int32_t ConstraintType(const char* text);
  // The text after the first "::", or the whole text.
  static const char* StripTypePrefix(const char* text);
  // "Model::" and a producer camera's or the camera switcher's name give that name.
  static ZnxString MapProducerCameraName(const char* name);
  // A medium's file as the reader uses it: the file name when a file is there, else the
  // relative name beside the scene; only local paths.
  ZnxString ResolveMediaPath(const char* fileName, const char* relativeName) const;
  // True when the open file is not protected or the text opens it.
  bool CheckPassword(const char* password);
  // The position of the name in the list; -1 when absent.
  static int32_t FindNameIndex(const std::vector<ZnxString>& names, const char* name);

  // ---- Reader state
  ZnxFieldStream* GetStream() const { return mStream; }
  // The section readers read the current block of the reader's stream. A stream another
  // reader has positioned takes its place until put back; the previous one is returned.
  ZnxFieldStream* SwapStream(ZnxFieldStream* stream) {
    ZnxFieldStream* previous = mStream;
    mStream = stream;
    return previous;
  }
  bool IsOldLayout() const;
  // The object entered under a full name ("Model::Cube"), or null.
  ZnxObject* FindObject(const char* fullName) const;
  // Enters the object unless the name is taken: the first object keeps a name.
  void RecordObject(const char* fullName, ZnxObject* object);
  ZnxNameMap& GetModelTable() { return mModels; }
  ZnxNameMap& GetTargetTable() { return mTargets; }
  ZnxNameMap& GetUpTargetTable() { return mUpTargets; }
  ZnxNameMap& GetBackgroundTable() { return mBackgrounds; }
  // The textures an old-layout model's geometry collected (its texture ids index it).
  ZnxArray<ZnxFileTexture*>& GetTextureList() { return mTextureList; }
  ZnxAnimLayer* GetCurrentAnimLayer() const { return mCurrentLayer; }
  void SetCurrentAnimLayer(ZnxAnimLayer* layer) { mCurrentLayer = layer; }

 private:
  bool FinishOpen(bool opened);
  // Sets the no-definitions flag from the version of section 0; for 5.8.00 the "Definitions"
  // fields of the current block decide.
  void SetLayoutFromVersion(bool sectionZeroOpen);
  // Opens section 0 (or rewinds it) and checks the password; what failed is reported.
  bool PrepareSection(bool borrowed, bool* passwordRefused);
  bool ReadSections(ZnxScene* scene);
  // Read steps 9 and 10: relations, merges and the top-level sections after the objects.
  bool ReadSceneSections(ZnxScene* scene);
  void ReadOldLayoutGlobalSettings(ZnxScene* scene);
  void ReadNewLayoutGlobalSettings(ZnxScene* scene);
  void DestroyTakeInfos();
  void ClearTables();
  // The "Channel" fields of the current block into the object's properties.
  void ReadChannels(ZnxObject* object, bool defaultsOnly);
  bool Option(const char* path, bool fallback) const;

  ZnxFieldStream* mStream = nullptr;
  ZnxImporter* mImporter;
  // The models, the nodes naming a target or an up target and the cameras naming a background,
  // by those names and walked in their order: several may share a name (they go in by Insert).
  ZnxNameMap mModels{20};
  ZnxNameMap mTargets{20};
  ZnxNameMap mUpTargets{20};
  ZnxNameMap mBackgrounds{20};
  ZnxMap<ZnxString, ZnxObject*> mObjects;
  ZnxArray<ZnxTakeInfo*> mTakeInfos;
  ZnxDocumentInfo* mSceneInfo = nullptr;
  ZnxAnimLayer* mCurrentLayer = nullptr;
  ZnxArray<ZnxFileTexture*> mTextureList;
};
