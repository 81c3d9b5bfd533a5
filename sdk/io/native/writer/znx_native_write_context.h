#pragma once
// The state of one native write that every section writer shares, and the sections both
// layouts have in common (document description, references, definitions, the frame of the
// objects section, connections, scene information and global settings). Writer A owns one;
// writer B's core is one. Object-kind sections of later layouts plug in through the objects
// frame's hook.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/io/native/writer/znx_object_type_table.h"

class CurveChannelNode;
class ZnxAnimCurveNode;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxClassId;
class ZnxContainer;
class ZnxDocument;
class ZnxDocumentInfo;
class ZnxFieldStream;
class ZnxGlobalSettings;
class ZnxIOSettings;
class ZnxManager;
class ZnxNode;
class ZnxObject;
class ZnxProgress;
class ZnxProperty;
class ZnxScene;
class ZnxStatus;
class ZnxThumbnail;

class ZnxNativeWriteContext {
 public:
  ZnxNativeWriteContext(ZnxManager* manager, ZnxStatus* status, bool sevenLayout);
  virtual ~ZnxNativeWriteContext() = default;
  ZnxNativeWriteContext(const ZnxNativeWriteContext&) = delete;
  ZnxNativeWriteContext& operator=(const ZnxNativeWriteContext&) = delete;

  // ---- One write
  // Forgets the ids, references and types of an earlier write.
  void BeginWrite(ZnxDocument* document);
  void EndWrite();
  bool IsSevenLayout() const { return mSeven; }
  // The 7.x id of an object: 0 for the exported scene's root node, else numbers from 1 in
  // the order objects are first named. Ids are per export, so one scene gives one file.
  int64_t GetObjectId(const ZnxObject* object);
  // Advances the progress by one step with the object's name unless paused; 7.x copies the
  // progress's cancelled flag.
  void ProgressStep(const ZnxObject* object);
  // The object's property block in the layout's form.
  void WriteObjectProperties(ZnxObject* object);
  bool WriteObjectWithProgress(ZnxObject* object);
  // A node's properties with its pivot set and limits synced into them for the file; the
  // scene's values are put back afterwards.
  bool WriteNodeWithProgress(ZnxNode* node);
  bool StreamFailed() const;
  // After a section: true when the status holds an error, which keeps its own message or
  // becomes the layout's disk-space message.
  bool SectionFailed();
  bool Option(const char* name, bool fallback) const;

  // ---- Document and references
  bool WriteDocumentDescription(ZnxDocument* document);  // 6.x
  bool WriteDocumentsSection(ZnxDocument* document);     // 7.x
  bool WriteReferencesSection(ZnxDocument* document);
  // Null when the object is not in the reference list.
  const ZnxString* FindReferenceName(const ZnxObject* object) const;

  // ---- Definitions
  void CollectObjectTypes(ZnxDocument* document);
  void SetObjectTypeFlags();
  bool WriteDefinitionsSection(ZnxDocument* document);
  bool WritePropertyTemplate(const ZnxClassId& classId);

  // ---- Objects
  bool WriteObjectHeader(ZnxObject* object, const char* typeName, const char* subClassName = nullptr);
  bool WriteObjectsSection(ZnxDocument* document);
  void WriteGenericObjects(ZnxDocument* document);
  // One "Content" field per template file of the container, holding the file's bytes when it
  // lies in the output's folder or below and was not embedded before; empty otherwise.
  void WriteContainerTemplates(ZnxContainer* container);
  // True for a file that may go into the output: one inside the output file's folder.
  bool MayEmbedFile(const ZnxString& path) const { return MayEmbed(path); }
  // Called by the objects frame in the layout's order, once per kind step; later sections
  // hook in here. The kind names are the steps of the frame ("Models", "Materials", ...).
  std::function<void(ZnxNativeWriteContext&, const char* kind)> mKindWriter;

  // ---- Connections
  bool WriteConnectionsSection(ZnxDocument* document);
  void WriteObjectConnections(ZnxDocument* document, ZnxObject* object);
  void WriteConnectionOO(ZnxObject* source, ZnxObject* destination);
  void WriteConnectionOP(ZnxDocument* document, ZnxObject* source, const ZnxProperty& destination);
  void WriteConnectionPO(const ZnxProperty& source, ZnxObject* destination);
  void WriteConnectionPP(const ZnxProperty& source, const ZnxProperty& destination);
  void WriteDocumentConnection(ZnxDocument* document, ZnxDocument* subDocument);  // 7.x
  void WriteConnectionComment(const char* first, const char* second);              // 7.x

