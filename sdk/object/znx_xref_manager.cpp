/*
 * Splits the "|"-separated reference texts of properties and turns each reference into the path of
 * an existing file. ResolveUrl is the entry point. It gets a document's folders either from the
 * lookup installed through ZnxSetDocumentFoldersLookup or from an information object, tries a
 * relative reference in each non-empty folder, and then passes it to ResolveUrlInProjects. That
 * function tries every project folder and then cuts the reference down to its file name.
 * FindFirstMatchingFile walks the same folders and projects but matches entry names by prefix in a
 * folder listing. The manager owns its project list: each entry comes from ZnxNew and goes back
 * through ZnxDelete on removal or destruction.
 */
#include "sdk/object/znx_xref_manager.h"

#include <atomic>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_folder_iterator.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

const char* const ZnxXRefManager::kTemporaryFileProject = "TemporaryFileProject";
const char* const ZnxXRefManager::kConfigurationProject = "ConfigurationProject";
const char* const ZnxXRefManager::kLocalizationProject = "LocalizationProject";
const char* const ZnxXRefManager::kEmbeddedFileProject = "EmbeddedFileProject";

namespace {

// Null and empty paths are rejected before the file system is asked, so callers can pass the CStr
// of a candidate that came out empty.
bool Exists(const char* path) { return path && *path && ZnxFileUtils::Exist(path); }

// Gives an empty string for a null object or a missing property, so an information object without
// one of the URLs leaves those folders empty.
ZnxString StringProperty(const ZnxObject* object, const char* name) {
  if (!object) return ZnxString();
  ZnxProperty property = object->FindProperty(name);
  return property.IsValid() ? property.GetString() : ZnxString();
}

// The folder of a document file, and its media folder (the file with the ".znm" extension).
void FoldersOfDocumentUrl(const ZnxString& url, ZnxString& folder, ZnxString& media) {
  if (url.IsEmpty()) return;
  folder = ZnxPathUtils::Clean((ZnxPathUtils::GetFolderName(url.CStr()) + "/").CStr());
  // The media folder is the document path with its extension changed; the "/" is added after
  // Clean, e.g. "scene/scene.znx" gives "scene/scene.znm/".
  media = ZnxPathUtils::Clean(ZnxPathUtils::ChangeExtension(url.CStr(), ".znm").CStr());
  if (!media.IsEmpty()) media += '/';
}

// The document folders in search order; empty ones are skipped, as a folder the document does
// not name would otherwise turn the reference into a path from the root.
template <typename Visit>
bool ForEachFolder(const ZnxXRefDocumentFolders& folders, Visit visit) {
  // The first folder whose visit returns true stops the walk, so an earlier folder always wins
  // over a later one.
  for (const ZnxString* folder : {&folders.mEmbedded, &folders.mDocument, &folders.mDocumentMedia,
                                  &folders.mSource, &folders.mSourceMedia}) {
    if (!folder->IsEmpty() && visit(*folder)) return true;
  }
  return false;
}

// The start of the index-th non-empty "|"-separated token and its length; false outside them.
bool FindToken(const char* text, int32_t index, const char*& start, size_t& length) {
  if (!text || index < 0) return false;
  int32_t seen = 0;
  // Empty tokens from leading, doubled or trailing bars are stepped over without being counted: in
  // "|a.png||b.png|", index 0 is "a.png" and index 1 is "b.png".
  for (const char* at = text; *at;) {
    const size_t n = std::strcspn(at, "|");
    if (n > 0) {
      if (seen == index) {
        start = at;
        length = n;
        return true;
      }
      ++seen;
    }
    at += n;
    // Steps over the bar so the next strcspn starts on the following token; at the terminating
    // zero the loop ends.
    if (*at == '|') ++at;
  }
  return false;
}

bool StartsWithNoCase(const char* text, const ZnxString& prefix) {
  // Only the first GetLen bytes of the text are compared, so the entry "Strings-EN.XLF" matches
  // the name "strings-", and a text shorter than the prefix never matches.
  const uint64_t n = prefix.GetLen();
  if (std::strlen(text) < n) return false;
  ZnxString head(text, n);
  return head.CompareNoCase(prefix.CStr()) == 0;
}

// Looks in folder + the prefix's own folder part for a file named prefix* with the extension.
bool SearchFolder(const char* folder, const char* prefix, const char* extension, ZnxString& path) {
  // A prefix such as "loc/strings-" is split: "loc" is searched below the folder and only
  // "strings-" is matched against entry names.
  const ZnxString prefixFolder = ZnxPathUtils::GetFolderName(prefix);
  const ZnxString name = ZnxPathUtils::GetFileName(prefix);
  ZnxString searched = prefixFolder.IsEmpty() ? ZnxString(folder)
                                              : ZnxPathUtils::Bind(folder, prefixFolder.CStr());
  searched = ZnxPathUtils::Resolve(ZnxPathUtils::Clean(searched.CStr()).CStr());
  // An empty or foreign folder is never listed.
  if (searched.IsEmpty() || ZnxPathUtils::IsForeign(searched.CStr())) return false;
  ZnxFolderIterator entries;
  // "*" as its own part: the folder's name, which may come from a file, is never a pattern.
  const ZnxString pattern = ZnxPathUtils::Bind(searched.CStr(), "*");
  for (bool more = entries.First(pattern.CStr()); more; more = entries.Next()) {
    // Sub-folders are skipped even when their names match, as the test's "strings-folder.xlf"
    // folder checks.
    if (entries.IsFolder()) continue;
    const ZnxString entry = entries.GetName();
    if (!StartsWithNoCase(entry.CStr(), name)) continue;
    // The extension reaching here has already lost any leading '.' in FindFirstMatchingFile; a
    // null extension accepts every extension.
    if (extension && ZnxString(entries.GetExtension()).CompareNoCase(extension) != 0) continue;
    // The first matching entry in the iterator's order wins; later matches are never looked at.
    path = ZnxPathUtils::Bind(searched.CStr(), entry.CStr(), true);
    return true;
  }
  return false;
}

}  // namespace

