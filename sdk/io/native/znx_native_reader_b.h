#pragma once
// The reader of the current native layout (file versions 7000 to 7999). It keeps its reading
// state in a ZnxNativeReadContext; the read driver and the section readers work on it.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/object/znx_class_id.h"

class ZnxAnimCurve;
class ZnxBindingTable;
class ZnxBindingTableBase;
class ZnxBlendShape;
class ZnxCache;
class ZnxCameraSwitcher;
class ZnxCharacter;
class ZnxCharacterLink;
class ZnxCharacterPose;
class ZnxCollection;
class ZnxConstraint;
class ZnxContainer;
class ZnxGenericNode;
class ZnxImplementation;
class ZnxLayeredTexture;
class ZnxProceduralTexture;
class ZnxProperty;
class ZnxSelectionNode;
class ZnxSelectionSet;
class ZnxVideo;
class ZnxBlendShapeChannel;
class ZnxCluster;
class ZnxFieldStream;
class ZnxGeometry;
class ZnxPose;
class ZnxScene;
class ZnxShape;
class ZnxSkin;
class ZnxVertexCacheDeformer;
class ZnxBoundary;
class ZnxFileTexture;
class ZnxSurfaceMaterial;
class ZnxThumbnail;
class ZnxGlobalSettings;
class ZnxLayer;
class ZnxLayerContainer;
class ZnxLayerElement;
class ZnxLayerElementUserData;
class ZnxLine;
class ZnxMesh;
class ZnxNurbs;
class ZnxNurbsCurve;
class ZnxNurbsSurface;
class ZnxPatch;
class ZnxTrimNurbsSurface;
struct ZnxNativeLayerLists;
class ZnxImporter;
class ZnxNativeHeaderInfo;
class ZnxNativeReadContext;
class ZnxNativeReferenceList;
class ZnxNode;
class ZnxNodeAttribute;

// The object type names of the Definitions section, in reading order.
using ZnxNativeTypeList = std::vector<ZnxString>;

class ZnxNativeReaderB : public ZnxFormatReader {
 public:
  ZnxNativeReaderB(ZnxManager* manager, ZnxImporter* importer, int32_t id, ZnxStatus* status);
  ~ZnxNativeReaderB() override;