  // ---- Takes
  // Only scenes have takes: for another document the 7.x layout writes nothing and answers
  // true, the 6.x layout answers false. The 6.x section answers false, with its blocks closed,
  // when a take's stack or first layer is missing; the scene's take records are not changed.
  bool WriteTakesSection(ZnxDocument* document);
  // The take's name with blanks and tabs as "_", then ".tak".
  static ZnxString MakeTakeFileName(const ZnxString& takeName);
  // True when any property of the object has, in the layer, a curve with a key.
  static bool HasAnimationInLayer(const ZnxObject* object, ZnxAnimLayer* layer);
  // 6.x take animation: one "Model" block per animated node of the document, and the
  // "Channel" trees of one object in the layer (transform first).
  bool WriteTakeModelChannels(ZnxDocument* document, ZnxAnimLayer* layer);
  bool WriteModelChannels(ZnxObject* object, ZnxAnimLayer* layer);
  // 6.x: the take's time warps, the curves the scene keeps for the take, as "TW" channels; the
  // channel trees written after them name theirs by id. True (nothing written) without any.
  bool WriteTimeWarps(ZnxScene* scene, const ZnxString& take);
  // The time warps written for the take are no longer named.
  void ReleaseTimeWarps();

  // ---- 6.x only
  // Moves the objects of the sub-documents into the document under path-prefixed names for
  // the write (the 6.x layout knows one document) and puts them back, names and order as
  // they were.
  void LiftSubDocumentObjects(ZnxDocument* document);
  void PutBackSubDocumentObjects(ZnxDocument* document);
  // One "OD" entry per lifted object, naming the sub-document it came from.
  void WriteConnectionOD(ZnxDocument* document, ZnxObject* object, ZnxDocument* owner);
  void WriteContainers(ZnxScene* scene);
  // The "Version5" block: legacy render, time and renderer settings.
  void WriteVersion5(ZnxScene* scene);
  void WriteLegacyRenderSettings(ZnxScene* scene);
  void WriteShadowPlanes(ZnxScene* scene);
  void WriteTimeSettings(ZnxScene* scene);
  void WriteRendererSetting(ZnxScene* scene);
  // The "Summary" section after the main section of a binary file; false when no further
  // section can be begun.
  bool WriteSummarySection(ZnxScene* scene, int32_t mediaCount);

  // ---- Scene information and settings
  void WriteSceneInfo(ZnxDocumentInfo* info);
  void WriteThumbnailField(ZnxThumbnail* thumbnail);
  void WriteGlobalSettings(ZnxGlobalSettings* settings);

  ZnxManager* mManager;
  ZnxStatus* mStatus;
  ZnxFieldStream* mStream = nullptr;
  ZnxIOSettings* mIOSettings = nullptr;
  ZnxProgress* mProgress = nullptr;
  bool mProgressPaused = true;
  bool mCancelled = false;
  bool mCompatible = false;  // 6.x "ZNX200900v7"
  ZnxDocument* mDocument = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxObjectTypeTable mObjectTypes;
  std::vector<std::pair<ZnxObject*, ZnxString>> mReferences;
  struct LiftedObject {
    ZnxObject* mObject;
    ZnxDocument* mSubDocument;
    ZnxString mNameBefore;
    ZnxString mInitialNameBefore;
    ZnxString mNameDuring;
  };
  std::vector<LiftedObject> mLifted;
  // A failure a section found that leaves the file well formed; the driver reports it once
  // the file is closed.
  ZnxString mDeferredFailure;
  // While a 6.x take is written: the curves the scene keeps for its time warps (id to curve)
  // and the channel nodes written for them (id to node, each holding a reference).
  ZnxSortedSet* mTakeTimeWarpCurves = nullptr;
  ZnxSortedSet mTimeWarpNodes{20};

 private:
  bool WriteSevenTakes(ZnxScene* scene);
  bool WriteSixTakes(ZnxScene* scene);
  // One take; stop is set when no later take may be written.
  bool WriteSixTake(ZnxScene* scene, const ZnxString& name, bool* stop);
  bool WriteTakeObjectAnimation(const char* fieldName, ZnxObject* object, ZnxAnimLayer* layer);
  void AttachTakeTimeWarp(ZnxAnimCurveNode* curveNode, CurveChannelNode* tree);
  ZnxTimeSpan ComputeTakeSpan(ZnxScene* scene, ZnxAnimStack* stack);
  void WriteNameOrId(const ZnxObject* object);
  // True for a file that may go into the output: one inside the output file's folder.
  bool MayEmbed(const ZnxString& path) const;
  bool WritesObjectEntry(const ZnxObject* source, const ZnxObject* destination) const;

  bool mSeven;
  std::unordered_map<const ZnxObject*, int64_t> mIds;
  int64_t mNextId = 1;
};
