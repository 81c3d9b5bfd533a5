#pragma once
// The writer of the current native layout (file versions 7100 to 7500). Mode 0 writes ASCII,
// 1 binary, 2 binary and encrypted. All state of a write lives in its core, which every 7.x
// section writer receives.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/writer/znx_native_scene_changes.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/znx_format_writer.h"

class ZnxAffineMatrix;
class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxBindingOperator;
class ZnxBlendShape;
class ZnxBlendShapeChannel;
class ZnxBindingTable;
class ZnxBoundary;
class ZnxCache;
class ZnxCamera;
class ZnxCharacter;
class ZnxCharacterPose;
class ZnxCameraStereo;
class ZnxCameraSwitcher;
class ZnxClassId;
class ZnxCluster;
class ZnxDocument;
class ZnxContainer;
class ZnxExporter;
class ZnxFileTexture;
class ZnxGenericNode;
class ZnxGeometryWeightedMap;
class ZnxImplementation;
class ZnxLayeredTexture;
class ZnxLayerContainer;
class ZnxLayerElementArray;
class ZnxLight;
class ZnxLine;
class ZnxMesh;
class ZnxNativeGeometryWriter;
class ZnxNativeWriterBCore;
class ZnxNode;
class ZnxNodeAttribute;
class ZnxNurbs;
class ZnxNurbsCurve;
class ZnxNurbsSurface;
class ZnxPatch;
class ZnxPose;
class ZnxProperty;
class ZnxProceduralTexture;
class ZnxSceneReference;
class ZnxShape;
class ZnxSkin;
class ZnxSortedSet;
class ZnxSurfaceMaterial;
class ZnxThumbnail;
class ZnxTrimNurbsSurface;
class ZnxVertexCacheDeformer;
class ZnxVideo;
class ZnxVector4;

class ZnxNativeWriterB;

// Restores the external references when the write is left in any way.
class ZnxNativeWriterBRestoreGuard {
 public:
  ZnxNativeWriterBRestoreGuard(ZnxNativeWriterB* writer, bool active) : mWriter(writer), mActive(active) {}
  ~ZnxNativeWriterBRestoreGuard();
  ZnxNativeWriterBRestoreGuard(const ZnxNativeWriterBRestoreGuard&) = delete;
  ZnxNativeWriterBRestoreGuard& operator=(const ZnxNativeWriterBRestoreGuard&) = delete;

 private:
  ZnxNativeWriterB* mWriter;
  bool mActive;
};

// Names of embedded files compare without regard to case: they become paths on file systems
// that may not tell case apart.
struct ZnxEmbeddedNameLess {
  bool operator()(const ZnxString& a, const ZnxString& b) const;
};
using ZnxEmbeddedNameSet = std::set<ZnxString, ZnxEmbeddedNameLess>;

class ZnxNativeWriterB : public ZnxFormatWriter {
 public:
  ZnxNativeWriterB(ZnxManager* manager, ZnxExporter* exporter, int32_t mode, int32_t id, ZnxStatus* status);
  ~ZnxNativeWriterB() override;

  int32_t GetMode() const;
  ZnxExporter* GetExporter() const;

