#pragma once
// Walks the entries of one folder, "." and ".." included, in the file system's order.
//
// First takes a folder, or a folder followed by a pattern as its last part ("maps/*.png").
// The path is a pattern only when its last part holds a '*'; '*' and '?' then match as
// wildcards, letters match without regard to ASCII case, and a trailing ".*" also matches
// names without a dot ("*.*" matches everything). The folder part is always taken literally.
// A caller that enumerates a folder named by outside input passes Bind(folder, "*"), so that
// a '*' in the folder's own name can never turn it into a pattern.

#include "sdk/foundation/znx_string.h"

class ZnxFolderIterator {
 public:
  ZnxFolderIterator();
  ~ZnxFolderIterator();
  ZnxFolderIterator(const ZnxFolderIterator&) = delete;
  ZnxFolderIterator& operator=(const ZnxFolderIterator&) = delete;

  // Starts a search (closing one still open) and tells whether it found an entry.
  bool First(const char* path);
  bool Next();
  void Close();
  bool IsValid() const;

  // About the current entry. IsFolder follows links, as opening the entry would.
  bool IsFolder() const;
  ZnxString GetName() const;
  // The text after the last '.' of the name, empty when it has none; valid until the next call.
  const char* GetExtension();

  struct Record;

 private:
  Record* mRecord;
};
