#pragma once
// The Collada writer plug-in: a scene becomes one COLLADA 1.4.1 document, built as a libxml2
// tree and saved in one piece at the end of Write. The asset, the visual scene with its nodes
// and transforms, geometries, materials, effects and images, cameras and lights, skin and morph
// controllers and the animation of the chosen stack are written.
//
// An export leaves the scene as it was: the writer works on what it reads (triangulated copies,
// corrected orientations, target meshes) and frees every helper object afterwards. Numbers are
// formatted without the C library's locale, so the writer never switches the process's numeric
// locale. The document goes to a temporary file beside the target, which is renamed into place
// only once it was written in full.

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/znx_format_writer.h"

struct _xmlNode;
class ZnxAffineMatrix;
class ZnxAnimCurve;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxFileTexture;
class ZnxGeometryBase;
class ZnxMesh;
class ZnxNode;
class ZnxProperty;
class ZnxShape;
class ZnxSurfaceMaterial;
class ZnxTexture;

class ZnxColladaWriter : public ZnxFormatWriter {
 public:
  ZnxColladaWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxColladaWriter() override;

  using ZnxFormatWriter::FileCreate;
  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return !mFileName.IsEmpty(); }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}

  // The clock of the asset's "created" and "modified" times; null restores the system clock.
  // Tests freeze it so that two exports compare byte for byte.
  using Clock = std::time_t (*)();
  static void SetClock(Clock clock);

  // "file://" followed by the absolute path, each byte outside the unreserved set and '/'
  // percent-encoded; a Windows drive "C|" or "C:" becomes "/C:".
  static ZnxString FileUri(const char* path);

 private:
  // The libraries, in the order in which they stand in the document.
  enum ELibrary : int32_t {
    eImages,
    eMaterials,
    eEffects,
    eGeometries,
    eControllers,
    eAnimations,
    eLights,
    eCameras,
    eVisualScenes,
    eLibraryCount
  };
  // The mesh a node's geometry is written from: `mesh` gives the polygons and layers (a
  // triangulated copy when asked), `base` the control points and deformers.
  struct MeshSource {
    ZnxMesh* mMesh = nullptr;
    ZnxMesh* mBase = nullptr;
    // The control points written in place of the mesh's (morph targets).
    ZnxGeometryBase* mPoints = nullptr;
  };

  struct OrientationRecord {
    ZnxNode* mNode = nullptr;
    int32_t mStates[2] = {};
    ZnxVector4 mPostRotation;
  };

  // Document driver (znx_collada_writer.cpp).
  void TurnCamerasAndLights(ZnxNode* node, std::vector<OrientationRecord>& records);
  bool WriteDocument(ZnxScene* scene, const char* path);
  bool WriteTree(ZnxScene* scene, const char* path);
  void ChooseAnimation(ZnxScene* scene);
  ZnxString SceneName(ZnxScene* scene) const;
  _xmlNode* WriteAsset(_xmlNode* root, ZnxScene* scene);
  _xmlNode* WriteVisualScene(ZnxScene* scene, const ZnxString& name);
  void WriteAmbientLight(ZnxScene* scene, _xmlNode* visualScene, _xmlNode* before);
  void InsertLibraries(_xmlNode* asset);
  _xmlNode* Library(ELibrary library);
  bool SaveDocument(_xmlNode* root, const char* path);
  void LogError(const ZnxString& text);
  void LogWarning(const ZnxString& text);
  // An element id or name as valid XML text.
  static ZnxString XmlName(const char* text);

  // Nodes and transforms (znx_collada_writer_nodes.cpp).
  void WriteNodeRecursive(_xmlNode* parent, ZnxNode* node);
  _xmlNode* WriteNode(_xmlNode* parent, ZnxNode* node);
  void WriteNodeTransform(_xmlNode* element, ZnxNode* node);
  void WriteNodeComponents(_xmlNode* element, ZnxNode* node);
  bool WriteNodeAttribute(_xmlNode* element, ZnxNode* node);
  bool WriteMeshInstance(_xmlNode* element, ZnxNode* node, ZnxMesh* mesh);
  ZnxAffineMatrix LocalMatrix(ZnxNode* node, const ZnxTime& time);
  bool IsAnimated(ZnxProperty& property, const char* channel = nullptr);
  ZnxMesh* Triangulated(ZnxMesh* mesh);
  ZnxString NodeId(const ZnxNode* node) const;
  // The node's name, or its id when another node of the same name came first: the base of
  // the ids of its geometry, controllers and animation.
  ZnxString NodeBase(const ZnxNode* node) const;
  // The id, or the id followed by "-" and a number when the document holds it already.
  ZnxString UniqueId(const ZnxString& wanted);
  static int32_t SkinClusterCount(ZnxMesh* mesh);

  // Geometry (znx_collada_writer_geometry.cpp).
  _xmlNode* WriteGeometry(ZnxNode* node, const MeshSource& source);
  bool WriteMeshContent(_xmlNode* meshElement, const MeshSource& source, const ZnxString& base,
                        ZnxNode* node);
  void WriteLayerSources(_xmlNode* meshElement, const MeshSource& source, const ZnxString& base);
  void WriteVertices(_xmlNode* meshElement, ZnxMesh* mesh, const ZnxString& base);
  void WritePrimitives(_xmlNode* meshElement, ZnxMesh* mesh, const char* material, int32_t materialIndex,
                       const ZnxString& base, ZnxNode* node);
  void WriteTargetShapeGeometries();

  // Materials, effects, textures and images (znx_collada_writer_materials.cpp).
  _xmlNode* WriteMaterial(ZnxSurfaceMaterial* material);
  _xmlNode* WriteTextureMaterial(const ZnxString& name);
  _xmlNode* NewMaterialElement(const ZnxString& name, ZnxString& effectId);
  void WriteEffect(ZnxSurfaceMaterial* material, const ZnxString& name, const ZnxString& effectId);
  void WriteParameterValue(const ZnxProperty& property, _xmlNode* setParam);
  bool WriteLayerTextures(ZnxMesh* mesh, ZnxNode* node);
  bool WriteTextureIntoEffect(_xmlNode* material, ZnxFileTexture* texture, const ZnxString& imageId,
                              int32_t layer, int32_t channel);
  ZnxString WriteImage(ZnxFileTexture* texture);

  // Cameras and lights (znx_collada_writer_cameras.cpp).
  _xmlNode* WriteCamera(ZnxNode* node);
  _xmlNode* WriteLight(ZnxNode* node, ZnxScene* scene);

  // Controllers (znx_collada_writer_controllers.cpp).
  bool WriteSkinController(ZnxMesh* mesh, ZnxNode* node, bool morph);
  bool WriteMorphController(ZnxMesh* mesh, ZnxNode* node);

  // Animation (znx_collada_writer_animation.cpp).
  bool WriteAnimationsRecursive(ZnxNode* node);
  bool HasAnimatedProperties(ZnxNode* node);
  void WriteNodeAnimation(ZnxNode* node, _xmlNode* animation);
  void WriteMatrixAnimation(ZnxNode* node, _xmlNode* animation);
  // `base` is the id the target names: the node's, its light's or camera's, or the morph's.
  void WriteCurveAnimation(_xmlNode* parent, const ZnxString& base, ZnxAnimCurve* curve, const char* target,
                           const char* parameter, bool morph, bool divide);
  bool Exported(ZnxAnimCurve* curve) const;
  ZnxAnimCurve* Curve(ZnxProperty& property, const char* channel = nullptr);

  ZnxString mFileName;
  ZnxScene* mScene = nullptr;
  ZnxAnimStack* mAnimStack = nullptr;
  ZnxAnimLayer* mAnimLayer = nullptr;
  _xmlNode* mLibraries[eLibraryCount] = {};
  // Morph targets waiting to be written as geometries after the nodes: (id, mesh source).
  std::vector<std::pair<ZnxString, MeshSource>> mTargetShapes;
  // Meshes the writer made (triangulated copies), destroyed after the export.
  std::map<ZnxMesh*, ZnxMesh*> mTriangulated;
  // Ids written so far, so that an element is written once.
  std::map<std::string, _xmlNode*> mMaterials;
  std::map<std::string, _xmlNode*> mImages;
  // The id each node was written with (unique in the document), and the ids taken so far.
  std::map<const ZnxNode*, ZnxString> mNodeIds;
  std::map<const ZnxNode*, ZnxString> mNodeBases;
  std::set<std::string> mUsedIds;
  // The id of each written light or camera, which its animation targets.
  std::map<const ZnxNode*, ZnxString> mAttributeIds;
  bool mTriangulate = true;
  bool mSingleMatrix = true;
  ZnxTime mFramePeriod;
};
