#pragma once
// The writer of the 6.x native layout (file version 6100). Its mode (0 ASCII, 1 binary, 2
// binary and encrypted) is set right after construction. The sections it shares with the 7.x
// writer live in its write context.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "sdk/io/native/writer/znx_native_scene_changes.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/znx_format_writer.h"

class ZnxAnimLayer;
class ZnxBindingOperator;
class ZnxBindingTable;
class ZnxBoundary;
class ZnxCache;
class ZnxCharacterPose;
class ZnxCluster;
class ZnxExporter;
class ZnxFileTexture;
class ZnxGeometry;
class ZnxGeometryWeightedMap;
class ZnxImplementation;
class ZnxLayeredTexture;
class ZnxLayerContainer;
class ZnxMesh;
class ZnxNativeGeometryWriter;
class ZnxNode;
class ZnxNodeAttribute;
class ZnxNurbs;
class ZnxNurbsCurve;
class ZnxNurbsSurface;
class ZnxPatch;
class ZnxScene;
class ZnxShape;
class ZnxSortedSet;
class ZnxSubDiv;
class ZnxSurfaceMaterial;
class ZnxThumbnail;
class ZnxTrimNurbsSurface;
class ZnxVideo;

class ZnxNativeWriterA : public ZnxFormatWriter {
 public:
  ZnxNativeWriterA(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status);
  ~ZnxNativeWriterA() override;

  void SetFileMode(int32_t mode) { mMode = mode; }
  void SetMode(int32_t mode) { mMode = mode; }
  int32_t GetMode() const { return mMode; }
  ZnxExporter* GetExporter() const { return mExporter; }

