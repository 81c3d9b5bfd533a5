#pragma once
// Resolves the file references that scene objects keep in string properties: a property may
// hold several URLs separated by "|", each absolute or relative to the document that holds
// the object. A relative reference is looked for beside the document, in its media folders and
// in the named search folders (projects); a file moved into another sub-folder of a project is
// still found by its name. A drive-letter or network reference written on another system is
// never probed: its file name is looked for in the same places instead.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"

class ZnxDocument;
class ZnxObject;
class ZnxProperty;

// The folders of a document that references are looked for in; each is empty when the
// document does not name it.
struct ZnxXRefDocumentFolders {
  ZnxString mEmbedded;
  ZnxString mDocument;
  ZnxString mDocumentMedia;
  ZnxString mSource;
  ZnxString mSourceMedia;

  // From the "DocumentEmbeddedUrl", "DocumentUrl" and "SrcDocumentUrl" string properties of a
  // document information object (null: no folders).
  static ZnxXRefDocumentFolders FromInformation(const ZnxObject* information);
  // The document's folders, from its information object (none without the lookup below).
  static ZnxXRefDocumentFolders FromDocument(const ZnxDocument* document);
  bool IsEmpty() const;
};

// A document's information object belongs to the scene layer above, which installs the lookup
// of a document's folders (ZnxManager::Create does).
using ZnxDocumentFoldersLookup = ZnxXRefDocumentFolders (*)(const ZnxDocument* document);
void ZnxSetDocumentFoldersLookup(ZnxDocumentFoldersLookup lookup);

class ZnxXRefManager {
 public:
  static const char* const kTemporaryFileProject;
  static const char* const kConfigurationProject;
  static const char* const kLocalizationProject;
  static const char* const kEmbeddedFileProject;

  ZnxXRefManager() = default;
  ~ZnxXRefManager();
  ZnxXRefManager(const ZnxXRefManager&) = delete;
  ZnxXRefManager& operator=(const ZnxXRefManager&) = delete;

  // URLs of a property text: the non-empty "|"-separated tokens.
  static int32_t CountUrls(const ZnxProperty& property);
  static int32_t CountUrls(const char* text);
  // Token `index`, cleaned; empty outside the tokens.
  static ZnxString GetUrlAt(const ZnxProperty& property, int32_t index);
  static bool IsRelativePath(const ZnxProperty& property, int32_t index);
  // Resolves token `index` against the document that holds the property's owner.
  bool ResolveUrlAt(const ZnxProperty& property, int32_t index, ZnxString& path) const;

  // True with an existing path; false with the best candidate (the URL or its cleaned form).
  bool ResolveUrl(const char* url, const ZnxDocument* document, ZnxString& path) const;
  bool ResolveUrl(const char* url, const ZnxXRefDocumentFolders& folders, ZnxString& path) const;
  bool ResolveUrlInProjects(const char* url, ZnxString& path) const;

  // A file whose name starts with the prefix (ignoring case) and whose extension is the given
  // one (ignoring case, leading '.' optional; null: any), looked for in the document's folders
  // and then the projects; an absolute prefix is looked for in its own folder.
  bool FindFirstMatchingFile(const char* prefix, const char* extension,
                             const ZnxDocument* document, ZnxString& path) const;
  bool FindFirstMatchingFile(const char* prefix, const char* extension,
                             const ZnxXRefDocumentFolders& folders, ZnxString& path) const;

  // Named search paths are projects without an extension: a relative path is tried in each
  // of them in order, then by its file name alone; without a match the cleaned path comes
  // back with false.
  bool AddSearchPath(const char* name, const char* path) { return AddProject(name, path); }
  bool RemoveSearchPath(const char* name) { return RemoveProject(name); }
  bool ResolvePath(const char* path, ZnxString& resolved) const {
    return path && ResolveUrlInProjects(path, resolved);
  }

  // Replaces the extension and folder of the project with that name, or appends a project.
  bool AddProject(const char* name, const char* extension, const char* url);
  bool AddProject(const char* name, const char* url) { return AddProject(name, "", url); }
  bool RemoveProject(const char* name);
  bool RemoveAllProjects();
  int32_t GetProjectCount() const { return mProjects.GetCount(); }
  // Null outside [0, count).
  const char* GetProjectName(int32_t index) const;
  const char* GetProjectFolder(int32_t index) const;
  // The folder of the first project with that name; null when none.
  const char* GetProjectFolder(const char* name) const;

 private:
  struct Project {
    ZnxString mName;
    ZnxString mExtension;
    ZnxString mUrl;
  };

  ZnxArray<Project*> mProjects;
};