// ---- document folders ----------------------------------------------------------------------

namespace {

// Every ZnxManager::Create installs the same function, also while other threads use it.
std::atomic<ZnxDocumentFoldersLookup> sDocumentFolders{nullptr};

}  // namespace

void ZnxSetDocumentFoldersLookup(ZnxDocumentFoldersLookup lookup) {
  // Release pairs with the acquire in FromDocument, so a thread that loads the pointer sees
  // everything stored before it was installed.
  sDocumentFolders.store(lookup, std::memory_order_release);
}

ZnxXRefDocumentFolders ZnxXRefDocumentFolders::FromDocument(const ZnxDocument* document) {
  const ZnxDocumentFoldersLookup lookup = sDocumentFolders.load(std::memory_order_acquire);
  // Without an installed lookup or a document, every folder is empty and resolution depends on the
  // projects alone.
  return lookup && document ? lookup(document) : ZnxXRefDocumentFolders();
}

ZnxXRefDocumentFolders ZnxXRefDocumentFolders::FromInformation(const ZnxObject* information) {
  ZnxXRefDocumentFolders folders;
  if (!information) return folders;
  const ZnxString embedded = StringProperty(information, "DocumentEmbeddedUrl");
  // The embedded URL names a folder itself, so it is only cleaned and given a trailing "/", not
  // split into folder and media.
  if (!embedded.IsEmpty()) {
    folders.mEmbedded = ZnxPathUtils::Clean(embedded.CStr());
    if (!folders.mEmbedded.IsEmpty()) folders.mEmbedded += '/';
  }
  FoldersOfDocumentUrl(StringProperty(information, "DocumentUrl"), folders.mDocument,
                       folders.mDocumentMedia);
  FoldersOfDocumentUrl(StringProperty(information, "SrcDocumentUrl"), folders.mSource,
                       folders.mSourceMedia);
  return folders;
}

bool ZnxXRefDocumentFolders::IsEmpty() const {
  return mEmbedded.IsEmpty() && mDocument.IsEmpty() && mDocumentMedia.IsEmpty() &&
         mSource.IsEmpty() && mSourceMedia.IsEmpty();
}

// ---- URL texts -----------------------------------------------------------------------------

int32_t ZnxXRefManager::CountUrls(const ZnxProperty& property) {
  return CountUrls(property.GetString().CStr());
}

int32_t ZnxXRefManager::CountUrls(const char* text) {
  int32_t count = 0;
  const char* start = nullptr;
  size_t length = 0;
  while (FindToken(text, count, start, length)) ++count;
  return count;
}

ZnxString ZnxXRefManager::GetUrlAt(const ZnxProperty& property, int32_t index) {
  const ZnxString text = property.GetString();
  const char* start = nullptr;
  size_t length = 0;
  // A negative or too-large index gives an empty string, e.g. index 1 or -1 on "a.png".
  if (!FindToken(text.CStr(), index, start, length)) return ZnxString();
  // Cleaning normalises the token, e.g. "maps/./a.png" becomes "maps/a.png" and "C:\maps\.\b.png"
  // becomes "C:/maps/b.png".
  return ZnxPathUtils::Clean(ZnxString(start, length).CStr());
}

