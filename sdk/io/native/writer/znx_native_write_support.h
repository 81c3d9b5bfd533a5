#pragma once
// What both native writers share around their sections: export options, section comments,
// output paths and file versions, the password hand-off, document walks and the list of
// properties hidden for the duration of a write.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_string.h"

class ZnxDocument;
class ZnxFieldStream;
class ZnxIOSettings;
class ZnxObject;

// "Export|AdvOptGrp|Znx|" followed by the option's name.
ZnxString ZnxNativeOptionPath(const char* name);
bool ZnxNativeBoolOption(const ZnxIOSettings* settings, const char* name, bool fallback);
int32_t ZnxNativeCacheSize(const ZnxIOSettings* settings);

// An empty line, the title, a line of dashes and an empty line: ASCII files only.
void ZnxWriteNativeSectionComment(ZnxFieldStream* stream, const char* title, int32_t dashes = 66);

// The name joined to the current working folder unless it is absolute, cleaned.
ZnxString ZnxNativeOutputPath(const char* name);

// The 7.x file version of a version name: 7100 to 7400 for "ZNX201100" to "ZNX201400", 7500
// for "ZNX201600" and for an empty name; 0 for any other name, which the 7.x writer refuses.
int32_t ZnxNativeSevenFileVersion(const char* versionName);
// True for the names the 6.x writer writes: "ZNX201000", "ZNX200900", "ZNX200900v7",
// "ZNX200611" and the empty name.
bool ZnxIsNativeSixVersionName(const char* versionName);

// Hands the password to the stream when "Password_Enable" holds (false when absent) and
// "Password" is not empty. True when the stream took one.
bool ZnxApplyNativePassword(ZnxFieldStream* stream, const ZnxIOSettings* settings);
// Empties the "Password" option, so the secret outlives no export.
void ZnxClearNativePassword(ZnxIOSettings* settings);

bool ZnxIsSavableObject(const ZnxObject* object);
// The document followed by its sub-documents, depth first, each once.
void ZnxCollectDocumentTree(ZnxDocument* document, std::vector<ZnxDocument*>& documents);

// Properties given the not-saved flag for one write. Properties that carried the flag
// before are never recorded, so they keep it.
class ZnxHiddenPropertyList {
 public:
  ZnxHiddenPropertyList() = default;
  ~ZnxHiddenPropertyList() = default;
  ZnxHiddenPropertyList(const ZnxHiddenPropertyList&) = delete;
  ZnxHiddenPropertyList& operator=(const ZnxHiddenPropertyList&) = delete;

  // Hides the object's property of that (hierarchical) name; false when there is none.
  bool Hide(ZnxObject* object, const char* propertyName);
  // Clears the flag of every recorded property that still exists, in list order.
  void UnhideAll();
  int32_t GetCount() const { return static_cast<int32_t>(mRecords.size()); }

 private:
  struct Record {
    ZnxObject* mObject;
    ZnxString mName;
  };
  std::vector<Record> mRecords;
};
