#pragma once
// Operations on UTF-8 path text and on folders.
//
// Paths on this system: '/' and '\' are both separators on input; a path that starts with one
// separator is absolute. A drive-letter path ("C:\maps\wood.png") or a network path
// ("\\server\share\x", "//host/x"), as scene files written elsewhere carry them, is a foreign
// absolute path: it is kept and cleaned like any other, but it never names anything here, so
// the operations that touch the file system fail on it without asking the system.
// Cleaned, joined and resolved paths use '/'. No operation truncates a long path.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

// The value of an environment variable (names are case-sensitive); empty when the name is null
// or the variable is not set.
ZnxString ZnxGetEnvironmentVariable(const char* name);

class ZnxPathUtils {
 public:
  // The folder of the running executable, ending with '/'; empty when it cannot be read.
  static ZnxString GetApplicationFolder();
  static ZnxString GetExecutableFolder() { return GetApplicationFolder(); }

  // The override when set, else $TMPDIR (when absolute) or "/tmp"; always ends with '/'.
  static ZnxString GetTempFolder();
  // Null or empty clears the override. A folder the system could not take as a path (4096
  // bytes or more) is refused and the override kept.
  static bool SetTempFolder(const char* folder);

  // Creates a new, empty file whose name starts with the prefix in the folder (the temporary
  // folder when null or empty) and returns its path; the file exists when this returns, so no
  // other process can take the name. Empty on failure, and for a prefix holding a separator.
  static ZnxString GetTempFileName(const char* folder, const char* prefix);
  static ZnxString MakeTempFileName(const char* folder, const char* prefix) {
    return GetTempFileName(folder, prefix);
  }

  // The current directory (absolute, no trailing '/'); empty when it cannot be read.
  static ZnxString GetWorkingFolder();
  static bool SetWorkingFolder(const char* folder);

  // The separator that splits a path into folder and file name is its last '/', or, when it
  // has none, its last '\'.
  static ZnxString GetFolderName(const char* path);
  static ZnxString GetFileName(const char* path, bool withExtension = true);
  // The text after the file name's last '.', without the dot; empty when it has none.
  static ZnxString GetExtensionName(const char* path);
  // Replaces the file name's extension and its dot by `extension` (which carries its own dot)
  // or appends it when the file name has none.
  static ZnxString ChangeExtension(const char* path, const char* extension);

  // Not absolute; false for null.
  static bool IsRelative(const char* path);
  // A drive-letter or network path: never resolved or probed on this system.
  static bool IsForeign(const char* path);

  // "C:" for a drive path, "\\SRV\SHR" (as written, upper case) for a network path, empty for
  // every other path, this system's absolute paths included.
  static ZnxString GetRoot(const char* path);
  // The folder of the path with a trailing '/', less its root.
  static ZnxString GetFolderWithoutRoot(const char* path);
  // Cuts `path` in place at every separator and stores in `parts` (room for `capacity`) a
  // pointer to the text after each one; returns the number of separators minus one.
  static int32_t Split(char* path, char** parts, int32_t capacity);

  // `name` alone when absolute, else folder + '/' + name ('/' omitted when the folder ends
  // with a separator); cleaned on request.
  static ZnxString Bind(const char* folder, const char* name, bool clean = false);
  // Drops "." and empty parts and resolves "..". An absolute path that climbs above its root,
  // and a relative path whose parts all cancel, give the empty text.
  static ZnxString Clean(const char* path);
  // Relative paths are taken from the working folder; the result is cleaned.
  static ZnxString Resolve(const char* path);
  // The path that leads from `from` (a file, or a folder ending with a separator) to `to`;
  // the full `to` when their roots differ.
  static ZnxString GetRelativePath(const char* from, const char* to);
  static ZnxString GetRelativeFilePath(const char* from, const char* file);

  // The text handed to the system for a path: separators made '/'. Empty for a null, empty or
  // foreign path.
  static ZnxString ToSystemPath(const char* path);

  // True when the cleaned path names a folder.
  static bool Exist(const char* path);
  // Creates the folder and its missing parents; true also when the path already exists.
  static bool Create(const char* path);
  // Deletes the folder with everything in it. Symbolic links inside are removed, never
  // followed; a link given as the folder is refused, as are the root and paths shorter than
  // 2 or longer than 1000 bytes.
  static bool Delete(const char* folder);
  static bool RemoveTree(const char* folder) { return Delete(folder); }
  // True when the folder holds no entry, or cannot be searched.
  static bool IsEmpty(const char* folder);
};
