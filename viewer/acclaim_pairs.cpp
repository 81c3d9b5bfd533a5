/*
 * Pairs Acclaim skeleton and motion files by scanning the given file's own folder. Each finder
 * lists that folder's regular files of the other extension, sorted by name, and tries name matches
 * in a fixed order before it gives up with an empty string. Extension tests lower-case ASCII
 * letters only, so "ASF" and "Asf" both count as skeletons.
 */
#include "viewer/acclaim_pairs.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/foundation/znx_folder_iterator.h"
#include "sdk/foundation/znx_path_utils.h"

namespace {

std::string LowerExtension(const char* path) {
  std::string extension = ZnxPathUtils::GetExtensionName(path ? path : "").CStr();
  for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return extension;
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The regular files of the folder with the extension (any letter case), sorted by name.
std::vector<std::string> FilesWithExtension(const std::string& folder, const char* extension) {
  std::vector<std::string> names;
  ZnxFolderIterator entries;
  // An empty folder name scans the current folder instead, and Join then keeps the returned paths
  // bare to match.
  for (bool more = entries.First(folder.empty() ? "." : folder.c_str()); more; more = entries.Next()) {
    const std::string name = entries.GetName().CStr();
    if (!entries.IsFolder() && LowerExtension(name.c_str()) == extension) names.push_back(name);
  }
  // Sorting fixes which file wins when several match, whatever order the folder iterator returns
  // them in.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

bool IsAcclaimSkeletonPath(const char* path) { return LowerExtension(path) == "asf"; }
bool IsAcclaimMotionPath(const char* path) { return LowerExtension(path) == "amc"; }

ZnxString FindAcclaimSkeleton(const char* motionPath) {
  if (!motionPath) return ZnxString();
  const std::string folder = ZnxPathUtils::GetFolderName(motionPath).CStr();
  const std::string base = ZnxPathUtils::GetFileName(motionPath, false).CStr();
  const std::vector<std::string> skeletons = FilesWithExtension(folder, "asf");
  std::vector<std::string> wanted = {base};
  // For "02_01.amc" the base "02_01" is cut at its last underscore, so "02" is tried as well. A
  // leading underscore (cut 0) adds no candidate, so "_x" never looks for an empty name.
  const size_t cut = base.rfind('_');
  if (cut != std::string::npos && cut > 0) wanted.push_back(base.substr(0, cut));
  for (const std::string& name : wanted) {
    for (const std::string& file : skeletons) {
      if (ZnxPathUtils::GetFileName(file.c_str(), false) == name.c_str()) return ZnxString(Join(folder, file).c_str());
    }
  }
  // With no name match, the folder's only skeleton is taken whatever its name; with two or more,
  // the result is empty.
  return skeletons.size() == 1 ? ZnxString(Join(folder, skeletons[0]).c_str()) : ZnxString();
}

ZnxString FindAcclaimMotion(const char* skeletonPath) {
  if (!skeletonPath) return ZnxString();
  const std::string folder = ZnxPathUtils::GetFolderName(skeletonPath).CStr();
  const std::string base = ZnxPathUtils::GetFileName(skeletonPath, false).CStr();
  const std::vector<std::string> motions = FilesWithExtension(folder, "amc");
  for (const std::string& file : motions) {
    if (ZnxPathUtils::GetFileName(file.c_str(), false) == base.c_str()) return ZnxString(Join(folder, file).c_str());
  }
  for (const std::string& file : motions) {
    // Matches names that start with the base plus an underscore, so "02.asf" takes "02_01.amc" but
    // not "021.amc"; stat must also confirm a regular file.
    if (file.compare(0, base.size() + 1, base + "_") == 0 && IsFile(Join(folder, file))) {
      return ZnxString(Join(folder, file).c_str());
    }
  }
  return ZnxString();
}