  bool FileCreate(ZnxUserStream* stream, void* streamData) override;
  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override;
  // Embedding, collapsing and array compression on; the skipped-property list refilled.
  void GetWriteOptions() override;
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene* scene) override;
  void RestoreSceneAfterWrite(ZnxScene* scene) override;
  void WriteObjectProperties(ZnxObject* object) override;
  void SetIOSettings(ZnxIOSettings* settings) override;
  void SetProgress(ZnxProgress* progress) override;
  bool SupportsStreams() const override { return true; }

  virtual bool WriteDocument(ZnxDocument* document, ZnxFieldStream* stream);
  bool WriteFileHead(ZnxDocument* document);
  bool WriteTakesSection(ZnxDocument* document);
  // "Compress_Arrays", "Compress_Minsize" and "Compress_Level" handed to the stream.
  void ApplyCompressionOptions();
  bool WriteObjectWithProgress(ZnxObject* object);
  bool HideProperty(ZnxObject* object, const char* propertyName);
  ZnxNativeWriterBCore& GetCore() { return *mCore; }
  int32_t GetHiddenPropertyCount() const { return mHidden.GetCount(); }

  // ---- External references
  // Moves the objects other documents lend to the exported document into copies of their
  // documents below a new sub-document ("Externals", or a free variant of the name). False
  // without a document, while collapsed, or when a copy cannot be made. Nothing is left
  // behind when nothing was moved.
  bool CollapseExternals(ZnxDocument* document);
  // Moves every object back and destroys the copies; true.
  bool RestoreExternals();
  ZnxDocument* GetExternalCopy(ZnxDocument* external);
  // The object and what it draws on, each once; objects of the exported document stay.
  void MoveIntoDocument(ZnxObject* object, ZnxDocument* copy);
  bool IsInsideExportedDocument(const ZnxObject* object) const;

  // ---- Object passes
  // Writes every collected object of the class (or a derived one) that is savable with the
  // section writer, by ascending reference depth. False, writing nothing, once the write is
  // cancelled or without a document; a section the writer refuses does not stop the pass.
  bool WriteObjectsOfClass(ZnxDocument* document, const ZnxClassId& classId,
                           const std::function<bool(ZnxObject*)>& sectionWriter);
  // Skins, clusters, vertex-cache deformers, blend shapes, then blend-shape channels.
  bool WriteDeformers(ZnxDocument* document);
  // Every node but the scene's root node, savable or not: the root is written with the scene.
  bool WriteModels(ZnxDocument* document);
  // The kind step of the objects section: the passes of the kind, in the layout's order.
  void WriteObjectsOfKind(ZnxDocument* document, const char* kind);

  // ---- Model, node-attribute, generic-node and cache sections
  bool WriteModel(ZnxNode* node);
  // False, writing nothing, when the header is refused.
  bool WriteNodeAttribute(ZnxNodeAttribute* attribute);
  bool WriteGenericNode(ZnxGenericNode* node);
  bool WriteCache(ZnxCache* cache);
  bool WriteModelShading(ZnxNode* node);
  bool WriteModelCulling(ZnxNode* node);
  bool WriteNodeProperties(ZnxNode* node);
  // The content of the attribute's kind after its properties; the geometry and layer-element
  // writers plug in here.
  std::function<void(ZnxNativeWriterB&, ZnxNodeAttribute*)> mNodeAttributeContentWriter;
  // The content writer the constructor plugs in: the geometry section of the attribute's kind.
  void WriteNodeAttributeContent(ZnxNodeAttribute* attribute);
  // "TypeFlags" of its first node and the camera's view fields; nothing without a node.
  bool WriteCamera(ZnxCamera* camera);
  // "TypeFlags", "Version", then the camera fields of the left and the right camera.
  bool WriteCameraStereo(ZnxCameraStereo* stereo);
  // "Version", "Name", "CameraId", "CameraName" and every camera name in "CameraIndexName".
  bool WriteCameraSwitcher(ZnxCameraSwitcher* switcher);
  bool WriteLight(ZnxLight* light);

  // ---- Geometry sections
  // Nothing for a mesh without control points.
  bool WriteMesh(ZnxMesh* mesh);
  // The eight subdivision fields, only for a smoothness above 1.
  bool WriteMeshSmoothness(ZnxMesh* mesh);
  bool WriteMeshVertices(ZnxMesh* mesh);
  // Every polygon's last vertex complemented (-index - 1); no field without polygons.
  bool WritePolygonVertexIndex(ZnxMesh* mesh);
  bool WriteMeshEdges(ZnxMesh* mesh);
  // "GeometryVersion", the layer elements (all kinds for a mesh, materials for every
  // geometry), then the "Layer" blocks; at "ZNX201100" the blend-shape targets follow inside
  // the geometry (not for a trimmed surface).
  bool WriteGeometryLayers(ZnxLayerContainer* geometry);
  // A NURBS or NURBS surface asking for flipped U and V is written turned; the scene's object
  // stays as it is.
  bool WriteNurbs(ZnxNurbs* nurbs);
  bool WriteNurbsSurface(ZnxNurbsSurface* surface);
  bool WritePatch(ZnxPatch* patch);
  bool WriteNurbsCurve(ZnxNurbsCurve* curve);
  // False, writing nothing, without a surface, a boundary in region 0 or a curve on it.
  bool WriteTrimNurbsSurface(ZnxTrimNurbsSurface* surface);
  // False, writing nothing, without a curve.
  bool WriteBoundary(ZnxBoundary* boundary);
  bool WriteLine(ZnxLine* line);
  // The shape's changes against its base geometry; false, writing nothing, without a base.
  bool WriteShape(ZnxShape* shape);

  // ---- Layer-element sections; each numbers what it writes in the element-number set
  bool WriteLayerElementNormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementBinormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementTangent(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementMaterial(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementPolygonGroup(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementColor(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementUVs(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementSmoothing(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementUserData(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementVisibility(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementEdgeCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementVertexCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  bool WriteLayerElementHole(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);
  // One "Layer" block per layer holding any element; unwritten elements get TypedIndex 0.
  bool WriteLayers(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);

  // ---- Material, implementation and binding sections
  // Lambert and Phong materials also carry the combined colours older readers look for, for
  // the time of their properties block only.
  bool WriteMaterial(ZnxSurfaceMaterial* material);
  bool WriteImplementation(ZnxImplementation* implementation);
  bool WriteBindingTable(ZnxBindingTable* table);
  bool WriteBindingOperator(ZnxBindingOperator* table);

  // ---- Texture and thumbnail sections
  // A file texture or thumbnail that is an instance of a template writes only the fields in
  // which it differs from it.
  bool WriteFileTexture(ZnxFileTexture* texture);
  bool WriteLayeredTexture(ZnxLayeredTexture* texture);
  bool WriteProceduralTexture(ZnxProceduralTexture* texture);
  // False, writing nothing, for a thumbnail without an image.
  bool WriteThumbnail(ZnxThumbnail* thumbnail);
  // 201100 to 201600 from the version name.
  int32_t GetVersionNumber() const;

  // ---- Deformer sections, all under "Deformer"
  bool WriteSkin(ZnxSkin* skin);
  bool WriteCluster(ZnxCluster* cluster);
  bool WriteVertexCacheDeformer(ZnxVertexCacheDeformer* deformer);
  bool WriteBlendShape(ZnxBlendShape* shape);
  bool WriteBlendShapeChannel(ZnxBlendShapeChannel* channel);

  // ---- Geometry weighted maps by reference depth, under the "Model" option
  bool WriteGeometryWeightedMaps(ZnxDocument* document);
  bool WriteGeometryWeightedMap(ZnxGeometryWeightedMap* map);

  // ---- Constraint and control-set sections
  // Every constraint of the scene by reference depth: characters under the "Character"
  // option, the others under "Constraint".
  bool WriteConstraints(ZnxDocument* document);
  // The character fields of a constraint or character pose.
  bool WriteCharacterData(ZnxCharacter* character, ZnxDocument* document);
  bool WriteControlSetPlugs(ZnxScene* scene);

  // ---- Videos of the document and its sub-documents, by reference depth. With embedding on,
  // a video that is no image sequence carries its file, when the file lies beside the output.
  bool WriteVideos(ZnxDocument* document);
  bool WriteVideo(ZnxVideo* video);

  // ---- Selection nodes, selection sets and plain collections, in connection order
  bool WriteSelectionNodes(ZnxDocument* document);
  bool WriteSelectionSets(ZnxDocument* document);
  bool WriteCollections(ZnxDocument* document);

  // ---- Pose, container and scene-reference sections; false when the header is refused
  bool WritePose(ZnxPose* pose);
  // "NbPoseNodes", then one "PoseNode" block per entry; rest poses say whether the matrix is local.
  bool WritePoseNodes(ZnxPose* pose);
  // Every savable character pose of the scene, under the "Character" option; false when a
  // pose scene could not be written (its cause is in the status).
  bool WriteCharacterPoses(ZnxScene* scene);
  // Before 7300 the pose scene embedded as version-5 content, from 7300 its nodes and the
  // pose character's fields; an empty block without character or root node.
  bool WriteCharacterPoseScene(ZnxCharacterPose* pose);
  // One "PoseNode" with its local transform.
  void WriteCharacterPoseNode(ZnxNode* node, ZnxNode* parent);
  // The root's descendants, depth first in child order, each once.
  void WriteCharacterPoseNodes(ZnxNode* root);
  // With the embedding option on, the template files ride along (only those beside the output).
  bool WriteContainer(ZnxContainer* container);
  bool WriteSceneReference(ZnxSceneReference* reference);

  // ---- Animation sections
  // Up to "ZNX201400" a stack also carries the scene's thumbnail.
  bool WriteAnimStack(ZnxAnimStack* stack);
  bool WriteAnimLayer(ZnxAnimLayer* layer);
  bool WriteAnimCurveNode(ZnxAnimCurveNode* node);
  // Nothing for a curve without keys. At "ZNX201100" progressive-clamp keys go out as user
  // tangents with the curve's own slopes; the scene's curve is not changed.
  bool WriteAnimCurve(ZnxAnimCurve* curve);

  // ---- Embedded files
  // The path of a referenced file inside the media folder: the URL as written when it is
  // relative, else the full path relative to the media folder, else the bare file name.
  // Nothing before a ".." component survives, so the name never leaves the folder.
  static ZnxString MakeEmbeddedFileName(const char* url, const char* mediaFolder, const char* fullPath);
  // The name itself when unused, else the first of "0000/name", "0001/name", ... that is.
  static ZnxString MakeUniqueEmbeddedName(const ZnxString& name, const ZnxEmbeddedNameSet& used);

  // The text values of the property and of every property below it.
  static void CollectSkippedProperties(const ZnxProperty& property, std::set<std::string>& names);
  // With "EMBEDDED" on and a binary file: the "Embedding" section with every file the scene's
  // URL properties name inside the allowed folders (the output's folder and media folder, the
  // scene's folders and media folders); nothing when there is none. False when writing failed.
  bool WriteEmbeddedFiles(ZnxScene* scene);

  // ---- Array fields
  // Points of four doubles; with a matrix other than the identity x, y and z are transformed
  // and w is kept. Without w three values per point. Nothing for a count of 0 or less.
  void WriteControlPoints(const char* fieldName, int32_t count, const ZnxVector4* points,
                          const ZnxAffineMatrix& matrix, bool withW);
  void WriteDoubleArrayField(const char* fieldName, int32_t count, const double* values);
  // The array's values as one integer array in a field of its own; no field for an empty or
  // write-locked array.
  void WriteLayerElementIntArrayField(const char* fieldName, ZnxLayerElementArray* array);
  // The array's values as one typed array in the open field; nothing for an empty or
  // write-locked array.
  void WriteLayerElementIntArray(ZnxLayerElementArray* array);
  void WriteLayerElementFloatArray(ZnxLayerElementArray* array);
  void WriteLayerElementDoubleArray(ZnxLayerElementArray* array);
  void WriteLayerElementBoolArray(ZnxLayerElementArray* array);

 private:
  // Picks the file version of the version name and prepares the stream; false, with a
  // status, for a name outside the 7.x layout.
  bool PrepareStream(int32_t* fileVersion);
  bool SectionFailed();
  // The shared geometry writer on this write's stream, with this layout's geometry tail.
  ZnxNativeGeometryWriter GeometryWriter();
  // Normals, binormals, tangents: xyz, then (version 102) w, then the index array.
  bool WriteLayerElementVectors(ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind, const char* field,
                                const char* wField, const char* indexField);
  bool WriteLayerElementFlags(ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind, const char* field);
  bool WriteLayerElementCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind, const char* field);

  ZnxHiddenPropertyList mHidden;
  // What the preparation changed, for the restore.
  ZnxNativeSceneChanges mChanges;
  ZnxNativeWriterBCore* mCore;
  // While the tail of a flipped NURBS runs: its written point order.
  const std::vector<int32_t>* mShapePointOrder = nullptr;
};
