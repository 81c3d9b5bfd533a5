#include "uikit/kernel/uri.h"

#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/url_codec.h"

namespace Calyxa {

namespace {

constexpr uint32_t kUriLetters[4] = {0, 0x03FF0000u /* digits */, 0x07FFFFFEu, 0x07FFFFFEu};

// The set of the letters and digits and the listed characters, at compile time.
constexpr void UriAddChars(uint32_t (&set)[4], const char* chars) {
  for (; *chars; ++chars) {
    const unsigned c = static_cast<unsigned char>(*chars);
    set[c >> 5] |= uint32_t(1) << (c & 31);
  }
}

struct UriSet {
  uint32_t bits[4];
};

constexpr UriSet UriMakeSet(bool letters, const char* chars) {
  UriSet set{};
  if (letters) {
    for (int i = 0; i < 4; ++i) set.bits[i] = kUriLetters[i];
  }
  UriAddChars(set.bits, chars);
  return set;
}

constexpr UriSet kUriUnreserved = UriMakeSet(true, "!'()*-._~");
constexpr UriSet kUriReserved = UriMakeSet(false, "#$&+,/:;=?@");
constexpr UriSet kUriEscape = UriMakeSet(true, "*+-./@_");
constexpr UriSet kUriWord = UriMakeSet(true, "@_");

// The code point of the UTF-8 sequence whose lead byte is the escape at p, written as escapes
// throughout; -1 when it is not a whole, well-formed sequence. `escapes` gets its byte count.
// U+FFFD written out (%EF%BF%BD) is refused too: ECMAScript players have always taken it for the
// mark of a malformed sequence, and scripts check for the error it raises.
int32_t UriDecodeSequence(const char* p, const char* end, int lead, int& escapes) {
  int count;
  if ((lead & 0xE0) == 0xC0) count = 2;
  else if ((lead & 0xF0) == 0xE0) count = 3;
  else if ((lead & 0xF8) == 0xF0) count = 4;
  else return -1;  // a continuation byte, or a lead of five bytes or more
  if (end - p < 3 * count) return -1;
  uint32_t ch = uint32_t(lead) & (0x7Fu >> count);
  for (int i = 1; i < count; ++i) {
    const int next = UrlCodec::ReadEscape(p + 3 * i, end);
    if (next < 0 || (next & 0xC0) != 0x80) return -1;
    ch = (ch << 6) | uint32_t(next & 0x3F);
  }
  static constexpr uint32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kShortest[count] || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF || ch == 0xFFFD) return -1;
  escapes = count;
  return int32_t(ch);
}

}  // namespace

const uint32_t URI::kUnreservedSet[4] = {kUriUnreserved.bits[0], kUriUnreserved.bits[1], kUriUnreserved.bits[2],
                                         kUriUnreserved.bits[3]};
const uint32_t URI::kReservedSet[4] = {kUriReserved.bits[0], kUriReserved.bits[1], kUriReserved.bits[2],
                                       kUriReserved.bits[3]};
const uint32_t URI::kEscapeSet[4] = {kUriEscape.bits[0], kUriEscape.bits[1], kUriEscape.bits[2],
                                     kUriEscape.bits[3]};
const uint32_t URI::kWordSet[4] = {kUriWord.bits[0], kUriWord.bits[1], kUriWord.bits[2], kUriWord.bits[3]};

namespace {

bool UriDecode(const char* text, size_t length, StringBuffer* out, bool component, bool pairs) {
  const char* p = text;
  const char* end = text + length;
  while (p < end) {
    // Text between escapes goes over as it is, a run at a time.
    const char* run = p;
    while (p < end && *p != '%') ++p;
    if (p > run && !out->AppendText(run, p - run)) return false;
    if (p == end) break;
    const int byte = UrlCodec::ReadEscape(p, end);
    if (byte < 0) return false;
    bool appended;
    if (byte < 0x80) {
      const char c = char(byte);
      // decodeURI leaves what would change the URI's structure escaped.
      const bool keep = !component && URI::IsInSet(URI::kReservedSet, uint32_t(byte));
      appended = keep ? out->AppendText(p, 3) : out->AppendText(&c, 1);
      p += 3;
    } else {
      int escapes = 0;
      const int32_t ch = UriDecodeSequence(p, end, byte, escapes);
      if (ch < 0) return false;
      if (ch > 0xFFFF && pairs) {
        const uint32_t offset = uint32_t(ch) - 0x10000;
        appended = out->AppendChar(0xD800 | (offset >> 10)) && out->AppendChar(0xDC00 | (offset & 0x3FF));
      } else {
        appended = out->AppendChar(uint32_t(ch));
      }
      p += 3 * escapes;
    }
    if (!appended) return false;
  }
  return true;
}

}  // namespace

bool URI::Decode(const char* text, size_t length, StringBuffer* out, bool component) {
  return UriDecode(text, length, out, component, true);
}

bool URI::DecodePath(const char* text, size_t length, StringBuffer* out) {
  return UriDecode(text, length, out, false, false);
}

bool URI::Encode(const char* text, size_t length, StringBuffer* out, bool component) {
  return UrlCodec::EncodeURI(text, length, out, component);
}

void URI::Escape(const char* text, size_t length, StringBuffer* out, bool utf8) {
  UrlCodec::Escape(text, length, out, kEscapeSet, utf8);
}

void URI::EscapeUnreserved(const char* text, size_t length, StringBuffer* out, bool utf8) {
  UrlCodec::Escape(text, length, out, kUnreservedSet, utf8);
}

void URI::EscapeWord(const char* text, size_t length, StringBuffer* out, bool utf8) {
  UrlCodec::Escape(text, length, out, kWordSet, utf8);
}

}  // namespace Calyxa
