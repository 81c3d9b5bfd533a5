/*
 * Works out the folder of the movie whose code is running, or of the last loaded ABC block, from
 * that block's name. It also resolves a name a script gives inside such a folder through
 * ConfinedNativePath, after turning backslashes into slashes. Either folder function gives "./"
 * when the VM has no name or no loaded block, and ResolveScriptFile uses "." for an empty folder.
 */
#include "uikit/orl/as3/classes/filesystem/script_paths.h"

#include "platform/confined_path.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

std::string MovieFolderOfName(const char* name) {
  std::string text = name ? name : "";
  // An ABC block's key is the movie's URL followed by "[block name]".
  if (!text.empty() && text.back() == ']') {
    const size_t open = text.rfind('[');
    if (open != std::string::npos) text.resize(open);
  }
  if (text.compare(0, 7, "file://") == 0) text.erase(0, 7);
  const size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

std::string LastLoadedMovieFolder(VM& vm) {
  ArrayBuf<GcPtr<VMAbcFile>> files;
  const size_t count = vm.GetLoadedAbcFiles(files);
  if (count == 0) return "./";
  return MovieFolderOfName(files[count - 1]->GetAbcFile().GetName().ToCStr());
}

std::string RunningMovieFolder(VM& vm) {
  const char* name = vm.GetCurrentAbcFileName();
  return name ? MovieFolderOfName(name) : std::string("./");
}

bool ResolveScriptFile(const std::string& folder, const std::string& name, std::string& out) {
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return vistrel::platform::ConfinedNativePath(folder.empty() ? "." : folder, path, out);
}

}  // namespace Calyxa::Orl::AS3
