#pragma once
// Prepares shader description files for use: for every binding table it visits, copies each
// file the table's "DescAbsoluteURL" names into a private temporary folder, follows their
// #include directives, rewrites the includes to name the copies and points the table at the
// copies.
//
// The folder is made with mkdtemp and is the only one clean-up ever deletes; a folder the
// caller names is used but never deleted. Includes resolve only below the folders searched
// (the including file's own folders), and include chains are followed to a bounded depth.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/scene/znx_processor.h"

class ZnxProcessorShaderDependency : public ZnxProcessor {
  ZNX_OBJECT_DECLARE(ZnxProcessorShaderDependency);

 public:
  // Larger shader files are copied but their includes are neither followed nor rewritten.
  static constexpr int64_t kMaxShaderBytes = 5242880;
  // How deep include chains are followed.
  static constexpr int32_t kMaxIncludeDepth = 32;
  static constexpr int32_t kBucketCount = 30;

  struct Include {
    ZnxString mDirective;
    ZnxString mResolvedPath;
    ZnxString mSpare;
  };
  // Key text and folder of one place includes are looked for in.
  struct SearchEntry {
    ZnxString mKey;
    ZnxString mFolder;
  };

  ~ZnxProcessorShaderDependency() override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;
  bool ProcessObject(ZnxObject* object) override;
  virtual bool ScanIncludes(const char* path, ZnxArray<Include*>& includes,
                            const ZnxArray<SearchEntry*>& search);
  virtual bool RewriteIncludes(const char* source, const char* destination,
                               const ZnxArray<Include*>& includes);

  // Deletes the folder this processor made, with its content, and forgets it.
  void CleanUp();
  // Copies one file (and what it includes) into the folder; true when all of it was copied.
  bool ProcessFile(const char* source);
  // The copy of a source, when one was made during the current table; null otherwise.
  const char* FindCopy(const char* source) const;
  // The folder below which the name is found among the entries, first match in order; empty
  // when none has it.
  static ZnxString ResolveIncludePath(const char* name, const ZnxArray<SearchEntry*>& search);
  static uint32_t HashKey(const char* key);
  // The processed files, in bucket order.
  void GetProcessedFiles(ZnxArray<const char*>& sources, ZnxArray<const char*>& copies) const;

  ZnxProperty RootProcessPath;
  ZnxProperty CleanupOnDestroy;
  ZnxProperty AdditionalIncludePaths;

 protected:
  ZnxProcessorShaderDependency(ZnxManager* manager, const char* name)
      : ZnxProcessor(manager, name) {}

 private:
  struct Entry {
    ZnxString mSource;
    ZnxString mCopy;
    Entry* mNext;
  };

  bool EnsureRootFolder();
  bool ProcessFileAt(const char* source, int32_t depth);
  void ClearProcessed();
  void AddSearchEntry(const char* key, const char* folder);
  void RemoveSearchEntry(const char* key);

  Entry* mBuckets[kBucketCount] = {};
  ZnxArray<SearchEntry*> mSearch;
  // The folder mkdtemp made for this processor; empty when it made none.
  ZnxString mCreatedFolder;
};
