#pragma once
// A file that takes the place of its target only once it is complete: it is written beside the
// target under a private temporary name, which Commit renames into place. A write that fails
// half way, or is never committed, leaves no file behind and an earlier target untouched.
//
// A target that is a link is followed: the file it names is replaced and the link stays. A
// target that exists but is no regular file (a device such as /dev/null, a pipe) is written
// directly, never replaced or removed.

#include "sdk/foundation/znx_string.h"

class ZnxReplacingFile {
 public:
  ZnxReplacingFile() = default;
  ~ZnxReplacingFile() { Discard(); }
  ZnxReplacingFile(const ZnxReplacingFile&) = delete;
  ZnxReplacingFile& operator=(const ZnxReplacingFile&) = delete;

  // Makes the temporary file (exclusively, mode 0600) in the target's folder; false, with
  // nothing made, when the folder takes no file. Discards an earlier one first. For a target
  // that is no regular file, the file to write is the target itself.
  bool Begin(const char* target);
  bool IsActive() const { return !mTemporary.IsEmpty(); }
  // The file to write, empty when none is active.
  const char* GetTemporaryPath() const { return mTemporary.CStr(); }
  const char* GetTargetPath() const { return mTarget.CStr(); }
  // Whether the target is written directly (it is no regular file).
  bool IsDirect() const { return mDirect; }
  // Gives the temporary file the mode a new file would get and renames it over the target.
  // False, with the temporary file removed, when that fails.
  bool Commit();
  // Removes the temporary file, if any.
  void Discard();

 private:
  ZnxString mTarget;
  ZnxString mTemporary;
  bool mDirect = false;
};
