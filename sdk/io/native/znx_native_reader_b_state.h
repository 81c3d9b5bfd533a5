#pragma once
// The working state of the current-layout native reader: everything that lives longer than
// one call (the field stream, the id tables, the templates of "Definitions", what the header
// told), with the object-level routines that the reader repeats for every record: registering
// and forgetting objects by their file ids, reading a reference's document path and copying
// fixed-length arrays out of the current field.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_name_map.h"

class ZnxDocument;
class ZnxDocumentInfo;
class ZnxFieldStream;
class ZnxGlobalSettings;
class ZnxImporter;
class ZnxIOSettings;
class ZnxLayerElementArray;
class ZnxManager;
class ZnxNativeReaderB;
class ZnxObject;
class ZnxProgress;
class ZnxStatistics;
class ZnxStatus;
class ZnxTakeInfo;
struct ZnxClassRecord;

// Class (by its registry record) -> the template object that "Definitions" gave for it.
using ZnxNativeTemplateMap = ZnxMap<ZnxClassRecord*, ZnxObject*>;

class ZnxNativeReaderBState {
 public:
  // Reads the file's "SceneInfo" section from the state's stream; the reader's main flow
  // provides it. Null without one, or when the file has none.
  using SceneInfoReader = ZnxDocumentInfo* (*)(ZnxNativeReaderBState& state);

  ZnxNativeReaderBState(ZnxManager* manager, ZnxImporter* importer, ZnxNativeReaderB* reader,
                        ZnxStatus* status);
  // Releases what the state owns; the stream is the reader's to close first.
  ~ZnxNativeReaderBState();
  ZnxNativeReaderBState(const ZnxNativeReaderBState&) = delete;
  ZnxNativeReaderBState& operator=(const ZnxNativeReaderBState&) = delete;

  // id -> object and object -> id; a key already present keeps its value.
  void RegisterObject(int64_t id, ZnxObject* object);
  // RegisterObject, then the object joins the document; the result is the connection's.
  bool RegisterDocumentObject(int64_t id, ZnxObject* object, ZnxDocument* document);
  // Forgets both entries of a registered object; nothing otherwise.
  void ForgetObject(ZnxObject* object);
  ZnxObject* FindObject(int64_t id) const;
  // False when the object was never registered.
  bool FindId(ZnxObject* object, int64_t* id) const;

  // The document path of the current "Reference" or "FilePathUrl" block: the values of its
  // "DocumentPath" field, or the names of a chain of nested "Document" fields. first and last
  // take the outermost and innermost names, path all of them joined by "::".
  void ReadDocumentPath(ZnxString& first, ZnxString& path, ZnxString& last);

  // Copies the first min(length, array length) elements of the current field's array into
  // the buffer and zeroes the rest up to length; nothing for a length <= 0.
  void ReadBytes(int32_t length, uint8_t* buffer);
  void ReadDoubles(int32_t count, double* buffer);
  // The current field's int32 array, stored into the layer-element array as int32 values.
  void ReadIntsInto(ZnxLayerElementArray& array);

  // Destroys the template objects and empties the table.
  void DestroyTemplates();
  // A new copy of documentInfo (with its thumbnail), replacing the previous copy; null
  // without document information.
  ZnxDocumentInfo* MakeDocumentInfoCopy();

  ZnxFieldStream* mStream = nullptr;
  ZnxManager* mManager;
  ZnxImporter* mImporter;
  ZnxNativeReaderB* mReader;
  ZnxStatus* mStatus;
  ZnxNameMap mNodesByName;
  ZnxMap<int64_t, ZnxObject*> mObjectsById;
  ZnxMap<ZnxObject*, int64_t> mIdsByObject;
  ZnxDocumentInfo* mDocumentInfo = nullptr;
  bool mHasCameraResolution = false;
  ZnxString mCameraName;
  ZnxString mCameraResolutionMode;
  double mCameraResolutionW = 0.0;
  double mCameraResolutionH = 0.0;
  bool mReadGlobalSettingsOnOpen = false;
  ZnxGlobalSettings* mTempGlobalSettings = nullptr;
  bool mReadStatisticsOnOpen = true;
  ZnxStatistics* mStatistics = nullptr;
  ZnxNativeTemplateMap mTemplates;
  ZnxDocument* mDocument = nullptr;
  ZnxArray<ZnxTakeInfo*> mTakeInfos;
  ZnxDocumentInfo* mDocumentInfoCopy = nullptr;
  ZnxIOSettings* mIOSettings = nullptr;
  ZnxProgress* mProgress = nullptr;
  bool mProgressQuiet = true;
  bool mCancelled = false;
  SceneInfoReader mSceneInfoReader = nullptr;
};
