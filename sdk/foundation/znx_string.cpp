/*
 * Implements the SDK string as one heap block of NUL-terminated text, with every empty string
 * pointing at the shared sEmpty byte instead of a block. Storage changes funnel through SetBytes,
 * AppendBytes and Adopt. These reallocate through the SDK allocator, free only blocks other than
 * sEmpty, and handle text that points into the string's own block. Length is recomputed with
 * strlen each time, so an embedded NUL cuts a string short. Numbers are formatted into stack
 * buffers and then stored or appended like any other bytes. A refused allocation in Resize aborts
 * the process.
 */
#include "sdk/foundation/znx_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_number_text.h"

// The shared empty text is writable so that operator[] can hand it out, and it is never freed or
// resized.
char ZnxString::sEmpty[1] = {'\0'};

namespace {

// "%f" of DBL_MAX is 309 integer digits, a sign, a point and six decimals; any double fits.
constexpr size_t kFloatTextSize = 328;
// Room for "%d" of any 32-bit int: at most 11 characters plus the terminator.
constexpr size_t kIntTextSize = 20;

// Maps null to the empty text, so the C library calls below never see null.
const char* Safe(const char* text) { return text ? text : ""; }

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The C library's order, spelled out so that a null text is simply the empty text.
int ByteCompare(const char* a, const char* b) {
  int r = std::strcmp(Safe(a), Safe(b));
  // Clamped to -1, 0 or 1, because strcmp promises only the sign of its result.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Folds only ASCII capitals; bytes above 127 and the current locale play no part.
unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Callers of the string never test for failure, so a refused resize ends the process with a
// message instead of writing through null.
char* Resize(char* block, size_t size) {
  void* fresh = ZnxRealloc(block, size);
  if (!fresh) {
    std::fprintf(stderr, "ZNX SDK: out of memory in ZnxString (%zu bytes requested)\n", size);
    std::abort();
  }
  return static_cast<char*>(fresh);
}

// Whether text lies within [base, base + len]; compared as addresses because the two
// pointers need not belong to the same object.
bool PointsInto(const char* text, const char* base, size_t len) {
  auto t = reinterpret_cast<uintptr_t>(text);
  auto b = reinterpret_cast<uintptr_t>(base);
  return t >= b && t <= b + len;
}

// Reads the low 32 bits as a signed int32 and flags negatives: 0xFFFFFFFF, whose low half reads as
// -1, is rejected and 5 is not; the high half is ignored.
bool LowBitsNegative(uint64_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n)) < 0; }

// Returns the stored length from ZnxSnprintf, which callers pass straight on as the byte count.
int FormatInt(char (&buf)[kIntTextSize], int value) {
  return ZnxSnprintf(buf, sizeof buf, "%d", value);
}

int FormatDouble(char (&buf)[kFloatTextSize], double value) {
  return ZnxFormatDouble(buf, sizeof buf, value, 'f', 6);
}

ZnxString Concat(const char* a, size_t na, const char* b, size_t nb) {
  ZnxString out(a, na);
  out.Append(b, nb);
  return out;
}

ZnxString Concat(const ZnxString& a, const char* b, size_t nb) {
  return Concat(a.CStr() ? a.CStr() : "", a.GetLen(), b, nb);
}

}  // namespace

