/*
 * Small helpers shared by the native writers. They read export options under
 * "Export|AdvOptGrp|Znx|", resolve output paths and map version names to file versions. They pass
 * the password to the stream and clear it afterwards, walk nested documents, and set or clear the
 * not-saved flag on properties for one write.
 */
#include "sdk/io/native/writer/znx_native_write_support.h"

#include <unistd.h>

#include <cstring>
#include <unordered_set>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"

ZnxString ZnxNativeOptionPath(const char* name) {
  ZnxString path = "Export|AdvOptGrp|Znx|";
  // A null name gives the bare group path.
  path += name ? name : "";
  return path;
}

bool ZnxNativeBoolOption(const ZnxIOSettings* settings, const char* name, bool fallback) {
  return settings ? settings->GetBoolProp(ZnxNativeOptionPath(name).CStr(), fallback) : fallback;
}

int32_t ZnxNativeCacheSize(const ZnxIOSettings* settings) {
  // The cache size is 8 when there are no settings or the option is absent.
  return settings ? settings->GetIntProp("Export|AdvOptGrp|Cache|CacheSize", 8) : 8;
}

void ZnxWriteNativeSectionComment(ZnxFieldStream* stream, const char* title, int32_t dashes) {
  // Binary streams get no comment lines.
  if (!stream || stream->IsBinary()) return;
  stream->WriteComment("");
  stream->WriteComment(title);
  stream->WriteComment(ZnxString('-', static_cast<uint64_t>(dashes)).CStr());
  stream->WriteComment("");
}

ZnxString ZnxNativeOutputPath(const char* name) {
  const char* given = name ? name : "";
  // An absolute path is only cleaned; a relative one is bound to the current folder.
  if (given[0] == '/') return ZnxPathUtils::Clean(given);
  char folder[4096];
  // When the current folder cannot be read, the relative name is used as it is, cleaned.
  if (!getcwd(folder, sizeof folder)) return ZnxPathUtils::Clean(given);
  return ZnxPathUtils::Bind(folder, given, true);
}

int32_t ZnxNativeSevenFileVersion(const char* versionName) {
  // An empty or null name means the newest layout, 7500.
  if (!versionName || !*versionName) return 7500;
  // For example, "ZNX201200" gives 201200 and so 7200; any number not listed gives 0.
  switch (GetVersionNumberFromName(versionName)) {
    case 201100: return 7100;
    case 201200: return 7200;
    case 201300: return 7300;
    case 201400: return 7400;
    case 201600: return 7500;
    default: return 0;
  }
}

bool ZnxIsNativeSixVersionName(const char* versionName) {
  // An empty or null name counts as a 6.x name.
  if (!versionName || !*versionName) return true;
  for (const char* name : {"ZNX201000", "ZNX200900", "ZNX200900v7", "ZNX200611"}) {
    if (std::strcmp(versionName, name) == 0) return true;
  }
  return false;
}

bool ZnxApplyNativePassword(ZnxFieldStream* stream, const ZnxIOSettings* settings) {
  // Without the enable option, or with it false, no password is written.
  if (!stream || !settings || !ZnxNativeBoolOption(settings, "Password_Enable", false)) return false;
  const ZnxString password = settings->GetStringProp(ZnxNativeOptionPath("Password").CStr(), "");
  // An empty password is never handed over; the result is true only when the stream accepts it.
  return !password.IsEmpty() && stream->WritePassword(password.CStr());
}

void ZnxClearNativePassword(ZnxIOSettings* settings) {
  const ZnxString path = ZnxNativeOptionPath("Password");
  // Writes only when a password is set, so an already empty option is left untouched.
  if (settings && !settings->GetStringProp(path.CStr(), "").IsEmpty()) settings->SetStringProp(path.CStr(), "");
}

bool ZnxIsSavableObject(const ZnxObject* object) {
  return object && object->GetObjectFlag(ZnxObject::eSavable);
}

void ZnxCollectDocumentTree(ZnxDocument* document, std::vector<ZnxDocument*>& documents) {
  // The output list is cleared first, even for a null document.
  documents.clear();
  if (!document) return;
  // Iterative, with a visited set: documents from files may nest in loops.
  std::unordered_set<const ZnxDocument*> seen;
  std::vector<ZnxDocument*> pending{document};
  while (!pending.empty()) {
    ZnxDocument* at = pending.back();
    pending.pop_back();
    // A document already seen is skipped, so a loop of sub-documents ends and each document is
    // listed once.
    if (!seen.insert(at).second) continue;
    documents.push_back(at);
    const int32_t count = at->GetMemberCount();
    // Members are pushed in reverse so the first member pops first. For a document D with
    // sub-documents S1 and S2 the order is D, S1 and its subtree, then S2.
    for (int32_t i = count - 1; i >= 0; --i) {
      if (ZnxDocument* sub = ZnxObjectCast<ZnxDocument>(at->GetMember(i))) pending.push_back(sub);
    }
  }
}

bool ZnxHiddenPropertyList::Hide(ZnxObject* object, const char* propertyName) {
  if (!object || !propertyName) return false;
  // The property is found by hierarchical path, so nested names such as "A|B" work.
  ZnxProperty property = object->FindPropertyByPath(propertyName, true);
  if (!property.IsValid()) return false;
  // A property that already carries the flag is reported as hidden but not recorded, so UnhideAll
  // leaves its flag set.
  if (property.HasFlag(ZnxPropertyFlags::eNotSavable)) return true;
  mRecords.push_back({object, property.GetHierarchicalName()});
  property.SetFlag(ZnxPropertyFlags::eNotSavable, true);
  return true;
}

void ZnxHiddenPropertyList::UnhideAll() {
  for (const Record& record : mRecords) {
    // Each property is looked up again by its name, and one that no longer exists is skipped.
    ZnxProperty property = record.mObject->FindPropertyByPath(record.mName.CStr(), true);
    if (property.IsValid()) property.SetFlag(ZnxPropertyFlags::eNotSavable, false);
  }
  mRecords.clear();
  // The list ends empty, with its memory released, ready for the next write.
  mRecords.shrink_to_fit();
}
