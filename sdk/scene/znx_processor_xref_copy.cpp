/*
 * Implements the XRef copy processor and three path helpers. ProcessObject hands every accepted
 * XRefUrl property to ProcessProperty. That method splits the property into '|'-separated URLs,
 * resolves each through the manager's XRef manager, copies the file into OutputDirectory under
 * ZnxXRefTargetName and rebuilds the property text. BeginProcess fails when no output folder is
 * set or it cannot be made. When tracking is on, Track keeps each property's first value in
 * mUpdated so RevertUpdatedProperties can restore it. The destructor frees these records.
 */
#include "sdk/scene/znx_processor_xref_copy.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"

ZNX_OBJECT_IMPLEMENT(ZnxProcessorXRefCopy)

namespace {

// Both separators count on every platform, so Windows-style references are split too.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// True when a path component is "..".
bool ClimbsOut(const char* path) {
  // A component ends at a separator or at the end of the string. In "a/../b" the component ".."
  // has length 2 and matches, while "..a" has length 3 and does not.
  const char* part = path;
  for (const char* at = path;; ++at) {
    if (*at == '\0' || IsSeparator(*at)) {
      if (at - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*at == '\0') return false;
      part = at + 1;
    }
  }
}

}  // namespace

// Needs a byte-exact prefix plus a separator boundary. Folder "/out" matches "/out/a" through
// path[4] == '/' but not "/outer". Folder "/out/" matches through its own last character. A path
// equal to the folder is not longer, so it is never below.
bool ZnxPathIsBelow(const ZnxString& path, const ZnxString& folder) {
  const uint64_t length = folder.GetLen();
  if (length == 0 || path.GetLen() <= length) return false;
  if (std::strncmp(path.CStr(), folder.CStr(), length) != 0) return false;
  return IsSeparator(folder.CStr()[length - 1]) || IsSeparator(path.CStr()[length]);
}

ZnxString ZnxXRefTargetName(const char* cleanedUrl) {
  if (!cleanedUrl || !*cleanedUrl) return ZnxString();
  // A relative, non-climbing reference keeps its whole path, as "tex/a.png" does. "/abs/c.png" and
  // "../a.png" fall through to their file names.
  if (ZnxPathUtils::IsRelative(cleanedUrl) && !ClimbsOut(cleanedUrl)) return cleanedUrl;
  ZnxString name = ZnxPathUtils::GetFileName(cleanedUrl, true);
  // For ".." the name is cleared. The empty target then binds to the output folder itself, which
  // ZnxPathIsBelow rejects.
  if (name == "." || name == "..") name.Clear();
  return name;
}

bool ZnxXRefIsCopyableSource(const char* path) {
  if (!path || !*path) return false;
  struct stat info;
  // stat follows symbolic links. Missing files, folders and devices are refused here.
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Hidden folders hold keys and settings, never scene media.
  const char* part = path;
  for (const char* at = path; *at; ++at) {
    if (!IsSeparator(*at)) continue;
    const size_t length = static_cast<size_t>(at - part);
    const bool dots = (length == 1 && part[0] == '.') ||
                      (length == 2 && part[0] == '.' && part[1] == '.');
    if (length > 0 && part[0] == '.' && !dots) return false;
    part = at + 1;
  }
  return true;
}

// Owns the UpdatedObject and UpdatedProperty records made with ZnxNew, but not the objects they
// point at.
ZnxProcessorXRefCopy::~ZnxProcessorXRefCopy() {
  for (UpdatedObject* object : mUpdated) {
    object->mProperties.DeleteAndClear();
    ZnxDelete(object);
  }
  mUpdated.Clear();
}

void ZnxProcessorXRefCopy::ConstructProperties(bool force) {
  ZnxProcessor::ConstructProperties(force);
  const ZnxString empty;
  const bool yes = true;
  const bool no = false;
  OutputDirectory = ZnxConstructProperty(this, ZnxWqStringDT, "OutputDirectory", {&empty, 18}, force);
  UpdateProperties =
      ZnxConstructProperty(this, ZnxBoolDT, "UpdateProperties", ZnxDefaultBool(yes), force);
  TrackUpdatedProperties =
      ZnxConstructProperty(this, ZnxBoolDT, "TrackUpdatedProperties", ZnxDefaultBool(no), force);
  // ForceCopy defaults to true, so NeedsCopy returns true until a caller turns it off.
  ForceCopy = ZnxConstructProperty(this, ZnxBoolDT, "ForceCopy", ZnxDefaultBool(yes), force);
  CopyFileTimes =
      ZnxConstructProperty(this, ZnxBoolDT, "CopyFileTimes", ZnxDefaultBool(yes), force);
}

void ZnxProcessorXRefCopy::Construct(const ZnxObject* source) {
  ZnxProcessor::Construct(source);
  // The handler is not carried over from the source object; every constructed copier starts
  // without one.
  mMissingUrlHandler = nullptr;
}

bool ZnxProcessorXRefCopy::BeginProcess(ZnxCollection* collection) {
  (void)collection;
  const ZnxString folder = OutputDirectory.Get<ZnxString>();
  if (folder.IsEmpty()) return false;
  // Success is judged by checking that the folder exists afterwards, which also accepts a folder
  // that was already there.
  ZnxPathUtils::Create(folder.CStr());
  return ZnxPathUtils::Exist(folder.CStr());
}

bool ZnxProcessorXRefCopy::EndProcess(ZnxCollection* collection) {
  (void)collection;
  return true;
}

bool ZnxProcessorXRefCopy::ProcessObject(ZnxObject* object) {
  // This method always returns true, including for a null object.
  if (!object) return true;
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    if (AcceptsProperty(object, property)) ProcessProperty(property);
  }
  return true;
}