// Returns the number of characters actually stored, not the length vsnprintf wanted: with size 4
// and "12345" it stores "123" and returns 3. A null buffer or a size of 0 gives 0.
int ZnxSnprintf(char* buffer, size_t size, const char* format, ...) {
  if (!buffer || size == 0) return 0;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, size, Safe(format), args);
  va_end(args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

bool ZnxIsCharInSet(char character, const char* set) {
  // NUL is never treated as a member of the set, although strchr would find the set's own
  // terminator.
  return character != '\0' && set && std::strchr(set, character) != nullptr;
}

int ZnxStricmp(const char* a, const char* b) {
  // SIZE_MAX as the bound: the loop stops at the first difference or at a shared terminator.
  return ZnxStrnicmp(a, b, SIZE_MAX);
}

int ZnxStrnicmp(const char* a, const char* b, size_t n) {
  const auto* pa = reinterpret_cast<const unsigned char*>(Safe(a));
  const auto* pb = reinterpret_cast<const unsigned char*>(Safe(b));
  for (size_t i = 0; i < n; ++i) {
    int ca = FoldAscii(pa[i]);
    int cb = FoldAscii(pb[i]);
    // Returns the difference of the folded bytes, so the sign follows ASCII lowercase order: "a"
    // against "B" gives 'a' - 'b' = -1.
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

// ---- construction ----

ZnxString::ZnxString(const ZnxString& other) : mText(sEmpty) {
  // Starts from sEmpty so that SetBytes sees a valid current string; an empty source leaves it
  // there without allocating.
  SetBytes(other.mText, other.GetLen());
}

ZnxString::ZnxString(const char* text) : mText(sEmpty) {
  if (text) SetBytes(text, std::strlen(text));
}

ZnxString::ZnxString(const char* text, uint64_t count) : mText(sEmpty) {
  // Copies count bytes as given; unlike Assign, it does not stop at a NUL among them.
  if (text && count) SetBytes(text, count);
}

ZnxString::ZnxString(char character, uint64_t count) : mText(sEmpty) {
  // Copies of NUL would hide bytes behind the terminator; they make the empty text.
  if (character == '\0' || count == 0) return;
  mText = Resize(nullptr, count + 1);
  std::memset(mText, character, count);
  mText[count] = '\0';
}

ZnxString::ZnxString(int value) : mText(sEmpty) { *this = value; }
ZnxString::ZnxString(float value) : mText(sEmpty) { *this = value; }
ZnxString::ZnxString(double value) : mText(sEmpty) { *this = value; }

ZnxString::~ZnxString() {
  if (mText != sEmpty) ZnxFree(mText);
}

// ---- inspection ----

uint64_t ZnxString::GetLen() const { return mText ? std::strlen(mText) : 0; }

char* ZnxString::operator[](int32_t index) {
  // An out-of-range position yields a pointer to the shared empty text, never null, so callers can
  // always dereference the result.
  if (index < 0 || static_cast<uint64_t>(index) >= GetLen()) return sEmpty;
  return mText + index;
}

const char* ZnxString::operator[](int32_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= GetLen()) return sEmpty;
  return mText + index;
}

char ZnxString::GetAt(int32_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= GetLen()) return '\0';
  return mText[index];
}

// ---- low-level storage ----

void ZnxString::Adopt(char* block) {
  // Frees the old block before taking the new one, so block must not be the current text.
  if (mText != sEmpty) ZnxFree(mText);
  mText = block ? block : sEmpty;
}

// Replaces the contents with n bytes. In the aliased case, "hello" with SetBytes(mText + 1, 3)
// memmoves "ell" to the front and then shrinks the block to 4 bytes.
void ZnxString::SetBytes(const char* bytes, size_t n) {
  if (n == 0) {
    Adopt(nullptr);
    return;
  }
  size_t len = GetLen();
  if (mText != sEmpty && mText && PointsInto(bytes, mText, len)) {
    // Text from our own block: move it to the front first, then shrink; the block never grows
    // here because such text is at most as long as the string.
    std::memmove(mText, bytes, n);
    if (n != len) mText = Resize(mText, n + 1);
    mText[n] = '\0';
    return;
  }
  // A block of the same length is reused as is; any other block is resized to n + 1.
  if (mText == sEmpty || !mText) {
    mText = Resize(nullptr, n + 1);
  } else if (len != n) {
    mText = Resize(mText, n + 1);
  }
  std::memcpy(mText, bytes, n);
  mText[n] = '\0';
}

void ZnxString::AppendBytes(const char* bytes, size_t n) {
  size_t len = GetLen();
  // Appending nothing leaves the string alone, and an empty string keeps sEmpty without
  // allocating.
  if (len + n == 0 || n == 0) return;
  char* old = (mText == sEmpty) ? nullptr : mText;
  // The reallocation may move our block; remember where aliased text sat within it.
  bool inside = old && PointsInto(bytes, old, len);
  // Appending the string to itself, "ab" += "ab" records offset 0, reallocates to 5 bytes and
  // copies from the moved block to give "abab".
  size_t offset = inside ? static_cast<size_t>(bytes - old) : 0;
  mText = Resize(old, len + n + 1);
  std::memmove(mText + len, inside ? mText + offset : bytes, n);
  mText[len + n] = '\0';
}

bool ZnxString::AllocateBuffer(uint64_t n) {
  // A size of zero clears and succeeds; a size that LowBitsNegative rejects clears and fails.
  if (n == 0 || LowBitsNegative(n)) {
    Clear();
    return n == 0;
  }
  // Zero-filled so that the length stays defined even before the caller fills the block.
  char* block = static_cast<char*>(ZnxCalloc(n + 1, 1));
  Adopt(block);
  return true;
}

char* ZnxString::DetachBuffer() {
  // Hands the block to the caller, who then owns it; an empty string gives null and stays usable
  // as sEmpty.
  char* block = (mText == sEmpty) ? nullptr : mText;
  mText = sEmpty;
  return block;
}

// ---- assignment and appending ----

ZnxString& ZnxString::operator=(const ZnxString& other) {
  // Self-assignment goes through SetBytes's aliasing path with equal lengths, which copies the
  // text onto itself and keeps the block.
  SetBytes(other.mText, other.GetLen());
  return *this;
}

ZnxString& ZnxString::operator=(ZnxString&& other) noexcept {
  if (this != &other) {
    // Frees the current block before taking the other's, and leaves the source empty rather than
    // null.
    Adopt(nullptr);
    mText = other.mText;
    other.mText = sEmpty;
  }
  return *this;
}

ZnxString& ZnxString::operator=(const char* text) {
  SetBytes(text, text ? std::strlen(text) : 0);
  return *this;
}

ZnxString& ZnxString::operator=(char character) {
  // A NUL character counts as zero bytes, so assigning '\0' empties the string.
  SetBytes(&character, character ? 1 : 0);
  return *this;
}

ZnxString& ZnxString::operator=(int value) {
  char buf[kIntTextSize];
  SetBytes(buf, FormatInt(buf, value));
  return *this;
}

ZnxString& ZnxString::operator=(float value) { return *this = static_cast<double>(value); }

ZnxString& ZnxString::operator=(double value) {
  char buf[kFloatTextSize];
  SetBytes(buf, FormatDouble(buf, value));
  return *this;
}

ZnxString& ZnxString::Assign(const char* text, uint64_t count) {
  // strnlen stops at a NUL within count, so Assign("ab\0cd", 5) stores "ab".
  SetBytes(text, text ? strnlen(text, count) : 0);
  return *this;
}

ZnxString& ZnxString::Clear() {
  Adopt(nullptr);
  return *this;
}

ZnxString& ZnxString::Swap(ZnxString& other) {
  // Exchanges only the pointers, so nothing is allocated and sEmpty may pass between the two
  // strings.
  char* t = mText;
  mText = other.mText;
  other.mText = t;
  return *this;
}

ZnxString& ZnxString::operator+=(const ZnxString& other) {
  AppendBytes(Safe(other.mText), other.GetLen());
  return *this;
}

ZnxString& ZnxString::operator+=(char character) {
  AppendBytes(&character, character ? 1 : 0);
  return *this;
}

ZnxString& ZnxString::operator+=(const char* text) {
  if (text) AppendBytes(text, std::strlen(text));
  return *this;
}

ZnxString& ZnxString::operator+=(int value) {
  char buf[kIntTextSize];
  AppendBytes(buf, FormatInt(buf, value));
  return *this;
}

ZnxString& ZnxString::operator+=(float value) { return *this += static_cast<double>(value); }

ZnxString& ZnxString::operator+=(double value) {
  char buf[kFloatTextSize];
  AppendBytes(buf, FormatDouble(buf, value));
  return *this;
}

ZnxString& ZnxString::Append(const char* text, uint64_t count) {
  if (text && count) AppendBytes(text, strnlen(text, count));
  return *this;
}

// ---- comparison and case ----

int ZnxString::Compare(const char* text) const { return ByteCompare(mText, text); }

int ZnxString::CompareNoCase(const char* text) const { return ZnxStricmp(mText, text); }

ZnxString ZnxString::Upper() const {
  // Copies first, then rewrites ASCII letters in the copy; an empty copy points at sEmpty, and the
  // loop never runs on it.
  ZnxString out(*this);
  for (char* p = out.mText; *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return out;
}

ZnxString ZnxString::Lower() const {
  ZnxString out(*this);
  for (char* p = out.mText; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  return out;
}

// Every comparison operator goes through ByteCompare, so a null C text compares equal to an empty
// string.
bool operator==(const ZnxString& a, const ZnxString& b) { return ByteCompare(a.CStr(), b.CStr()) == 0; }
bool operator!=(const ZnxString& a, const ZnxString& b) { return ByteCompare(a.CStr(), b.CStr()) != 0; }
bool operator<(const ZnxString& a, const ZnxString& b) { return ByteCompare(a.CStr(), b.CStr()) < 0; }
bool operator<=(const ZnxString& a, const ZnxString& b) { return ByteCompare(a.CStr(), b.CStr()) <= 0; }
bool operator>(const ZnxString& a, const ZnxString& b) { return ByteCompare(a.CStr(), b.CStr()) > 0; }
bool operator>=(const ZnxString& a, const ZnxString& b) { return ByteCompare(a.CStr(), b.CStr()) >= 0; }
bool operator==(const ZnxString& a, const char* b) { return ByteCompare(a.CStr(), b) == 0; }
bool operator!=(const ZnxString& a, const char* b) { return ByteCompare(a.CStr(), b) != 0; }
bool operator<(const ZnxString& a, const char* b) { return ByteCompare(a.CStr(), b) < 0; }
bool operator<=(const ZnxString& a, const char* b) { return ByteCompare(a.CStr(), b) <= 0; }
bool operator>(const ZnxString& a, const char* b) { return ByteCompare(a.CStr(), b) > 0; }
bool operator>=(const ZnxString& a, const char* b) { return ByteCompare(a.CStr(), b) >= 0; }
bool operator==(const char* a, const ZnxString& b) { return ByteCompare(a, b.CStr()) == 0; }
bool operator!=(const char* a, const ZnxString& b) { return ByteCompare(a, b.CStr()) != 0; }
bool operator<(const char* a, const ZnxString& b) { return ByteCompare(a, b.CStr()) < 0; }
bool operator<=(const char* a, const ZnxString& b) { return ByteCompare(a, b.CStr()) <= 0; }
bool operator>(const char* a, const ZnxString& b) { return ByteCompare(a, b.CStr()) > 0; }
bool operator>=(const char* a, const ZnxString& b) { return ByteCompare(a, b.CStr()) >= 0; }

// ---- concatenation ----

ZnxString operator+(const ZnxString& a, const ZnxString& b) {
  return Concat(a, Safe(b.CStr()), b.GetLen());
}
ZnxString operator+(const ZnxString& a, const char* b) {
  return Concat(a, Safe(b), b ? std::strlen(b) : 0);
}
ZnxString operator+(const char* a, const ZnxString& b) {
  return Concat(Safe(a), a ? std::strlen(a) : 0, Safe(b.CStr()), b.GetLen());
}
ZnxString operator+(const ZnxString& a, char b) { return Concat(a, &b, b ? 1 : 0); }
ZnxString operator+(char a, const ZnxString& b) {
  return Concat(&a, a ? 1 : 0, Safe(b.CStr()), b.GetLen());
}
ZnxString operator+(const ZnxString& a, int b) {
  char buf[kIntTextSize];
  return Concat(a, buf, FormatInt(buf, b));
}
ZnxString operator+(int a, const ZnxString& b) {
  char buf[kIntTextSize];
  return Concat(buf, FormatInt(buf, a), Safe(b.CStr()), b.GetLen());
}
ZnxString operator+(const ZnxString& a, float b) { return a + static_cast<double>(b); }
// The float is widened to double at the call, so both operand orders print with six decimals.
ZnxString operator+(float a, const ZnxString& b) {
  char buf[kFloatTextSize];
  return Concat(buf, FormatDouble(buf, a), Safe(b.CStr()), b.GetLen());
}
ZnxString operator+(const ZnxString& a, double b) {
  char buf[kFloatTextSize];
  return Concat(a, buf, FormatDouble(buf, b));
}

// ---- substrings ----

ZnxString ZnxString::Sub(uint64_t start, uint64_t count) const {
  uint64_t len = GetLen();
  // A start past the end, or a count that LowBitsNegative rejects, gives the empty text.
  if (start > len || LowBitsNegative(count)) return ZnxString();
  // Clamps count to what remains, so Sub(3, 10) of "hello" gives "lo".
  if (count > len - start) count = len - start;
  return ZnxString(mText + start, count);
}

ZnxString ZnxString::Mid(uint64_t start, uint64_t count) const {
  return count == 0 ? ZnxString() : Sub(start, count);
}

ZnxString ZnxString::Mid(uint64_t start) const {
  uint64_t len = GetLen();
  return start >= len ? ZnxString() : ZnxString(mText + start, len - start);
}

ZnxString ZnxString::Left(uint64_t count) const {
  return count == 0 ? ZnxString() : Sub(0, count);
}

ZnxString ZnxString::Right(uint64_t count) const {
  uint64_t len = GetLen();
  if (count == 0) return ZnxString();
  if (count >= len) return *this;
  return ZnxString(mText + (len - count), count);
}

// ---- search ----

int32_t ZnxString::Find(char character, uint64_t start) const {
  uint64_t len = GetLen();
  // The memchr search is bounded by the length, so it never reads past the terminator;
  // "abcb".Find('b', 2) gives 3.
  if (character == '\0' || start >= len) return -1;
  const void* hit = std::memchr(mText + start, character, len - start);
  return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - mText) : -1;
}

int32_t ZnxString::Find(const char* text, uint64_t start) const {
  if (!text) return 0;
  uint64_t len = GetLen();
  // Clamps start to the length, so a start past the end searches only the empty tail.
  if (start > len) start = len;
  const char* hit = std::strstr(Safe(mText) + start, text);
  return hit ? static_cast<int32_t>(hit - Safe(mText)) : -1;
}

int32_t ZnxString::ReverseFind(char character) const {
  if (character == '\0') return -1;
  const char* hit = std::strrchr(Safe(mText), character);
  return hit ? static_cast<int32_t>(hit - mText) : -1;
}

int32_t ZnxString::FindOneOf(const char* set, uint64_t start) const {
  if (!set) return -1;
  uint64_t len = GetLen();
  if (start > len) start = len;
  // strpbrk finds the first byte from start onward that appears in set.
  const char* hit = std::strpbrk(Safe(mText) + start, set);
  return hit ? static_cast<int32_t>(hit - mText) : -1;
}

// ---- replacement ----

bool ZnxString::FindAndReplace(const char* pattern, const char* replacement, uint64_t start) {
  if (!pattern) return false;
  int32_t at = Find(pattern, start);
  if (at < 0) return false;
  replacement = Safe(replacement);
  const char* text = Safe(mText);
  size_t len = std::strlen(text);
  size_t patLen = std::strlen(pattern);
  size_t repLen = std::strlen(replacement);
  // "a-b" with pattern "-" and replacement "+=" gives newLen 3 - 1 + 2 = 4, which is "a+=b".
  size_t newLen = len - patLen + repLen;
  if (newLen == 0) {
    Clear();
    return true;
  }
  // Built aside from the old text, so a pattern or replacement taken from this very string
  // stays readable until the new text is complete.
  char* block = Resize(nullptr, newLen + 1);
  std::memcpy(block, text, at);
  std::memcpy(block + at, replacement, repLen);
  std::memcpy(block + at + repLen, text + at + patLen, len - at - patLen);
  block[newLen] = '\0';
  Adopt(block);
  return true;
}

bool ZnxString::ReplaceAll(const char* pattern, const char* replacement) {
  // An empty pattern would match at every position without advancing, so it is refused.
  if (!pattern || !*pattern) return false;
  replacement = Safe(replacement);
  const size_t patLen = std::strlen(pattern);
  const size_t repLen = std::strlen(replacement);
  const char* text = Safe(mText);
  const size_t len = std::strlen(text);
  // Matches are taken left to right over the original text only, so inserted text is never
  // searched again. One pass counts them, a second builds the result in one exact block.
  size_t hits = 0;
  // Each search resumes after the previous match, so matches never overlap: "aaa" holds one "aa",
  // not two.
  for (const char* p = std::strstr(text, pattern); p; p = std::strstr(p + patLen, pattern)) {
    ++hits;
  }
  if (hits == 0) return false;
  // "a.b.c" with "." replaced by "::" gives 5 - 2*1 + 2*2 = 7 characters, which is "a::b::c".
  size_t newLen = len - hits * patLen + hits * repLen;
  if (newLen == 0) {
    Clear();
    return true;
  }
  char* block = Resize(nullptr, newLen + 1);
  char* out = block;
  const char* from = text;
  for (const char* p = std::strstr(from, pattern); p; p = std::strstr(from, pattern)) {
    std::memcpy(out, from, p - from);
    out += p - from;
    std::memcpy(out, replacement, repLen);
    out += repLen;
    from = p + patLen;
  }
  std::memcpy(out, from, text + len - from);
  block[newLen] = '\0';
  Adopt(block);
  return true;
}

bool ZnxString::ReplaceChar(char from, char to) {
  // NUL cannot be replaced, because it marks the end of the text.
  if (from == '\0') return false;
  if (!mText) return false;
  bool any = false;
  for (char* p = mText; *p; ++p) {
    if (*p == from) {
      *p = to;
      any = true;
    }
  }
  return any;
}

// ---- trimming and padding ----

ZnxString ZnxString::Trim(int kind, char character) const {
  const char* text = Safe(mText);
  size_t begin = 0;
  size_t end = std::strlen(text);
  // A non-NUL character strips only that byte; NUL means strip the six C whitespace characters.
  auto strip = [character](char c) { return character ? c == character : IsWhitespace(c); };
  // Kind 0 trims the end only, kind 1 trims the start only, and any other value trims both ends.
  if (kind != 0) {
    while (begin < end && strip(text[begin])) ++begin;
  }
  if (kind != 1) {
    while (end > begin && strip(text[end - 1])) --end;
  }
  return ZnxString(text + begin, end - begin);
}

ZnxString ZnxString::Pad(int kind, uint64_t length, char fill) const {
  // A text longer than length is cut to it first, so Pad can shorten as well as pad.
  ZnxString out = Left(length);
  uint64_t len = out.GetLen();
  if (len >= length || kind < 0 || kind > 2 || fill == '\0') return out;
  uint64_t deficit = length - len;
  // Kind 0 pads after the text and kind 1 before it. Kind 2 splits the deficit and puts the extra
  // fill after, so "ab" padded to 5 gets one fill before and two after.
  uint64_t before = kind == 1 ? deficit : (kind == 2 ? deficit / 2 : 0);
  ZnxString padded(fill, length);
  std::memcpy(padded.mText + before, out.mText, len);
  return padded;
}

// ---- tokens ----

uint64_t ZnxString::GetTokenCount(const char* delimiters) const {
  uint64_t count = 0;
  bool inToken = false;
  for (const char* p = Safe(mText); *p; ++p) {
    // A token starts at each non-delimiter that follows a delimiter or the start, so "a,,b," with
    // "," counts 2.
    bool delim = ZnxIsCharInSet(*p, delimiters);
    if (!delim && !inToken) ++count;
    inToken = !delim;
  }
  return count;
}

ZnxString ZnxString::GetToken(int32_t index, const char* delimiters) const {
  if (index < 0 || static_cast<uint64_t>(index) >= GetTokenCount(delimiters)) return ZnxString();
  // strtok_r writes NULs into the text it splits, so it works on a duplicate held by
  // ZnxAutoFreePtr and never on the string itself.
  ZnxAutoFreePtr scratch(ZnxStrDup(Safe(mText)));
  const char* delims = Safe(delimiters);
  char* state = nullptr;
  char* token = strtok_r(scratch.As<char>(), delims, &state);
  for (int32_t i = 0; i < index && token; ++i) token = strtok_r(nullptr, delims, &state);
  return ZnxString(token);
}
