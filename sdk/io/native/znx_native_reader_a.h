#pragma once
// The reader of the 6.x native layout (file versions 6000 to 6999).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/io/native/znx_native_property_templates.h"
#include "sdk/io/native/znx_native_reference.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_name_map.h"
#include "sdk/scene/znx_axis_system.h"

class CurveChannelNode;
class ZnxAnimStack;
class ZnxFieldStream;
class ZnxProperty;
class ZnxSortedSet;
class ZnxTime;
class ZnxFileHeaderInfo;
class ZnxGlobalSettings;
class ZnxImporter;
class ZnxNode;
class ZnxNodeAttribute;
class ZnxNativeReaderB;
class ZnxNativeStatistics;
class ZnxLight;
class ZnxSubDiv;

class ZnxNativeReaderA : public ZnxFormatReader {
 public:
  ZnxNativeReaderA(ZnxManager* manager, ZnxImporter* importer, int32_t id, ZnxStatus* status);
  ~ZnxNativeReaderA() override;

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
  bool SupportsStreams() const override { return true; }

  virtual bool GetReadOptions(ZnxFieldStream* stream, bool parse);
  virtual bool Read(ZnxDocument* document, ZnxFieldStream* stream);

  bool VerifyPassword(const char* password);
  // "Model::" followed by a producer camera's or the camera switcher's name gives that name;
  // any other name comes back unchanged.
  static ZnxString GetLegacyCameraName(const char* name);

  // Reads the object's "Properties70" or "Properties60" block (the current block's). False when
  // it has neither. readAll also takes the entries marked "N" (the node attribute's).
  static bool ReadPropertiesBlock(ZnxNativeReaderA* reader, ZnxObject* object,
                                  ZnxFieldStream* stream, bool readAll);

  // The scene settings of the "Version5" block (the current block's).
  void ReadLegacyLightSettings(ZnxScene* scene);
  void ReadLegacyTimeSettings(ZnxScene* scene);
  void ReadLegacyRendererSettings(ZnxScene* scene);
  // A "GlobalSettings" declaration (the current field) into the settings. True.
  bool ReadGlobalSettingsObject(ZnxGlobalSettings* settings);

  // ---- Open-time reads (each opens the first section and closes it again)
  // The axis system, unit and time mode of the "GlobalSettings" declaration among the objects.
  bool ReadGlobalSettingsAtOpen();
  // The object counts of "Definitions", then those of the summary the statistics lack.
  bool ReadStatisticsAtOpen();
  // The "Summary" of a later section: options, scene information and takes. False when no
  // section holds one; section gives the index of the one used.
  bool ReadSummary(int32_t* section);
  // Password state, model and device counts, template marker and takes of the current section.
  bool ScanFileInfo();
  // The take-information list from the "Takes" field of the current block.
  void ReadTakeList();
  // The "SceneInfo" field of the current block as a new document information (in no manager
  // list), or null.
  ZnxDocumentInfo* ReadSceneInfoField();
  // The scene information of the current (entered) block of the given type; null unless the
  // type is "UserData".
  ZnxDocumentInfo* ReadSceneInfo(const char* type);

  // ---- Sections of a read (each works on the current block of the stream)
  // The object types of "Definitions" in file order ("Character" taken as "Constraint"), and
  // the property templates of the content classes it names.
  bool ReadDefinitions(ZnxDocument* document, std::vector<ZnxString>& types);
  // The declarations of the defined types only, type by type in definition order.
  bool ReadObjects(ZnxDocument* document, const std::vector<ZnxString>& types);
  void ReadObject(ZnxDocument* document, const char* type, const char* subType, const char* name,
                  const char* declaredName, ZnxObject* reference);
  // "Connect" fields between declared names. True.
  bool ReadConnections(ZnxDocument* document);

  // ---- Takes: each "Take" of the take list the import is to read becomes an animation stack.
  // False when a take could not be read.
  bool ReadTakes(ZnxDocument* document);
  bool ReadTake(ZnxDocument* document, ZnxTakeInfo* take);
  // The take's layer names and its objects' channel trees, from the stream given (the scene
  // file or the take's own file). True.
  bool ReadTakeContents(ZnxFieldStream* stream, ZnxDocument* document, ZnxAnimStack* stack, ZnxTakeInfo* take);
  void ReadTakeLayerNames(ZnxFieldStream* stream, ZnxTakeInfo* take);
  // The take's "TimeWarps": each "TW" channel becomes a time warp of the take's table and an
  // animation curve of the document, kept in the scene's record of the take.
  void ReadTakeTimeWarps(ZnxFieldStream* stream, ZnxSortedSet* record, ZnxDocument* document);
  void RegisterTimeWarp(int32_t id, CurveChannelNode* tree, ZnxSortedSet* record, ZnxDocument* document);
  // The time warps of the take's table go when the take is read.
  void ReleaseTakeTimeWarps();
  // The "Channel" fields of an object's block; "T", "R" and "S" inside "Transform" name the
  // local transform properties.
  void ReadTakeChannels(ZnxFieldStream* stream, ZnxObject* object, ZnxAnimStack* stack, bool inTransform,
                        int32_t depth);
  // The current "Channel" block into the property's curve nodes, one per layer it holds data for.
  void ReadChannelCurves(ZnxFieldStream* stream, ZnxProperty& property, ZnxAnimStack* stack);
  // Type 1 shifts every key of the document's nodes by the offset; any other type moves the
  // earliest key to the offset. The stack's local span moves with the keys. True.

