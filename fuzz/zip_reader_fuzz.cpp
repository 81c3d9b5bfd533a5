// libFuzzer target: opens arbitrary bytes as a zip archive, unpacks it into a private folder
// below a scratch folder of this process, and imports the file it chooses (OBJ, DXF, native,
// another archive ...). Every run removes what it unpacked.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/zip/znx_zip_reader.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

// A folder of this process, emptied by every run and removed when the process ends. It lies in
// memory where the machine has a shared-memory folder: every run writes and removes the files it
// unpacks, and on a disk those writes were a good part of a run.
class ScratchFolder {
 public:
  ScratchFolder() {
    const std::string base = access("/dev/shm", W_OK | X_OK) == 0 ? std::string("/dev/shm/")
                                                                  : ZnxPathUtils::GetTempFolder().CStr();
    std::string pattern = base + "zip-fuzz-XXXXXX";
    if (mkdtemp(pattern.data())) mPath = pattern;
  }
  ~ScratchFolder() {
    if (!mPath.empty()) rmdir(mPath.c_str());
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
};

const ScratchFolder gScratch;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzInputFile input(data, size);
  if (!input.IsOpen() || gScratch.Path().empty()) return 0;
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) { made.KeepClassTemplates(); });
  ZnxScene* scene = context.FreshScene();
  {
    ZnxStatus status;
    ZnxZipReader reader(context.Manager(), 0, &status, gScratch.Path().c_str());
    if (reader.FileOpen(input.Path())) reader.Read(scene);
    reader.FileClose();
    if (*reader.GetPrivateFolder()) ZnxPathUtils::Delete(reader.GetPrivateFolder());
  }
  context.Finish();
  return 0;
}