  bool FileCreate(ZnxUserStream* stream, void* streamData) override;
  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mStream != nullptr; }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene* scene) override;
  void RestoreSceneAfterWrite(ZnxScene* scene) override;
  void WriteObjectProperties(ZnxObject* object) override;
  void SetProgress(ZnxProgress* progress) override;
  bool SupportsStreams() const override { return true; }

  // The 6.x sections in their order. A given stream takes the place of the writer's own.
  virtual bool WriteDocument(ZnxDocument* document, ZnxFieldStream* stream);
  bool WriteObjectWithProgress(ZnxObject* object);
  bool WriteTakesSection(ZnxDocument* document);
  static bool HasAnimationInLayer(const ZnxObject* object, ZnxAnimLayer* layer);
  // Gives the property the not-saved flag until the end of the write.
  bool HideProperty(ZnxObject* object, const char* propertyName);
  bool IsCompatibleVariant() const { return mContext.mCompatible; }
  ZnxFieldStream* GetFieldStream() const { return mStream; }
  ZnxNativeWriteContext& GetContext() { return mContext; }
  int32_t GetHiddenPropertyCount() const { return mHidden.GetCount(); }
  // Hides the properties the version does not know, and the per-class ones any 6.x file
  // leaves out.
  void ApplyVersionFilter(ZnxScene* scene, int32_t version);
  // True when the name holds ":" followed by one of the 40 leaf-roll names.
  static bool IsLeafRollNodeName(const char* name);

  // ---- Object sections of the 6.x layout, called by kind from the objects section
  void WriteObjectsOfKind(ZnxDocument* document, const char* kind);
  // Every savable node connected to the scene, the root only when asked for.
  bool WriteSceneModels(ZnxScene* scene, bool includeRoot);
  bool WriteDocumentModels(ZnxDocument* document);
  bool WriteModelBody(ZnxNode* node);
  bool WriteModelShading(ZnxNode* node);
  bool WriteModelCulling(ZnxNode* node);
  // The attribute's fields after a model or a stand-alone attribute header; "TypeFlags"
  // "Null" for no attribute.
  bool WriteNodeAttributeData(ZnxNodeAttribute* attribute);
  // Attributes without a node, geometries that are not meshes, patches or NURBS, and the
  // attributes of nodes whose attribute is a subdivision: each an object of its own.
  bool WriteNodeAttributeSections(ZnxDocument* document);
  bool WriteGenericNodes(ZnxScene* scene);
  // Under the "Model" option, in connection order.
  bool WriteGeometryWeightedMaps(ZnxDocument* document);
  bool WriteGeometryWeightedMap(ZnxGeometryWeightedMap* map);
  // The node whose model is being written, read by the material and texture elements.
  ZnxNode* GetCurrentModel() const { return mCurrentModel; }

  // ---- Constraint and control-set sections, in connection order
  bool WriteConstraints(ZnxDocument* document);
  bool WriteControlSetPlugs(ZnxScene* scene);

  // ---- Poses, selections, collections and document objects, in connection order
  bool WritePoses(ZnxScene* scene);
  // Every savable character pose, its pose scene embedded as version-5 content; false when a
  // pose scene could not be written (its cause is in the status).
  bool WriteCharacterPoses(ZnxScene* scene);
  bool WriteCharacterPoseScene(ZnxCharacterPose* pose);
  bool WriteSelectionNodes(ZnxDocument* document);
  bool WriteSelectionSets(ZnxDocument* document);
  // Only objects whose class is exactly the collection class.
  bool WriteCollections(ZnxDocument* document);
  // The sub-documents of the document, each a "Document" object.
  bool WriteDocuments(ZnxDocument* document);

  // ---- Materials and implementations by reference depth; caches, binding tables and
  // operators in connection order; savable objects only
  bool WriteMaterials(ZnxDocument* document);
  // Lambert and Phong materials also carry the combined colours older readers look for, for
  // the time of their properties block only.
  bool WriteMaterial(ZnxSurfaceMaterial* material);
  bool WriteImplementations(ZnxDocument* document);
  bool WriteImplementation(ZnxImplementation* implementation);
  bool WriteCaches(ZnxDocument* document);
  bool WriteCache(ZnxCache* cache);
  bool WriteBindingTables(ZnxDocument* document);
  bool WriteBindingTable(ZnxBindingTable* table);
  bool WriteBindingOperators(ZnxDocument* document);
  bool WriteBindingOperator(ZnxBindingOperator* table);

  // ---- Textures and thumbnails by reference depth (layered textures also in connection
  // order); savable objects only
  bool WriteTextures(ZnxDocument* document);
  bool WriteTexture(ZnxFileTexture* texture);
  bool WriteLayeredTextures(ZnxDocument* document);
  // Once per write: a layered texture met again is not written twice.
  bool WriteLayeredTexture(ZnxLayeredTexture* texture);
  bool WriteThumbnails(ZnxDocument* document);
  // False, writing nothing, for a thumbnail without an image.
  bool WriteThumbnail(ZnxThumbnail* thumbnail);

  // ---- Videos by reference depth; binary files with embedding on carry the media files that
  // lie beside the output.
  bool WriteVideos(ZnxDocument* document);
  bool WriteVideo(ZnxVideo* video);

  // ---- Geometry sections (arrays as lists of single values)
  bool WriteMesh(ZnxMesh* mesh);
  bool WriteMeshSmoothness(ZnxMesh* mesh);
  bool WriteMeshVertices(ZnxMesh* mesh);
  bool WritePolygonVertexIndex(ZnxMesh* mesh);
  bool WriteMeshEdges(ZnxMesh* mesh);
  bool WriteNurbs(ZnxNurbs* nurbs);
  bool WriteNurbsSurface(ZnxNurbsSurface* surface);
  bool WritePatch(ZnxPatch* patch);
  bool WriteNurbsCurve(ZnxNurbsCurve* curve);
  bool WriteTrimNurbsSurface(ZnxTrimNurbsSurface* surface);
  bool WriteBoundary(ZnxBoundary* boundary);
  bool WriteSubDiv(ZnxSubDiv* subdiv);
  // "GeometryVersion", the layer elements, the texture elements, the "Layer" blocks, then
  // the blend-shape targets (not for a trimmed surface).
  bool WriteGeometryLayers(ZnxLayerContainer* geometry);

  // ---- Layer-element sections; each numbers what it writes in the element-number set
  bool WriteLayerElementNormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementBinormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementTangent(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  // False, writing nothing, when no node uses the geometry.
  bool WriteLayerElementMaterial(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementTextures(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementPolygonGroup(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementColor(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementUVs(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  // Version 101 with bools for the version names before "ZNX200611" included, 102 with ints
  // after.
  bool WriteLayerElementSmoothing(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementUserData(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementVisibility(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementEdgeCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementVertexCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementHole(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayers(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);

  // ---- Deformer and shape sections
  // Skins, clusters, then vertex-cache deformers connected to the document.
  bool WriteDeformers(ZnxDocument* document);
  bool WriteCluster(ZnxCluster* cluster);
  // One inline "Shape" block measured against the geometry being written.
  bool WriteShape(ZnxShape* shape, const char* name, ZnxGeometry* base);

 private:
  ZnxNativeGeometryWriter GeometryWriter();
  ZnxNode* mCurrentModel = nullptr;
  // While the tail of a flipped NURBS runs: its written point order.
  const std::vector<int32_t>* mShapePointOrder = nullptr;
  // The layered textures of this write that have their section.
  std::unordered_set<const ZnxLayeredTexture*> mLayeredTexturesWritten;

  bool PrepareStream();
  bool StatusTest();

  ZnxExporter* mExporter;
  ZnxFieldStream* mStream = nullptr;
  ZnxNativeWriteContext mContext;
  ZnxHiddenPropertyList mHidden;
  // What the preparation changed, for the restore.
  ZnxNativeSceneChanges mChanges;
  int32_t mMode = 1;
};
