// libFuzzer target: arbitrary bytes as an MTL material library, reached as the viewer reaches
// one: an OBJ file beside it names it with "mtllib" and takes each material it defines into use
// ("usemtl") on a face. Both files sit in a folder of this process's own, in memory where the
// system has a memory file system.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_private_temp_folder.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"

namespace {

// A side file held open for the whole run and overwritten in place by each input: opening,
// truncating and closing both files for every input was a twentieth of a run.
class SideFile {
 public:
  // `keepSame`: text equal to the last written is not written again (the OBJ, which changes
  // only with the library's material names).
  SideFile(const std::string& path, bool keepSame)
      : mFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)), mKeepSame(keepSame) {}
  bool Write(std::string_view bytes) {
    if (mFd < 0) return false;
    if (mKeepSame && mWritten && bytes == mLast) return true;
    mWritten = false;
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t wrote = pwrite(mFd, bytes.data() + done, bytes.size() - done, off_t(done));
      if (wrote <= 0) return false;
      done += size_t(wrote);
    }
    if (ftruncate(mFd, off_t(bytes.size())) != 0) return false;
    if (mKeepSame) mLast.assign(bytes);
    mWritten = true;
    return true;
  }

 private:
  int mFd;
  bool mKeepSame;
  bool mWritten = false;
  std::string mLast;
};

// The OBJ: a triangle for each of the first materials the library names, each in use.
std::string ObjFor(std::string_view library) {
  std::string obj = "mtllib in.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
  size_t at = 0;
  for (int used = 0; used < 16 && (at = library.find("newmtl", at)) != std::string_view::npos; ++used) {
    at += 6;
    size_t start = library.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = library.find_first_of(" \t\r\n", start);
    const std::string_view name = library.substr(start, end == std::string_view::npos ? end : end - start);
    if (name.empty() || name.find('\0') != std::string_view::npos) continue;
    obj += "usemtl " + std::string(name) + "\nf 1/1 2/2 3/3\n";
  }
  return obj;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  static const std::string folder = [] {
    // The side files live in memory where the system offers a memory file system: each input
    // rewrites both, and a disk folder made that the slowest part of a run.
    struct stat shm;
    if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode)) setenv("TMPDIR", "/dev/shm", 1);
    return std::string(ZnxPrivateTempFolder().CStr());
  }();
  if (folder.empty()) return 0;
  static SideFile libraryFile(folder + "in.mtl", false);
  static const std::string objPath = folder + "scene.obj";
  static SideFile objFile(objPath, true);
  const std::string_view library(reinterpret_cast<const char*>(data), size);
  if (!libraryFile.Write(library) || !objFile.Write(ObjFor(library))) return 0;
  FuzzSceneContext& context = FuzzSceneContext::Get();
  ZnxScene* scene = context.FreshScene();
  {
    ZnxStatus status;
    ZnxObjReader reader(context.Manager(), 0, &status);
    if (reader.FileOpen(objPath.c_str())) reader.Read(scene);
    reader.FileClose();
  }
  context.Finish();
  return 0;
}
