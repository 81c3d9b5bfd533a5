#pragma once
// flash.filesystem.File: a path with the kind of location it names (a native path, or a path in
// the application or application-storage folder, both the folder of the running movie), its
// file URL, name and parent, and whether the file exists with its times and size. Script-visible
// paths keep backslashes as separators; a file is only looked at when it lies inside the movie's
// folder (everything else reads as missing).

#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstdint>
#include <string>

namespace Calyxa::Orl::AS3 {

class FileInstance : public FileReferenceInstance {
 public:
  enum Location : int32_t { Location_Native = 0, Location_App = 1, Location_AppStorage = 2 };

  explicit FileInstance(InstanceTraits* traits) : FileReferenceInstance(traits) {}
  // (path, optional): given, the path goes through the url setter.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The url setter: scheme, decoding (ArgumentError 1052 for a bad escape), backslashes, then
  // exists, times and size. False with the error pending.
  bool SetUrl(const std::string& url);
  // The url getter's text; false (ArgumentError 1052 pending) when the path cannot be encoded.
  bool GetUrl(std::string& out);
  // The script-visible native path: the path, or for App and AppStorage the running movie's folder
  // joined with it (backslashes).
  std::string GetNativePath();
  // The path to give the system ('/' separators), when it lies inside the running movie's folder.
  bool GetSystemPath(std::string& out);
  void SetNativePath(const std::string& path);

  std::string GetPath();
  void SetPath(const std::string& path);
  // Looks the file up (inside the movie's folder only): exists, times and size.
  void Refresh();

  uint8_t Downloaded = 0;
  Location Where = Location_Native;
};

FileInstance* AsFile(const Value& v);

extern const ClassTypeRecord kFileType;
extern const ClassInfoRecord kFileClassInfo;
extern const ClassInfoRecord* const kFileSystemClassList[];
extern const size_t kFileSystemClassCount;

}  // namespace Calyxa::Orl::AS3
