#pragma once
// The reading state of the 7.x native reader: what one read of a file collects (objects by
// their file ids, models by name, the property templates) and what the reader answers about
// the file before the read (global settings, statistics, takes, scene information). It is the
// one working state of that reader; the section readers all work on it.

#include <cstdint>
#include <map>
#include <string>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_statistics.h"
#include "sdk/io/native/znx_native_property_templates.h"
#include "sdk/object/znx_name_map.h"

class ZnxDocumentInfo;
class ZnxFieldStream;
class ZnxGlobalSettings;
class ZnxImporter;
class ZnxIOSettings;
class ZnxManager;
class ZnxNativeReaderB;
class ZnxObject;
class ZnxProgress;
class ZnxScene;
class ZnxStatus;
class ZnxTakeInfo;

// Statistics whose add-item operation keeps every pair.
class ZnxNativeStatistics : public ZnxStatistics {
 public:
  bool AddItem(const char* name, int32_t count) override {
    Append(name, count);
    return true;
  }
};

class ZnxNativeReadContext {
 public:
  // Creates the temporary global settings "TempGlobalSettings" through the manager.
  ZnxNativeReadContext(ZnxManager* manager, ZnxImporter* importer, ZnxNativeReaderB* reader,
                       ZnxStatus* status);
  ~ZnxNativeReadContext();
  ZnxNativeReadContext(const ZnxNativeReadContext&) = delete;
  ZnxNativeReadContext& operator=(const ZnxNativeReadContext&) = delete;

  // Enters the pair in both id maps; the first entry for an id (or an object) wins.
  void RegisterObject(int64_t id, ZnxObject* object);
  // The same, and connects the object as a source of the container.
  void RegisterAndConnectObject(int64_t id, ZnxObject* object, ZnxObject* container);
  void ForgetObject(ZnxObject* object);
  ZnxObject* FindObject(int64_t id) const;
  // 0 when the object was not registered.
  int64_t FindId(const ZnxObject* object) const;
  void ClearObjectIds();

  // The document path of the current "Reference" or "FilePathUrl" block: the values of its
  // "DocumentPath" field, or the names of a chain of nested "Document" fields. root and last
  // take the outermost and innermost names, path all of them joined by "::".
  void ReadDocumentPath(ZnxString& root, ZnxString& path, ZnxString& last);

  // Replaces (and destroys) the header's document information; takes the new one over.
  void SetHeaderDocumentInfo(ZnxDocumentInfo* info);
  // The statistics, made on first request.
  ZnxNativeStatistics* GetOrCreateStatistics();
  void DestroyTakeInfos();

  ZnxFieldStream* mStream = nullptr;
  ZnxManager* mManager;
  ZnxImporter* mImporter;
  ZnxNativeReaderB* mReader;
  ZnxStatus* mStatus;
  // The nodes made from "Model" records, walked in name order; several may share a name.
  ZnxNameMap mModelsByName{20};
  ZnxDocumentInfo* mHeaderDocumentInfo = nullptr;
  bool mReadGlobalSettingsAtOpen = false;
  bool mReadStatisticsAtOpen = true;
  ZnxGlobalSettings* mTempGlobalSettings = nullptr;
  ZnxNativeStatistics* mStatistics = nullptr;
  ZnxNativePropertyTemplates mTemplates;
  ZnxScene* mTargetScene = nullptr;
  ZnxArray<ZnxTakeInfo*> mTakeInfos;
  ZnxDocumentInfo* mCallerDocumentInfo = nullptr;
  ZnxIOSettings* mIOSettings = nullptr;
  ZnxProgress* mProgress = nullptr;
  bool mProgressSuppressed = true;
  bool mCancelled = false;
  // Runtime classes registered for the file's unknown object types during the current read;
  // bounded so that a file cannot fill the class registry (see the object routines).
  int32_t mRuntimeClassesRegistered = 0;
  // The declared-name map of the 6.x reader while its content is read through this context
  // (the 6.x layout names objects by declared name, not by id); null otherwise.
  const std::map<std::string, ZnxObject*>* mDeclaredNames = nullptr;

 private:
  std::map<int64_t, ZnxObject*> mObjectsById;
  std::map<const ZnxObject*, int64_t> mIdsByObject;
};