bool ZnxXRefManager::IsRelativePath(const ZnxProperty& property, int32_t index) {
  return ZnxPathUtils::IsRelative(GetUrlAt(property, index).CStr());
}

bool ZnxXRefManager::ResolveUrlAt(const ZnxProperty& property, int32_t index,
                                  ZnxString& path) const {
  const ZnxObject* owner = property.GetOwner();
  const ZnxString url = GetUrlAt(property, index);
  // A property without an owner, or whose owner is in no document, passes a null document and so
  // resolves through the projects only.
  return ResolveUrl(url.CStr(), owner ? owner->GetDocument() : nullptr, path);
}

// ---- resolution ----------------------------------------------------------------------------

bool ZnxXRefManager::ResolveUrl(const char* url, const ZnxDocument* document,
                                ZnxString& path) const {
  return ResolveUrl(url, ZnxXRefDocumentFolders::FromDocument(document), path);
}

bool ZnxXRefManager::ResolveUrl(const char* url, const ZnxXRefDocumentFolders& folders,
                                ZnxString& path) const {
  // The path is reset first, so an empty or null URL returns false with an empty path rather than
  // with what the caller passed in.
  path = ZnxString();
  if (!url || !*url) return false;

  if (ZnxPathUtils::IsForeign(url)) {
    // Written on another system: only its file name can lead to the file here.
    const ZnxString name = ZnxPathUtils::GetFileName(url);
    // The IsRelative check sends the recursive call into the relative branch below, where the bare
    // name is tried in the folders and projects.
    if (!name.IsEmpty() && ZnxPathUtils::IsRelative(name.CStr()) &&
        ResolveUrl(name.CStr(), folders, path)) {
      return true;
    }
    // On failure the path holds the URL as written, e.g. "//host/share/none.png", not the file
    // name that was tried.
    path = url;
    return false;
  }

  if (ZnxPathUtils::IsRelative(url)) {
    // Each non-empty folder is bound to the URL and the first candidate that exists is returned
    // unchanged.
    const bool found = ForEachFolder(folders, [&](const ZnxString& folder) {
      ZnxString candidate = ZnxPathUtils::Bind(folder.CStr(), url);
      if (!Exists(candidate.CStr())) return false;
      path = candidate;
      return true;
    });
    // If no folder has it, ResolveUrlInProjects decides, and on failure it leaves the cleaned URL
    // in path.
    return found || ResolveUrlInProjects(url, path);
  }

  // An absolute path that exists is returned exactly as given, without cleaning.
  if (Exists(url)) {
    path = url;
    return true;
  }
  const ZnxString cleanUrl = ZnxPathUtils::Clean(url);
  // A missing absolute path is made relative to each document folder and sought in the projects:
  // "<root>/scene/gone/b.png" against "<root>/scene/" gives "gone/b.png", which the projects find
  // as "project/b.png" by its name.
  const bool found = ForEachFolder(folders, [&](const ZnxString& folder) {
    const ZnxString relative = ZnxPathUtils::GetRelativePath(
        ZnxPathUtils::Clean(folder.CStr()).CStr(), cleanUrl.CStr());
    return ResolveUrlInProjects(relative.CStr(), path);
  });
  // Each failed project lookup overwrote path with a cleaned candidate, so the original URL is put
  // back.
  if (!found) path = url;
  return found;
}

bool ZnxXRefManager::ResolveUrlInProjects(const char* url, ZnxString& path) const {
  if (!url) return false;
  ZnxString current(url);
  // Each pass either returns or replaces current with its file name, and the loop ends once the
  // name no longer gets shorter.
  for (;;) {
    const char* text = current.CStr();
    // A native absolute path is checked where it is, with no project search.
    if (!ZnxPathUtils::IsRelative(text) && !ZnxPathUtils::IsForeign(text)) {
      path = ZnxPathUtils::Clean(text);
      return Exists(path.CStr());
    }
    if (ZnxPathUtils::IsRelative(text)) {
      // Projects are tried in the order they were added, and projects with an empty folder are
      // skipped.
      for (const Project* project : mProjects) {
        if (project->mUrl.IsEmpty()) continue;
        const ZnxString candidate = ZnxPathUtils::Bind(project->mUrl.CStr(), text);
        if (Exists(candidate.CStr())) {
          path = ZnxPathUtils::Clean(candidate.CStr());
          return true;
        }
      }
    }
    // A file kept in another sub-folder, or named by a foreign path, is still found by name.
    const ZnxString name = ZnxPathUtils::GetFileName(text);
    // A bare name equals its own file name, which ends the search: "deep/./none.png" tries
    // "deep/./none.png", then "none.png", then returns false with "deep/none.png".
    if (name.IsEmpty() || name == current) {
      // The reference as it was given, not the bare name tried last: a caller that stores
      // the result keeps its sub-folders.
      path = ZnxPathUtils::Clean(url);
      return false;
    }
    current = name;
  }
}

