// libFuzzer target of the text-file reader and the percent decoder: the input is read as a whole
// file (byte-order marks, odd UTF-16 lengths, lone surrogates), with and without URL decoding, and
// unescaped in both modes. The decoded text must be valid UTF-8; byte mode never grows an escape.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/url_codec.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/movie/file_readers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

namespace {

// Whether every sequence is a whole UTF-8 character (surrogates allowed: the kit's strings hold
// UTF-16 units).
bool TextFileFuzzIsUtf8(const char* p, size_t size) {
  const char* end = p + size;
  while (p < end) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    size_t count = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (count == 0 || size_t(end - p) < count) return false;
    for (size_t i = 1; i < count; ++i) {
      if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return false;
    }
    p += count;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size > (1u << 16)) return 0;
  // An exact-size copy: a read past the end shows.
  std::vector<uint8_t> bytes(data, data + size);
  const bool marked16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
  for (const bool urlDecode : {false, true}) {
    auto* file = new MemoryFile("fuzz", bytes.data(), int32_t(size));
    String text;
    size_t length = 0;
    const bool ok = Orl::FileReaders::ReadTextFile(file, &text, &length, urlDecode);
    file->Release();
    if (ok != (size > 0)) std::abort();
    if (ok && length != text.GetSize()) std::abort();
    // UTF-16 input always decodes to UTF-8; an escape may carry any byte.
    if (ok && marked16 && !urlDecode && !TextFileFuzzIsUtf8(text.ToCStr(), text.GetSize())) std::abort();
  }
  const char* text = reinterpret_cast<const char*>(bytes.data());
  StringBuffer chars, raw;
  const bool charsOk = UrlCodec::UnescapeText(text, size, &chars, UrlCodec::EscapeMode::Chars);
  const bool rawOk = UrlCodec::UnescapeText(text, size, &raw, UrlCodec::EscapeMode::Bytes);
  // Both modes accept the same escapes; byte mode never writes more than it reads.
  if (charsOk != rawOk) std::abort();
  if (raw.GetSize() > size) std::abort();
  return 0;
}
