// libFuzzer target: parses arbitrary bytes as a container template file, the XML a scene file
// may embed, and resolves every path it extends.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_container_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzInputFile file(data, size);
  if (!file.IsOpen()) return 0;
  // One manager for the whole run: creating one per input would dominate the time.
  static ZnxManager* manager = ZnxManager::Create();
  ZnxContainerTemplate* parsed = ZnxContainerTemplate::Create(manager, "box");
  ZnxArray<ZnxString*> extends;
  parsed->ParseTemplate(file.Path(), extends);
  for (ZnxString* path : extends) {
    ZnxContainerTemplate::ResolveExtendPath("/templates/a.template", path->CStr());
  }
  extends.DeleteAndClear();
  parsed->Destroy();
  return 0;
}