bool ZnxXRefManager::FindFirstMatchingFile(const char* prefix, const char* extension,
                                           const ZnxDocument* document, ZnxString& path) const {
  return FindFirstMatchingFile(prefix, extension, ZnxXRefDocumentFolders::FromDocument(document),
                               path);
}

bool ZnxXRefManager::FindFirstMatchingFile(const char* prefix, const char* extension,
                                           const ZnxXRefDocumentFolders& folders,
                                           ZnxString& path) const {
  // A null prefix fails, and a leading '.' is dropped so that "xlf" and ".xlf" match alike.
  if (!prefix) return false;
  if (extension && *extension == '.') ++extension;
  // An absolute prefix is searched only in its own folder; a foreign one fails without any
  // listing.
  if (!ZnxPathUtils::IsRelative(prefix)) {
    if (ZnxPathUtils::IsForeign(prefix)) return false;
    return SearchFolder(ZnxPathUtils::GetFolderName(prefix).CStr(),
                        ZnxPathUtils::GetFileName(prefix).CStr(), extension, path);
  }
  // A relative prefix goes through the document folders in order, then through each project with a
  // non-empty folder.
  if (ForEachFolder(folders, [&](const ZnxString& folder) {
        return SearchFolder(folder.CStr(), prefix, extension, path);
      })) {
    return true;
  }
  for (const Project* project : mProjects) {
    if (!project->mUrl.IsEmpty() && SearchFolder(project->mUrl.CStr(), prefix, extension, path)) {
      return true;
    }
  }
  return false;
}

// ---- projects ------------------------------------------------------------------------------

ZnxXRefManager::~ZnxXRefManager() { RemoveAllProjects(); }

bool ZnxXRefManager::AddProject(const char* name, const char* extension, const char* url) {
  // A null name is treated as "", and names compare case-sensitively.
  const ZnxString key(name ? name : "");
  for (Project* project : mProjects) {
    // An existing name is updated in place, so it keeps its position in the search order.
    if (project->mName == key) {
      project->mExtension = extension ? extension : "";
      project->mUrl = ZnxPathUtils::Clean(url ? url : "");
      return true;
    }
  }
  Project* project = ZnxNew<Project>();
  project->mName = key;
  project->mExtension = extension ? extension : "";
  project->mUrl = ZnxPathUtils::Clean(url ? url : "");
  // A new project goes last and is searched after all earlier ones; AddProject never returns
  // false.
  mProjects.Add(project);
  return true;
}

bool ZnxXRefManager::RemoveProject(const char* name) {
  const ZnxString key(name ? name : "");
  // Only the first project with the name is removed; the entry is freed before its slot is
  // dropped, because the array holds its only pointer.
  for (int32_t i = 0; i < mProjects.GetCount(); ++i) {
    if (mProjects[i]->mName == key) {
      ZnxDelete(mProjects[i]);
      mProjects.RemoveAt(i);
      return true;
    }
  }
  return false;
}

bool ZnxXRefManager::RemoveAllProjects() {
  // Frees every entry before clearing the array; the destructor relies on this.
  for (Project* project : mProjects) ZnxDelete(project);
  mProjects.Clear();
  return true;
}

const char* ZnxXRefManager::GetProjectName(int32_t index) const {
  // Indices outside [0, count) give null rather than reading past the array.
  return index >= 0 && index < mProjects.GetCount() ? mProjects[index]->mName.CStr() : nullptr;
}

const char* ZnxXRefManager::GetProjectFolder(int32_t index) const {
  return index >= 0 && index < mProjects.GetCount() ? mProjects[index]->mUrl.CStr() : nullptr;
}

const char* ZnxXRefManager::GetProjectFolder(const char* name) const {
  const ZnxString key(name ? name : "");
  for (const Project* project : mProjects) {
    // The first project with the name wins.
    if (project->mName == key) return project->mUrl.CStr();
  }
  return nullptr;
}
