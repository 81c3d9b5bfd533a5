#pragma once
// The writer of version-5 native content: a binary 5800 file in the old layout (models as
// top-level "Model" fields, no Definitions), with the Summary in a section of its own. The
// exporter runs it on another writer's open stream to embed the scene of a character pose;
// a file of its own is written through FileCreate, Write and FileClose. It stays out of the
// plug-in registry.
//
// The members live in files named for what they write: the driver here, the header sections
// (Summary, SceneInfo, thumbnails, password, generic persistence), the models, the node
// attributes, the mesh geometry and its layers, NURBS and patches, textures and materials,
// links and shapes, takes, characters and poses, scene settings and media.
//
// The scene is left as it was: media names, take spans, producer-camera display settings and
// the shininess scaling of the takes live in the writer for the call, never in the scene.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/znx_format_writer.h"

class CurveChannelNode;
class ZnxAnimLayer;
class ZnxCamera;
class ZnxCameraSwitcher;
class ZnxCharacter;
class ZnxCharacterPose;
class ZnxCluster;
class ZnxControlSet;
class ZnxDocument;
class ZnxDocumentInfo;
class ZnxExporter;
class ZnxFieldStream;
class ZnxFileHeaderInfo;
class ZnxGeometry;
class ZnxLayerContainer;
class ZnxLight;
class ZnxMesh;
class ZnxNode;
class ZnxNodeAttribute;
class ZnxNull;
class ZnxNurbs;
class ZnxObject;
class ZnxPatch;
class ZnxPose;
class ZnxScene;
class ZnxShape;
class ZnxSkeleton;
class ZnxSurfaceMaterial;
class ZnxTexture;
class ZnxThumbnail;

// The values a version-5 material section carries: colours already multiplied by their
// factors and a single alpha.
struct ZnxLegacyV5MaterialValues {
  ZnxString mShadingModel;
  double mAmbient[3] = {0.0, 0.0, 0.0};
  double mDiffuse[3] = {0.0, 0.0, 0.0};
  double mSpecular[3] = {0.0, 0.0, 0.0};
  double mEmissive[3] = {0.0, 0.0, 0.0};
  double mShininess = 0.0;
  double mAlpha = 1.0;
  double mReflectivity = 0.0;
};
ZnxLegacyV5MaterialValues ExtractMaterialValues(ZnxSurfaceMaterial* material);

// Removes a " (Bool)", " (Number)", " (Color)", " (Integer)" or " (Vector)" ending, the first
// of them that ends the name.
void StripDataTypeSuffix(ZnxString& name);
// The index of the first entry equal to the name, or -1.
int32_t FindNameInList(const char* name, const std::vector<ZnxString>& list);
// The indices whose x, y or z differ (exactly; NaN counts as different), ascending.
void CollectChangedControlPoints(const double* base, const double* shape, int32_t count,
                                 std::vector<int32_t>& indices);

class ZnxLegacyV5Writer : public ZnxFormatWriter {
 public:
  enum EFileKind : int32_t { eAscii = 0, eBinary = 1, eEncrypted = 2 };

  ZnxLegacyV5Writer(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status);
  ~ZnxLegacyV5Writer() override;

