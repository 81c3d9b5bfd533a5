// libFuzzer target of the URI functions: the input is decoded as decodeURIComponent and as
// decodeURI do, which must agree on whether it is well-formed; what decoded is encoded again and
// must decode to itself; the escape variants run over the input.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/uri.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size > (1u << 16)) return 0;
  // An exact-size copy: a read past the end shows.
  std::vector<char> text(data, data + size);
  StringBuffer component, uri;
  const bool componentOk = URI::Decode(text.data(), size, &component, true);
  const bool uriOk = URI::Decode(text.data(), size, &uri, false);
  if (componentOk != uriOk) std::abort();
  // Text of escapes and ASCII decodes to characters that encode again: what decoded comes back.
  bool ascii = true;
  for (size_t i = 0; i < size; ++i) ascii = ascii && data[i] < 0x80;
  if (componentOk && ascii) {
    StringBuffer encoded;
    if (!URI::Encode(component.ToCStr(), component.GetSize(), &encoded, true)) std::abort();
    StringBuffer again;
    if (!URI::Decode(encoded.ToCStr(), encoded.GetSize(), &again, true)) std::abort();
    if (again.GetSize() != component.GetSize() ||
        std::memcmp(again.ToCStr(), component.ToCStr(), component.GetSize()) != 0) {
      std::abort();
    }
  }
  for (const bool utf8 : {false, true}) {
    StringBuffer escaped;
    URI::Escape(text.data(), size, &escaped, utf8);
    URI::EscapeUnreserved(text.data(), size, &escaped, utf8);
    URI::EscapeWord(text.data(), size, &escaped, utf8);
  }
  StringBuffer encoded;
  URI::Encode(text.data(), size, &encoded, false);
  return 0;
}
