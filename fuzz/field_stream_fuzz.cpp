// libFuzzer target: opens arbitrary bytes as a native file and walks everything in it. The
// first byte holds flags: wide, version 7 mode, and whether the bytes are opened as a file for
// reading only (which reads its blocks through the read window, small ones in one pass and
// large ones lazily) rather than from memory.

#include <cstddef>
#include <cstdint>

#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"

#include "fuzz/fuzz_input_file.h"

namespace {

void ReadValues(ZnxFieldStream& s) {
  while (s.GetRemainingValueCount() > 0) {
    int32_t n = 0;
    switch (s.GetValueType()) {
      case 'S': s.ReadString(); break;
      case 'R': s.ReadRaw(&n); break;
      case 'D': s.ReadDouble(); break;
      case 'F': s.ReadFloat(); break;
      case 'L': s.ReadTime(); break;
      case 'b': s.ReadBoolArray(&n); break;
      case 'c': s.ReadCharArray(&n); break;
      case 'h': s.ReadShortArray(&n); break;
      case 'i': s.ReadIntArray(&n); break;
      case 'f': s.ReadFloatArray(&n); break;
      case 'd': s.ReadDoubleArray(&n); break;
      case 'l': s.ReadInt64Array(&n); break;
      case 'a': s.ReadDoubleArray(&n); break;
      default: s.ReadInt64(); break;
    }
  }
}

// The stream keeps the nesting depth bounded; the walk itself is iterative per level.
void Walk(ZnxFieldStream& s) {
  for (int32_t i = 0; i < s.GetFieldNameCount(); ++i) {
    const char* name = s.GetFieldName(i);
    for (int32_t k = 0; s.OpenFieldAt(i, k); ++k) {
      ReadValues(s);
      if (s.HasBlock() && s.EnterBlock()) {
        Walk(s);
        s.LeaveBlock();
      }
      s.CloseField();
    }
    (void)name;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 1) return 0;
  const bool wide = data[0] & 1;
  ZnxStatus status;
  ZnxFieldStream stream(&status, wide);
  stream.SetVersion7Mode(data[0] & 2);
  if (data[0] & 4) {
    FuzzInputFile file(data + 1, size - 1);
    if (!file.IsOpen() || !stream.OpenFile(file.Path(), nullptr, false, true, nullptr)) return 0;
    // The stream keeps its own descriptor open; the path is not needed past the open.
  } else if (!stream.OpenMemory(data + 1, static_cast<int64_t>(size - 1))) {
    return 0;
  }
  stream.CheckPassword("x");
  for (int32_t section = 0; section < stream.GetSectionCount(); ++section) {
    stream.ResetSection();
    if (!stream.OpenSection(section)) continue;
    Walk(stream);
  }
  return 0;
}
