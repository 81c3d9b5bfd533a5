/*
 * Reads a file whole, from its current position, into a byte array and turns such bytes into a
 * string by their byte-order mark. ReadTextFile chains the two: ReadWholeFile refuses files above
 * MaxFileBytes, and then DecodeText converts UTF-16 to UTF-8 and may percent-decode the result.
 */
#include "uikit/orl/movie/file_readers.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/http_request.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/url_codec.h"

#include <climits>

namespace Calyxa::Orl {

size_t FileReaders::MaxFileBytes() {
  // The cap is also kept at INT32_MAX because File::Read takes and returns an int32_t count.
  const size_t cap = HttpRequestLimits().MaxBodyBytes;
  return cap < size_t(INT32_MAX) ? cap : size_t(INT32_MAX);
}

bool FileReaders::ReadWholeFile(File* file, ArrayBuf<uint8_t>* out, size_t* length) {
  if (length) *length = 0;
  if (!file || !file->IsValid()) return false;
  const int64_t total = file->LGetLength();
  const int64_t position = file->LTell();
  // Only the part after the current position is read; a negative position counts as 0. Example:
  // length 100, position 40 gives 60 bytes.
  const int64_t size = total - (position > 0 ? position : 0);
  if (size <= 0 || uint64_t(size) > MaxFileBytes()) return false;
  if (!out->Resize(size_t(size))) return false;
  const int32_t read = file->Read(out->GetData(), int32_t(size));
  if (read != int32_t(size)) {
    // On a short read the array keeps just the bytes that arrived, but the call still fails and
    // `length` stays 0.
    out->Resize(read > 0 ? size_t(read) : 0);
    return false;
  }
  if (length) *length = size_t(size);
  return true;
}

namespace {

void FileReadersAppendUtf16(const uint8_t* p, size_t size, bool bigEndian, StringBuffer* out) {
  auto unitAt = [&](size_t i) -> uint32_t {
    return bigEndian ? (uint32_t(p[i]) << 8) | p[i + 1] : (uint32_t(p[i + 1]) << 8) | p[i];
  };
  size_t i = 0;
  for (; i + 1 < size; i += 2) {
    uint32_t unit = unitAt(i);
    // A high surrogate joins the next unit only if a whole second unit remains. Example: D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size) {
      const uint32_t low = unitAt(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out->AppendChar(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    out->AppendChar(unit);
  }
  // An odd trailing byte cannot form a unit and becomes U+FFFD.
  if (i < size) out->AppendChar(0xFFFD);
}

}  // namespace

void FileReaders::DecodeText(const uint8_t* bytes, size_t size, String* out, bool urlDecode) {
  StringBuffer text;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    FileReadersAppendUtf16(bytes + 2, size - 2, false, &text);
  } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    FileReadersAppendUtf16(bytes + 2, size - 2, true, &text);
  } else if (size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    text.AppendText(reinterpret_cast<const char*>(bytes + 3), ptrdiff_t(size - 3));
  } else {
    text.AppendText(reinterpret_cast<const char*>(bytes), ptrdiff_t(size));
  }
  *out = String();
  if (urlDecode) UrlCodec::DecodeUrl(text.ToCStr(), text.GetSize(), out);
  else *out = String(text.ToCStr(), text.GetSize());
}

bool FileReaders::ReadTextFile(File* file, String* out, size_t* length, bool urlDecode) {
  ArrayBuf<uint8_t> bytes;
  size_t size = 0;
  if (length) *length = 0;
  if (!ReadWholeFile(file, &bytes, &size)) return false;
  DecodeText(bytes.GetData(), size, out, urlDecode);
  // `length` reports the decoded string's size, which can differ from the file's byte count.
  if (length) *length = out->GetSize();
  return true;
}

}  // namespace Calyxa::Orl
