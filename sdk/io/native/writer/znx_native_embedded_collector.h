#pragma once
// Finds the files a scene refers to for embedding in a 7.x file: every existing file named by
// a part of an "XRefUrl" property, with the objects and properties that use it. Only files
// inside the allowed folders are collected, so a scene can never make the writer copy an
// arbitrary readable file into its output.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/scene/znx_processor.h"

class ZnxEmbeddedFileCollector : public ZnxProcessor {
 public:
  struct FileEntry {
    // The URL part as the property holds it, cleaned.
    ZnxString mUrl;
    // Owner → (hierarchical property name, part index), by owner identity.
    std::map<ZnxObject*, std::set<std::pair<std::string, int32_t>>> mConsumers;
  };

  // allowedFolders: the folders files may come from (cleaned, absolute); none allows none.
  ZnxEmbeddedFileCollector(ZnxManager* manager, const char* name, const std::set<std::string>& skipped,
                           const std::vector<std::string>& allowedFolders);
  ~ZnxEmbeddedFileCollector() override;

  bool ProcessObject(ZnxObject* object) override;

  // Resolved full path → entry, ordered byte by byte.
  const std::map<std::string, FileEntry>& GetFiles() const { return mFiles; }
  // Files a property named that lie outside the allowed folders, left out.
  const std::set<std::string>& GetRefused() const { return mRefused; }
  // True when the path (resolved through links) lies inside one of the folders.
  static bool IsInsideFolders(const std::string& path, const std::vector<std::string>& folders);

 private:
  std::map<std::string, FileEntry> mFiles;
  std::set<std::string> mSkipped;
  std::vector<std::string> mAllowed;
  std::set<std::string> mRefused;
  std::set<const ZnxObject*> mVisited;
};