  // ---- Models and their attributes, which a 6.x "Model" declaration carries inline
  bool ReadModel(ZnxNode* node, const char* subType);
  // False when the model names a shared object that is not a node attribute.
  bool BindModelAttribute(ZnxNode* node, const char* subType, bool& attributeFlag);
  // Null for a sub type that makes no attribute; recorded under key when it is not empty.
  ZnxNodeAttribute* ReadNodeAttribute(const char* subType, const char* name, const char* key,
                                      ZnxObject* reference);
  // A progress step with the object's name, then its properties block.
  bool ReadObjectPropertiesBlock(ZnxObject* object, ZnxFieldStream* stream, bool readAll);

  // ---- Object content. The readers of geometry, layers, shading, deformers and poses are
  // those of the 7.x reader, which tell the two layouts apart by the stream; they run over
  // this reader's stream through a content reader of that layout that this one keeps.
  // True when the type is a content type read here; object is then what the declaration
  // made (to be recorded and connected), or null.
  bool ReadContentDeclaration(ZnxDocument* document, const char* type, const char* subType, const char* name,
                              const char* declaredName, ZnxObject* reference, ZnxObject*& object);
  // The media, shading, selection, collection, constraint, character and cache declarations,
  // read as ReadContentDeclaration reads its own.
  bool ReadSharedContentDeclaration(ZnxDocument* document, const char* type, const char* subType,
                                    const char* name, ZnxObject* reference, ZnxObject*& object);
  // An object of the class registered for (type, sub type) under the base, or of a new run-time
  // class, with its properties read; null when none could be made.
  ZnxObject* CreateGenericDeclared(const ZnxClassId& base, ZnxObjectAllocator allocator, const char* type,
                                   const char* subType, const char* name, ZnxObject* reference);
  // The content reader, bound to this reader's stream, settings and progress for the call.
  ZnxNativeReaderB* GetContentReader();
  // The 6.x subdivision object. True.
  bool ReadSubdivision(ZnxSubDiv* subdivision);
  // The light fields a 6.x model carries. True.
  bool ReadLightAttribute(ZnxLight* light);

  // The object declared under the name during the current read, or null.
  ZnxObject* FindDeclared(const char* declaredName) const;
  // The object a "ReferenceTo" names: an external entry's resolved object, an internal
  // entry's object declared earlier in the file; null for no entry. found tells whether an
  // entry has the name.
  ZnxObject* FindReferencedObject(const char* referenceName, bool* found = nullptr) const;
  // "References" through the shared reader, then their resolution against the manager's other
  // documents. True.
  bool ReadReferences(ZnxDocument* document);

  ZnxFieldStream* GetStream() const { return mStream; }
  ZnxNativePropertyTemplates& GetTemplates() { return mTemplates; }
  ZnxImporter* GetImporter() const { return mImporter; }

 private:
  bool FinishOpen(bool opened);
  bool ReadSections(ZnxDocument* document, ZnxScene* scene);
  void RecordMediaFolder(ZnxDocument* document);
  // Cleans the file textures' names and gives cameras and lights that name a texture's media
  // the texture's file.
  void ResolveMediaNames(ZnxDocument* document);
  // Brings what 6.x scenes keep in older forms into the current ones, after a good read.
  void RunPostReadFixups(ZnxScene* scene);
  // Inserts under the name unless it is taken: the first object declared under a name stays.
  void RecordDeclared(const char* declaredName, ZnxObject* object);
  void DestroyTakeInfos();
  // Takes over the take information the content reader's shared take-list reader made.
  void TakeContentTakeInfos();
  // Lets go of this reader's stream and names: the content reader must never close the stream.
  void UnbindContentReader();

  ZnxFieldStream* mStream = nullptr;
  ZnxImporter* mImporter;
  // The nodes made from "Model" records, walked in name order; several may share a name.
  ZnxNameMap mNames{20};
  ZnxSortedSet mSortedSet{20};
  ZnxNativePropertyTemplates mTemplates;
  ZnxAxisSystem mAxisSystem{ZnxAxisSystem::eYAxis, ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded};
  ZnxSystemUnit mSystemUnit{1.0, 1.0};
  int32_t mTimeMode = 0;
  bool mReadGlobalSettingsAtOpen = false;
  bool mReadStatisticsAtOpen = true;
  ZnxNativeStatistics* mStatistics = nullptr;
  ZnxArray<ZnxTakeInfo*> mTakeInfos;
  // While a take is read: its time warps (id to legacy channel tree, each holding a reference
  // of the table) and the scene's record of the take (id to the curve made for the time warp).
  ZnxSortedSet* mTakeTimeWarps = nullptr;
  ZnxSortedSet* mTakeTimeWarpCurves = nullptr;
  ZnxDocumentInfo* mSceneInfo = nullptr;
  ZnxProgress* mProgress = nullptr;
  bool mProgressSuppressed = true;
  ZnxFileHeaderInfo* mOwnHeaderInfo = nullptr;
  // Declared name ("Model::" and the node name, for instance) to object, for one read.
  std::map<std::string, ZnxObject*> mDeclared;
  // What the last camera block of the current read left on its camera; the producer cameras
  // get it back after their properties. Per reader and per read, so that one file's cameras
  // never move another's.
  struct CameraPlacement {
    bool mSet = false;
    double mPosition[3] = {0.0, 0.0, 0.0};
    double mUp[3] = {0.0, 0.0, 0.0};
    double mInterest[3] = {0.0, 0.0, 0.0};
  };
  CameraPlacement mCameraPlacement;
  ZnxNativeReaderB* mContentReader = nullptr;
  // The "References" entries of the current read.
  ZnxNativeReferenceList mReferences;
};