// Only XRefUrl properties with non-empty text are accepted. Subclasses override this to narrow or
// widen the choice.
bool ZnxProcessorXRefCopy::AcceptsProperty(ZnxObject* object, const ZnxProperty& property) {
  (void)object;
  return property.IsValid() && property.GetPropertyDataType() == ZnxXRefUrlDT &&
         !property.Get<ZnxString>().IsEmpty();
}

// With ForceCopy off, the file is copied when the destination is missing or differs in
// modification time or size. The same time and size skip the copy even when the contents differ.
bool ZnxProcessorXRefCopy::NeedsCopy(const char* destination, const char* source) const {
  if (ForceCopy.Get<bool>()) return true;
  if (!ZnxFileUtils::Exist(destination)) return true;
  if (ZnxFileUtils::GetModificationTime(destination) !=
      ZnxFileUtils::GetModificationTime(source)) {
    return true;
  }
  return ZnxFileUtils::GetFileSize(destination) != ZnxFileUtils::GetFileSize(source);
}

void ZnxProcessorXRefCopy::ProcessProperty(ZnxProperty& property) {
  const ZnxString before = property.Get<ZnxString>();
  // Without a manager or an XRef manager no part resolves. Every part then keeps its text and goes
  // to the missing-URL handler.
  const ZnxXRefManager* resolver = GetManager() ? GetManager()->GetXRefManager() : nullptr;
  const ZnxString output = ZnxPathUtils::Clean(OutputDirectory.Get<ZnxString>().CStr());
  ZnxString after;
  // Each URL is handled in order and the results are joined again. "tex/a.png|/x/b.png|gone.png"
  // becomes "tex/a.png|b.png|gone.png".
  const int32_t count = ZnxXRefManager::CountUrls(property);
  for (int32_t i = 0; i < count; ++i) {
    const ZnxString part = ZnxXRefManager::GetUrlAt(property, i);
    const ZnxString target = ZnxXRefTargetName(part.CStr());
    ZnxString source;
    ZnxString text = part;
    const bool resolved = resolver && resolver->ResolveUrlAt(property, i, source);
    const ZnxString destination =
        ZnxPathUtils::Clean(ZnxPathUtils::Bind(output.CStr(), target.CStr()).CStr());
    // A file the copier refuses to gather keeps its reference as it was.
    if (resolved && ZnxPathIsBelow(destination, output) && ZnxXRefIsCopyableSource(source.CStr())) {
      text = target;
      // The comparison is on the cleaned path texts and stops a file from being copied onto
      // itself.
      if (destination != source && NeedsCopy(destination.CStr(), source.CStr())) {
        // A target such as "tex/a.png" needs its subfolder made first.
        ZnxPathUtils::Create(ZnxPathUtils::GetFolderName(destination.CStr()).CStr());
        if (ZnxFileUtils::Copy(destination.CStr(), source.CStr())) {
          // Copying the time lets a later run with ForceCopy off see matching times and skip the
          // copy.
          if (CopyFileTimes.Get<bool>()) {
            ZnxFileUtils::SetModificationTime(destination.CStr(),
                                              ZnxFileUtils::GetModificationTime(source.CStr()));
          }
        } else {
          // After a failed copy the reference has already been switched to the target name, and
          // the error is only reported.
          ZnxLogMsg* message = ZnxLogMsg::CreateError(
              "{object}.{property}: Unable to copy copy \"{source}\" to \"{dest}\".");
          const ZnxObject* owner = property.GetOwner();
          message->SetString("object", owner ? owner->GetName() : "");
          message->SetString("property", property.GetHierarchicalName().CStr());
          message->SetString("source", source.CStr());
          message->SetString("dest", destination.CStr());
          EmitMessage(message);
        }
      }
    } else if (!resolved && mMissingUrlHandler) {
      mMissingUrlHandler->OnMissingUrl(part, property);
    }
    // The '|' goes between parts and never before the first.
    if (i > 0) after += "|";
    after += text;
  }
  // With updating off, files are still copied but the property keeps its text. Track runs before
  // the write, so before is still the value seen on entry.
  if (UpdateProperties.Get<bool>()) {
    if (TrackUpdatedProperties.Get<bool>()) Track(property, before);
    ZnxSetIfChanged(property, after);
  }
}

// Finds the owner's record by a linear search, then inserts the property so the list stays sorted
// by name. A name already recorded returns early, so repeated runs keep the oldest text.
void ZnxProcessorXRefCopy::Track(ZnxProperty& property, const ZnxString& before) {
  ZnxObject* owner = property.GetOwner();
  UpdatedObject* record = nullptr;
  for (UpdatedObject* candidate : mUpdated) {
    if (candidate->mObject == owner) {
      record = candidate;
      break;
    }
  }
  if (!record) {
    record = ZnxNew<UpdatedObject>();
    record->mObject = owner;
    mUpdated.Add(record);
  }
  const char* name = property.GetName();
  int32_t at = 0;
  for (; at < record->mProperties.GetCount(); ++at) {
    const int order = std::strcmp(record->mProperties[at]->mProperty.GetName(), name);
    if (order == 0) return;  // the first text before any rewrite stays
    // The first larger name marks the insertion point; otherwise the property is appended at the
    // end.
    if (order > 0) break;
  }
  record->mProperties.InsertAt(at, ZnxNew<UpdatedProperty>(UpdatedProperty{property, before}));
}

// The records stay in mUpdated, so a second call writes the same originals again.
void ZnxProcessorXRefCopy::RevertUpdatedProperties() {
  for (UpdatedObject* object : mUpdated) {
    for (UpdatedProperty* record : object->mProperties) {
      ZnxSetIfChanged(record->mProperty, record->mOriginalValue);
    }
  }
}
