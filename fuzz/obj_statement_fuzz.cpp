// libFuzzer target: the OBJ statement reader that reads a file a piece at a time must cut the
// very statements that the whole-text reader cuts, wherever the pieces end and
// also when the file holds less than announced. The first byte
// picks the piece size, line joining and whether the common statements are taken first (as
// the OBJ reader does); the rest is the text. A difference stops the run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/dxfobj/znx_obj_text.h"
#include "sdk/formats/dxfobj/znx_obj_text_test_support.h"
#include "sdk/io/znx_memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const size_t piece = 1 + (mode & 0x3F);
  const bool join = (mode & 0x40) != 0;
  const bool commonFirst = (mode & 0x80) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  ZnxObjStatementReader whole(text, join);
  const ObjStatements expected = ObjTextStatements(whole, false);

  ZnxAutoFreePtr block(ZnxMalloc(text.size() + 1));
  if (!block.Get()) return 0;
  std::memcpy(block.Get(), text.data(), text.size());
  // Read as announced, then as a file that announced more than it holds (it shrank while read).
  for (size_t missing : {size_t(0), size_t(37)}) {
    ZnxMemoryFile file;
    if (!file.OpenOnMemory(block.Get(), int64_t(text.size()))) return 0;
    ObjStatements pieces;
    {
      ZnxObjStatementReader reader(file, text.size() + missing, join, piece);
      pieces = ObjTextStatements(reader, commonFirst);
    }
    file.Close();
    if (pieces != expected) std::abort();
  }
  return 0;
}