  // ---- Files and the driver (znx_legacy_v5_writer.cpp)
  bool FileCreate(ZnxUserStream* stream, void* streamData) override;
  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mStream != nullptr; }
  void GetWriteOptions() override {}
  // A whole file: numbers in the "C" form on this thread, the scene prepared when the export
  // version asks for it.
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}
  bool SupportsStreams() const override { return true; }
  void SetFileKind(int32_t kind) { mFileKind = kind; }

  // Version-5 content into the caller's open field stream, which is only borrowed: it is
  // neither closed nor destroyed, and no Summary is added. False at once, with no message, for
  // a document that is not a scene.
  bool Write(ZnxDocument* document, ZnxFieldStream* stream);
  // The driver: with a stream, into it; with null, into the writer's own file.
  bool WriteScene(ZnxDocument* document, ZnxFieldStream* stream);
  // The "ZNX53_TQ55" preparation is not done: it would change the caller's scene. False.
  bool PreprocessScene(ZnxScene* scene);
  bool PostprocessScene(ZnxScene* scene);

  // ---- Header sections (znx_legacy_v5_writer_header.cpp)
  bool WriteThumbnail(ZnxThumbnail* thumbnail);
  void WriteSceneInfo(ZnxDocumentInfo* info);
  // False when no section could be started (an ASCII file, or one with a section open).
  bool WriteSummary(ZnxScene* scene, int32_t mediaCount);
  // True when a node's name (after its last ':') is "~znxexport~".
  static bool IsTemplateScene(ZnxScene* scene);
  void WritePassword();
  void WriteSceneGenericPersistence(ZnxScene* scene);

  // ---- Models (znx_legacy_v5_writer_models.cpp)
  void WriteModels(ZnxNode* node);
  bool WriteModel(ZnxNode* node);
  bool WriteModelBody(ZnxNode* node);
  bool WriteModelVersion();
  bool WriteModelLayerFlags();
  // Hidden and shading; a producer camera is written hidden with shading 1 without its node
  // being changed.
  bool WriteVisibilityAndShading(ZnxNode* node, bool asProducerCamera = false);
  bool WriteCulling(ZnxNode* node);
  bool WriteLimits(ZnxNode* node);
  bool WriteLookAt(ZnxNode* node);
  bool WriteAnimatedProperties(ZnxNode* node);
  bool WriteUserProperties(ZnxNode* node);
  bool WriteModelProperties(ZnxNode* node);
  bool WriteProperties(ZnxNode* node);
  bool WriteChannelDefaults(ZnxNode* node);
  bool WriteChildren(ZnxNode* node);
  bool EndModel();
  static bool HasAnimatedPropertyOfType(ZnxObject* object, const char* dataTypeName);
  static bool IsChannelAnimated(ZnxObject* object, const char* property, const char* channel);
  // Any of the channels "X", "Y", "Z" of the property.
  static bool IsAnyAxisAnimated(ZnxObject* object, const char* property);

  // ---- Node attributes (znx_legacy_v5_writer_attributes.cpp)
  bool WriteNodeAttribute(ZnxNode* node);
  bool WriteNull(ZnxNull* null);
  bool WriteMarker(ZnxNode* node);
  bool WriteSkeleton(ZnxSkeleton* skeleton);
  bool WriteSkeletonRoot(ZnxSkeleton* skeleton);
  bool WriteSkeletonLimb(ZnxSkeleton* skeleton);
  bool WriteSkeletonLimbNode(ZnxSkeleton* skeleton);
  bool WriteCamera(ZnxCamera* camera, bool omitType);
  bool WriteCameraSwitcher(ZnxCameraSwitcher* switcher);
  bool WriteLight(ZnxLight* light);
  bool WriteOpticalReference(ZnxNodeAttribute* attribute);
  static int32_t GetBackPlateDisplayMode(ZnxCamera* camera);

  // ---- Mesh geometry and layers (znx_legacy_v5_writer_geometry.cpp)
  bool WriteMesh(ZnxMesh* mesh);
  bool WriteGeometryCommon(ZnxGeometry* geometry);
  bool WriteGeometryLayers(ZnxGeometry* geometry);
  bool WriteLayerTextureInfo(ZnxGeometry* geometry, int32_t typedLayer);
  bool WriteVertices(ZnxMesh* mesh);
  bool WriteNormals(ZnxMesh* mesh);
  bool WriteMaterialAssignation(ZnxMesh* mesh);
  bool WriteTextureIds(ZnxMesh* mesh);
  bool WritePolygonVertexIndex(ZnxMesh* mesh);
  bool WritePolygonGroups(ZnxMesh* mesh);
  bool WriteUVInfo(ZnxMesh* mesh);
  bool WriteVertexColors(ZnxMesh* mesh);

  // ---- NURBS and patches (znx_legacy_v5_writer_nurbs.cpp)
  bool WriteNurbs(ZnxNurbs* nurbs);
  bool WritePatch(ZnxPatch* patch);
  bool WritePatchType(ZnxPatch* patch, int32_t type);

  // ---- Textures and materials (znx_legacy_v5_writer_shading.cpp)
  void CollectAnimatedChannels(ZnxScene* scene);
  void ClearAnimatedChannels();
  bool WriteTexture(ZnxTexture* texture);
  bool WriteMaterial(ZnxSurfaceMaterial* material);

  // ---- Links and shapes (znx_legacy_v5_writer_links.cpp)
  bool WriteLink(ZnxCluster* cluster);
  bool WriteShape(ZnxShape* shape, const char* name, ZnxGeometry* base);

  // ---- Takes (znx_legacy_v5_writer_takes.cpp)
  bool WriteTakesAndAnimation(ZnxScene* scene);
  void WriteObjectAnimation(ZnxObject* object, ZnxAnimLayer* layer, const char* fieldName, bool isMaterial);
  void WriteModelsAnimation(ZnxNode* node, ZnxAnimLayer* layer);
  void WriteChannelBlock(CurveChannelNode* tree, bool isMaterial);

  // ---- Characters, control sets, poses, constraints (znx_legacy_v5_writer_characters.cpp)
  void WriteCharacters(ZnxScene* scene);
  void WriteCharacter(ZnxScene* scene, int32_t index);
  void WriteCharacterLinkGroup(ZnxCharacter* character, int32_t group, ZnxScene* scene, bool mandatory);
  void WriteCharacterLink(ZnxCharacter* character, int32_t element, ZnxScene* scene, bool forced);
  void WriteCharacterFilterSet(ZnxCharacter* character);
  void WriteControlSet(ZnxControlSet* controlSet, ZnxScene* scene, bool mandatory);
  void WriteControlSetLinkGroup(ZnxControlSet* controlSet, int32_t group, ZnxScene* scene, bool mandatory);
  void WriteControlSetLink(ZnxControlSet* controlSet, int32_t element, ZnxScene* scene);
  void WriteEffector(ZnxControlSet* controlSet, int32_t index, ZnxScene* scene);
  void WriteEffectorAux(ZnxControlSet* controlSet, int32_t index, ZnxScene* scene);
  bool WriteCharacterPoses(ZnxScene* scene);
  bool WriteCharacterPoseScene(ZnxCharacterPose* pose);
  void WritePoses(ZnxScene* scene);
  void WritePoseNodes(ZnxPose* pose);
  void WriteConstraints(ZnxScene* scene);

  // ---- Scene settings (znx_legacy_v5_writer_settings.cpp)
  bool WriteSwitcherSection(ZnxScene* scene);
  void WriteGoboManager(ZnxScene* scene);
  void WriteGlobalLightSettings(ZnxScene* scene);
  void WriteAmbientRenderSettings(ZnxScene* scene);
  void WriteFogOptions(ZnxScene* scene);
  void WriteShadowPlanesSection(ZnxScene* scene);
  void WriteRendererSettings(ZnxScene* scene);

  // ---- Media (znx_legacy_v5_writer_media.cpp)
  bool WriteMedia(ZnxScene* scene, bool embed, int32_t* count);
  bool WriteMediaContent(const ZnxString& path, bool embed);
  void WriteLiveVideo();
  // The media name the Media section gave a texture's file or a camera's background; empty
  // when it gave none.
  ZnxString GetMediaName(const ZnxObject* object) const;

  // ---- State
  ZnxFieldStream* GetStream() const { return mStream; }
  bool Option(const char* name, bool fallback) const;

 private:
  ZnxFileHeaderInfo* PrepareCreate(ZnxFileHeaderInfo* local);
  // The take information the takes section wrote for a stack, completed; null when none.
  const ZnxTakeInfo* WrittenTakeInfo(const char* name) const;

  ZnxExporter* mExporter;
  ZnxFieldStream* mStream = nullptr;
  bool mOwnStream = false;
  int32_t mFileKind = eBinary;
  ZnxString mFileName;
  // The scene WriteScene is writing (its folders bound what may be embedded).
  ZnxScene* mCurrentScene = nullptr;
  // Texture -> translation, rotation, scaling, alpha animated; material -> ambient, diffuse,
  // specular, emissive, opacity, shininess, reflectivity animated.
  std::unordered_map<const ZnxObject*, std::vector<bool>> mTextureChannels;
  std::unordered_map<const ZnxObject*, std::vector<bool>> mMaterialChannels;
  std::unordered_map<const ZnxObject*, ZnxString> mMediaNames;
  std::vector<ZnxTakeInfo> mWrittenTakes;
};