  bool ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) override;
  using ZnxFormatReader::FileOpen;
  bool FileOpen(const char* fileName, uint32_t openFlags) override;
  bool FileOpen(ZnxUserStream* stream, void* streamData) override;
  bool FileOpen(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override;
  bool GetReadOptions(bool parse) override;
  bool Read(ZnxDocument* document) override;
  void ReadObjectProperties(ZnxObject* object) override;
  bool GetAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) override;
  bool GetStatistics(ZnxStatistics* statistics) override;
  bool GetTimeMode(int32_t& timeMode) override;
  ZnxDocumentInfo* GetSceneInfo() override;
  ZnxArray<ZnxTakeInfo*>* GetTakeInfoList() override;
  void SetProgress(ZnxProgress* progress) override;
  void SetMediaFolder(const char* path) override;
  // The context reads its options from the same settings.
  void SetIOSettings(ZnxIOSettings* settings) override;
  bool SupportsStreams() const override { return true; }

  // A given stream stands in for the reader's own for the call.
  virtual bool GetReadOptions(ZnxFieldStream* stream, bool parse);
  virtual bool Read(ZnxDocument* document, ZnxFieldStream* stream);

  // True when the file is not protected or the password opens it.
  bool VerifyPassword(const char* password);

  // ---- Open-time reads
  // The file-level global settings into `settings`: with openSection the first section is
  // opened (and closed again) and a 7.0 file's settings are looked for inside "Objects".
  bool ReadGlobalSettingsAtOpen(ZnxGlobalSettings* settings, bool openSection);
  // The object counts of "Definitions".
  bool ReadStatisticsAtOpen();
  // Password state, model and device counts, template flag and takes of the open section.
  bool ScanFileInfo();
  // Fills the take-information list from "Takes" and corrects the current take's name.
  void ReadTakeList();

  // ---- Sections of the read
  bool ReadDocuments(ZnxDocument* document);
  // The "SceneInfo" field of the current block as a new document information (owned by the
  // caller, in no manager list), or null.
  ZnxDocumentInfo* ReadSceneInfo();
  bool ReadReferences(ZnxDocument* document, ZnxNativeReferenceList& references);
  // Resolves the external entries against every other document of the manager; an entry
  // left without an object gives status 1 "Unresolved external references".
  void ResolveReferences(ZnxNativeReferenceList& references, ZnxDocument* document);
  void ResolveReferences(ZnxNativeReferenceList& references, ZnxDocument* document,
                         ZnxDocument* other, bool forced);
  bool ReadDefinitions(ZnxDocument* document, ZnxNativeTypeList& types);
  static void OrderObjectTypes(ZnxNativeTypeList& types);
  // False only when the read was cancelled.
  bool ReadObjects(ZnxDocument* document, ZnxNativeTypeList& types, ZnxNativeReferenceList& references);
  bool ReadObject(ZnxDocument* container, const char* type, const char* subType, const char* name,
                  int64_t id, ZnxObject* reference, ZnxNativeReferenceList& references);
  // One record while ReadObject reads it; the readers of the record types, a table from type
  // name to reader, live beside ReadObject.
  struct ObjectRecord;
  friend struct ZnxNativeObjectRecordReaders;
  bool ReadConnections(ZnxDocument* document);
  bool ReadTakes(ZnxDocument* document);
  // The id rule: 0 in a scene is its root node; any other id the object registered under it.
  ZnxObject* ResolveObjectId(int64_t id, const ZnxDocument* document) const;

  // ---- Models and node attributes
  bool ReadModel(ZnxNode* node);
  // Null for id 0 and when nothing could be created.
  ZnxNodeAttribute* ReadNodeAttribute(const char* subType, const char* name, int64_t id,
                                      ZnxObject* reference);

  // ---- Object content: the readers of the object types. Each reads the current block of
  // its record into the object; the ones not yet reading their content's own fields read
  // its properties, so that nothing the record's properties hold is lost.
  bool ReadObjectContent(const char* type, const char* subType, ZnxObject* object);
  // The "Geometry" records; a sub-type without a reader of its own reads its properties.
  bool ReadGeometryContent(const char* subType, ZnxObject* object);
  bool ReadMesh(ZnxMesh* mesh);
  void ReadMeshSmoothness(ZnxMesh* mesh);
  void ReadMeshVertices(ZnxMesh* mesh);
  void ReadMeshPolygonVertexIndex(ZnxMesh* mesh);
  void ReadMeshEdges(ZnxMesh* mesh);
  // False when a form, point, multiplicity or knot field did not fit (status recorded).
  bool ReadNurbs(ZnxNurbs* nurbs);
  bool ReadNurbsSurface(ZnxNurbsSurface* surface);
  bool ReadPatch(ZnxPatch* patch);
  bool ReadNurbsCurve(ZnxNurbsCurve* curve);
  // True only when the block says which way the normals face.
  bool ReadTrimNurbsSurface(ZnxTrimNurbsSurface* surface);
  bool ReadBoundary(ZnxBoundary* boundary);
  bool ReadLine(ZnxLine* line);
  // The legacy "Link" fields of the current geometry block: a skin with one cluster per link.
  bool ReadGeometryLinks(ZnxGeometry* geometry);
  // The legacy "Shape" fields: a blend shape with one channel per target shape. False when an
  // object could not be made.
  bool ReadGeometryShapes(ZnxGeometry* geometry);
  // The layer elements of the current geometry block and the layers that place them.
  bool ReadLayers(ZnxLayerContainer* geometry);

  // A file texture's names (the relative one tried beside the file being read), media, UV
  // placement, alpha source and cropping.
  bool ReadTexture(ZnxFileTexture* texture);
  // The material of a "Material" record, made by shading model (a reference clone when a
  // reference is given); null when what could be made is not a surface material.
  ZnxSurfaceMaterial* ReadMaterial(const char* name, const char* shadingModel, ZnxObject* reference);

  // Deformers and shapes. A cluster's transform is stored as the file's transform carried
  // on by its link.
  bool ReadDeformerSkin(ZnxSkin* skin);
  bool ReadCluster(ZnxCluster* cluster);
  // A legacy "Link" field of a geometry block (the field open): link and associate-model
  // names, weights and affine matrices.
  bool ReadLinkCluster(ZnxCluster* cluster);
  bool ReadVertexCacheDeformer(ZnxVertexCacheDeformer* deformer);
  bool ReadBlendShape(ZnxBlendShape* blendShape);
  bool ReadBlendShapeChannel(ZnxBlendShapeChannel* channel);
  // A "Shape" field of a geometry block (the field open): indices, points and normals. A 6.x
  // shape holds offsets from the base geometry, which it starts as a copy of.
  bool ReadGeometryShape(ZnxShape* shape, ZnxGeometry* base = nullptr);
  // A standalone shape record; false (status recorded) when its vertices outnumber its indices.
  bool ReadShape(ZnxShape* shape);

  // A bind or rest pose: one entry per "PoseNode" whose node id names a node already read.
  bool ReadPose(ZnxScene* scene, ZnxPose* pose, bool bind);

  // Format, size and picture bytes; false when the size leaves no picture.
  bool ReadThumbnail(ZnxThumbnail* thumbnail);

  // ---- Media, shading and property-only objects
  // Mip-map flag, names (the relative one tried beside the scene) and embedded content;
  // true when the video has a file name.
  bool ReadVideo(ZnxVideo* video);
  // One layer per "BlendModes" value, with the "Alphas"; the records survive the connection
  // of the textures that follow.
  bool ReadLayeredTexture(ZnxLayeredTexture* texture);
  bool ReadProceduralTexture(ZnxProceduralTexture* texture);
  bool ReadImplementation(ZnxImplementation* implementation);
  // Properties, then the embedded template files into the templates folder; the result of
  // the last extraction (true when nothing was extracted).
  bool ReadContainer(ZnxContainer* container);
  // A binding table's or operator's properties and "Entry" fields.
  bool ReadBindingEntries(ZnxBindingTableBase* table);
  // The "File" blocks of a 6.x binding table: each embedded file extracted into the media
  // folder, the names of those extracted joined by "|" into the description URLs.
  void ReadBindingTableFiles(ZnxBindingTable* table);
  bool ReadGenericNode(ZnxGenericNode* node);
  // Properties, then the key data.
  void ReadAnimationCurve(ZnxAnimCurve* curve);

  // ---- Selections, collections, constraints, caches
  bool ReadSelectionNode(ZnxSelectionNode* node);
  bool ReadSelectionSet(ZnxSelectionSet* set);
  bool ReadCollection(ZnxCollection* collection);
  bool ReadDocument(ZnxDocument* document);
  // False when constraints are not imported (the caller destroys the constraint).
  bool ReadConstraint(ZnxConstraint* constraint);
  // A cache whose absolute file is gone is pointed beside the scene when its file is there.
  bool ReadCache(ZnxCache* cache);

  // ---- Characters and character poses
  void ReadCharacter(ZnxCharacter* character);
  // The "LINK" fields of a group block: by name when the first one names its link, else by
  // position in the group.
  void ReadCharacterGroup(ZnxCharacter* character, int32_t group);
  void ReadCharacterLink(ZnxCharacter* character, int32_t nodeId);
  void ReadCharacterRotationSpace(ZnxCharacterLink* link);
  // False when the block holds no pose scene (the caller drops the pose).
  bool ReadCharacterPose(ZnxCharacterPose* pose);
  // Flags and value of a pose node's property from the occurrence of its "P" fields.
  void ReadPoseNodeTransform(ZnxProperty& property, int32_t occurrence);

  // ---- Camera switcher
  bool ReadCameraSwitcherAttribute(ZnxCameraSwitcher* switcher);
  // The file-level "Switcher" block into the scene's switcher.
  void ReadSwitcherBlock(ZnxScene* scene);
  // Turns the "Camera Index" values and keys, positions in the switcher's name list, into
  // positions in the scene's cameras.
  void RemapCameraSwitcherIndices(ZnxScene* scene);

  // A progress step with the object's name and its "Properties70".
  bool ReadPropertiesOnly(ZnxObject* object);

  // A "GlobalSettings" declaration (the current field): "Version", then its "Properties70".
  bool ReadGlobalSettingsObject(ZnxGlobalSettings* settings);

  // The "Embedding" block of the current (top) block: files extracted into the media folder
  // and the properties that use them re-pointed. False when a status was recorded.
  bool ReadEmbeddedFiles();
  void ReadEmbeddedFileConsumers(const char* fileName);

  ZnxNativeReadContext* GetContext() const { return mContext; }
  ZnxFieldStream* GetStream() const;

 private:
  enum class Source { kName, kStream };
  bool OpenSource(Source source, const char* fileName, ZnxUserStream* stream, void* streamData);
  bool OpenOnce(Source source, const ZnxString& path, ZnxUserStream* stream, void* streamData,
                ZnxNativeHeaderInfo* info);
  void CreateStream(bool wide);

  // The generic object of a record: a runtime class of the given base for (type, sub-type).
  ZnxObject* CreateGenericObject(const ZnxClassId& base, ZnxObjectAllocator allocator, const char* type,
                                 const char* subType, const char* name, ZnxObject* reference);
  // The fix-ups of a finished scene, in their order.
  void RunPostReadFixups(ZnxScene* scene);
  // Parentless producer-camera nodes give their cameras to the global camera settings and go;
  // a parentless switcher node's switcher becomes the settings' switcher.
  void AdoptProducerCameras(ZnxScene* scene);
  void RebuildTrimSurfaces(ZnxScene* scene);
  // Sparse blend-shape targets become full shapes of their base's point count, with normals
  // for mesh bases; a legacy weight property of the base moves to the channel.
  void ExpandSparseShapes(ZnxScene* scene);
  // Files before 7.2: each layer's alpha from its texture's "Texture alpha".
  void FixLayeredTextureAlphas(ZnxScene* scene);
  void UpgradeLightAngles(ZnxScene* scene);
 public:
  // Files up to 7400 (and every 6.x file) connected the constrained objects as destinations.
  void ReconnectConstraints(ZnxScene* scene);
  // Each producer camera's node reads and writes its camera's "Position" as its translation,
  // unless the translation is animated in the current layer.
  void BindProducerCameraPositions(ZnxScene* scene);
  // Objects of nested documents lose their document's name prefix.
  void StripDocumentNamespaces(ZnxDocument* document);

 private:
  void RecordMediaFolder(ZnxDocument* document);
  void ProgressStep(const char* name);

  // Layer elements: which elements read their "Name".
  enum { kLayerNameAfter100, kLayerNameAlways };
  // Version, name, mapping and (unless kept) reference mode of the element's block.
  bool ReadLayerElementHead(ZnxLayerElement* element, int32_t nameRule, bool keepReference, int32_t& version);
  // Every element field of a kind (the UV kind with its texture type) into the list.
  void ReadLayerElementsOfKind(ZnxLayerContainer* geometry, int32_t kind, int32_t textureType,
                               ZnxArray<ZnxLayerElement*>& list);
  void ReadLayerElementData(ZnxLayerElement* element, int32_t kind);
  void ReadLayerElementUserData(ZnxLayerContainer* geometry, ZnxArray<ZnxLayerElement*>& list);
  void ReadUserDataValues(ZnxLayerElementUserData* element, int32_t channel);
  void PlaceLayerElement(ZnxLayerContainer* geometry, ZnxLayer* layer, const char* type, int32_t typed,
                         const ZnxNativeLayerLists& lists);

  ZnxNativeReadContext* mContext;
  int32_t mCacheSize = 8;
};
