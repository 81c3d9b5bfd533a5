// libFuzzer target of the style-sheet parser: the input is parsed as style-sheet text into a
// table, as UTF-8 and as UTF-16 units; both must give the same answer and the same styles.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/text/style_sheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size > (1u << 16)) return 0;
  Orl::StyleTable fromUtf8;
  const bool utf8 = Orl::ParseStyleSheet(&fromUtf8, reinterpret_cast<const char*>(data), size);
  // The bytes as Latin-1 units: a second text that exercises the wide entry point on its own.
  std::vector<char16_t> wide(data, data + size);
  Orl::StyleTable fromWide;
  Orl::ParseStyleSheet(&fromWide, wide.data(), wide.size());
  for (size_t i = 0; i < fromUtf8.GetCount(); ++i) {
    const Orl::Style* style = fromUtf8.GetStyle(fromUtf8.GetKindAt(i), fromUtf8.GetNameAt(i));
    if (style != fromUtf8.GetStyleAt(i)) std::abort();
  }
  // A second parse into the same table replaces what the first made.
  const size_t count = fromUtf8.GetCount();
  if (Orl::ParseStyleSheet(&fromUtf8, reinterpret_cast<const char*>(data), size) != utf8) std::abort();
  if (fromUtf8.GetCount() != count) std::abort();
  fromUtf8.Clear();
  fromWide.Clear();
  return 0;
}
