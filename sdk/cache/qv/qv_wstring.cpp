/*
 * Implements qvWString, a UTF-16 string whose state lives in a Body allocated with ZnxNew and
 * freed in the destructor. Body holds the wide text plus a multibyte copy that refreshMultiByte
 * builds on demand and keeps until a mutator calls changed() or another mode is asked for, so a
 * method that alters the wide text must call changed() for the cache to follow. Searching,
 * comparing, trimming and editing delegate to the qv_string_ops templates, and qvTextMode
 * arguments choose UTF-8 or locale conversion. Formatting turns a narrow format into UTF-16 and
 * drives qvVswprintf and qvWideFormatLength through ops::FormatLoop, replacing the contents only
 * on success.
 */
#include "sdk/cache/qv/qv_wstring.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "sdk/cache/qv/qv_string_ops.h"
#include "sdk/cache/qv/qv_text_utils.h"
#include "sdk/cache/qv/qv_wide_format.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_text_conversion.h"

namespace ops = qv_string_ops;

// mode records which conversion multiByte was built for; stale starts true so the first request
// builds the cache.
struct qvWString::Body {
  std::u16string wide;
  bool stale = true;
  int32_t mode = qvTextModeLocale;
  std::string multiByte;
};

namespace {

// A null pointer is treated as empty text.
std::u16string_view View(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

char16_t Lower(char16_t c) { return qvToLower(c); }

// Every mode other than UTF-8 is treated as the locale mode, so the cache is keyed by just two
// values.
qvTextMode Normal(qvTextMode mode) { return mode == qvTextModeUtf8 ? qvTextModeUtf8 : qvTextModeLocale; }

// The code point at i (a lone surrogate stands for itself); advances i past it.
uint32_t NextCodePoint(std::u16string_view s, size_t& i) {
  // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600. A high surrogate at the end or before any other unit is returned as it is.
  const uint32_t u = s[i++];
  if (u >= 0xD800 && u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    return 0x10000 + ((u - 0xD800) << 10) + (s[i++] - 0xDC00);
  return u;
}

// Code point order up to the first NUL of each text.
int CollateCodePoints(std::u16string_view a, std::u16string_view b) {
  // Comparing code points rather than units puts supplementary characters after U+E000 to U+FFFF:
  // U+1F600 (units D83D DE00) sorts after U+FFFD here, though its first unit is smaller.
  a = a.substr(0, a.find(u'\0'));
  b = b.substr(0, b.find(u'\0'));
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const uint32_t x = NextCodePoint(a, i);
    const uint32_t y = NextCodePoint(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" against "abc" gives -1.
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

}  // namespace

// Every other constructor delegates here first, so each one starts from an allocated, empty Body.
qvWString::qvWString() : mBody(ZnxNew<Body>()) {}

qvWString::qvWString(const char* text, qvTextMode mode) : qvWString() { setFromMultiByte(text, mode); }

qvWString::qvWString(const char16_t* text) : qvWString() {
  if (text) mBody->wide = text;
}

// length units are copied as given, NUL units included.
qvWString::qvWString(const char16_t* buffer, uint32_t length) : qvWString() {
  if (buffer) mBody->wide.assign(buffer, length);
}

qvWString::qvWString(char16_t c) : qvWString() { mBody->wide.assign(1, c); }

// The single byte is converted as a one-byte string, so it follows the same mode rules as
// multibyte text.
qvWString::qvWString(char c, qvTextMode mode) : qvWString() {
  const char text[2] = {c, '\0'};
  setFromMultiByte(text, mode);
}

qvWString::qvWString(uint32_t count, char16_t c) : qvWString() { mBody->wide.assign(count, c); }

qvWString::qvWString(uint32_t count, char c, qvTextMode mode) : qvWString() {
  setFromMultiByte(std::string(count, c).c_str(), mode);
}

qvWString::qvWString(const qvString& text, qvTextMode mode) : qvWString() {
  setFromMultiByte(text.text(), mode);
}

// Only the text is copied; the new object gets its own Body with an empty, stale cache.
qvWString::qvWString(const qvWString& other) : qvStringBase(other), mBody(ZnxNew<Body>()) {
  mBody->wide = other.mBody->wide.c_str();
}

qvWString::~qvWString() { ZnxDelete(mBody); }

void qvWString::changed() { mBody->stale = true; }

void qvWString::setFromMultiByte(const char* text, qvTextMode mode) {
  // Null or empty input clears the text.
  if (!text || !*text) {
    if (!mBody->wide.empty()) mBody->wide.clear();
    changed();
    return;
  }
  // Input longer than INT32_MAX bytes is cut to that length, since the converters take an int32_t
  // count.
  const int32_t bytes = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX));
  const bool utf8 = Normal(mode) == qvTextModeUtf8;
  // The first call, with no buffer, measures; the second writes into size + 1 units, the extra
  // unit leaving room for a terminator.
  const int32_t size = utf8 ? qvUtf8ToWide(text, bytes, nullptr, 0, false)
                            : qvMultiByteToWide(text, bytes, nullptr, 0);
  // A failed or empty conversion returns without touching the text or the cache, so the old
  // contents remain; assignMultiByte clears beforehand, so there the result is empty instead.
  if (size <= 0) return;
  std::u16string converted(static_cast<size_t>(size) + 1, u'\0');
  const int32_t n = utf8 ? qvUtf8ToWide(text, bytes, converted.data(), size + 1, false)
                         : qvMultiByteToWide(text, bytes, converted.data(), size + 1);
  if (n <= 0) return;
  converted.resize(static_cast<size_t>(n));
  // Swapping in the finished buffer means the text changes only after both conversion steps
  // succeed.
  mBody->wide.swap(converted);
  changed();
}

void qvWString::refreshMultiByte(qvTextMode mode) const {
  mode = Normal(mode);
  Body& body = *mBody;
  // Only a stale cache or a different mode causes a rebuild; mBody is a pointer, so this const
  // method can still update the cache.
  if (!body.stale && body.mode == mode) return;
  const std::u16string& wide = body.wide;
  // The UTF-8 form covers every unit; the locale form, like the C runtime's, ends at a NUL.
  const size_t units = mode == qvTextModeUtf8 ? wide.size() : std::u16string_view(wide.c_str()).size();
  // Three bytes per unit always suffice (a surrogate pair takes four for two units).
  body.multiByte.resize(units * 3);
  // Two units, for example, get a six-byte buffer, and this resize to the encoder's returned count
  // drops the unused bytes.
  body.multiByte.resize(ZnxEncodeUtf16(wide.data(), units, body.multiByte.data()));
  body.mode = mode;
  body.stale = false;
}

uint32_t qvWString::length() const { return static_cast<uint32_t>(mBody->wide.size()); }

uint32_t qvWString::capacity() const {
  const size_t c = mBody->wide.capacity();
  // The u16string's capacity can exceed kMaxLength, so it is clamped to the largest length the
  // class accepts.
  return c > kMaxLength ? kMaxLength : static_cast<uint32_t>(c);
}

uint32_t qvWString::reserve(uint32_t n) { return ops::Reserve(mBody->wide, n); }

qvWString& qvWString::append(const qvWString& other) {
  // A result longer than kMaxLength is refused silently: the string stays as it was and no error
  // is reported.
  if (mBody->wide.size() + other.mBody->wide.size() <= kMaxLength) {
    mBody->wide += other.mBody->wide;
    changed();
  }
  return *this;
}

const char16_t* qvWString::wideText() const { return mBody->wide.c_str(); }

const char* qvWString::multiByteText(qvTextMode mode) const {
  refreshMultiByte(mode);
  // The pointer refers into the cache, so a change followed by another request, or a request in
  // the other mode, rebuilds that buffer and an earlier pointer may no longer be valid.
  return mBody->multiByte.c_str();
}

uint32_t qvWString::multiByteSize(qvTextMode mode) const {
  refreshMultiByte(mode);
  // The count includes the terminating NUL byte.
  return static_cast<uint32_t>(mBody->multiByte.size() + 1);
}

char16_t* qvWString::duplicate() const {
  // The terminator is copied too; the block comes from ZnxMalloc and belongs to the caller.
  const size_t bytes = (mBody->wide.size() + 1) * sizeof(char16_t);
  char16_t* block = static_cast<char16_t*>(ZnxMalloc(bytes));
  std::memcpy(block, mBody->wide.c_str(), bytes);
  return block;
}

char* qvWString::duplicateMultiByte(qvTextMode mode) const {
  refreshMultiByte(mode);
  const size_t bytes = mBody->multiByte.size() + 1;
  char* block = static_cast<char*>(ZnxMalloc(bytes));
  std::memcpy(block, mBody->multiByte.c_str(), bytes);
  return block;
}

qvString qvWString::toUtf8String() const {
  refreshMultiByte(qvTextModeUtf8);
  // The size is passed explicitly, so NUL units, which the UTF-8 form keeps, survive into the
  // qvString.
  return qvString(mBody->multiByte.data(), static_cast<uint32_t>(mBody->multiByte.size()));
}

uint32_t qvWString::charAt(uint32_t i) const { return mBody->wide[i]; }

char16_t* qvWString::charPtrAt(uint32_t i) { return mBody->wide.data() + i; }

bool qvWString::isAscii() const {
  for (char16_t c : mBody->wide)
    if (!qvIsAscii(c)) return false;
  return true;
}

qvWString qvWString::substring(uint32_t position, uint32_t count) const {
  return qvWString(ops::Substring(mBody->wide, position, count).c_str());
}

uint32_t qvWString::find(const qvWString& pattern, uint32_t start) const {
  return ops::Find<char16_t>(mBody->wide, pattern.mBody->wide, start);
}
uint32_t qvWString::find(const char16_t* pattern, uint32_t start) const {
  return ops::Find<char16_t>(mBody->wide, View(pattern), start);
}
uint32_t qvWString::find(char16_t c, uint32_t start) const {
  return ops::Find<char16_t>(mBody->wide, std::u16string_view(&c, 1), start);
}
uint32_t qvWString::rfind(const qvWString& pattern, uint32_t start) const {
  return ops::RFind<char16_t>(mBody->wide, pattern.mBody->wide, start);
}
uint32_t qvWString::rfind(const char16_t* pattern, uint32_t start) const {
  return ops::RFind<char16_t>(mBody->wide, View(pattern), start);
}
uint32_t qvWString::rfind(char16_t c, uint32_t start) const {
  return ops::RFind<char16_t>(mBody->wide, std::u16string_view(&c, 1), start);
}
uint32_t qvWString::findIf(qvWidePredicate predicate, uint32_t start) const {
  return ops::FindIf(mBody->wide, predicate, start);
}
uint32_t qvWString::rfindIf(qvWidePredicate predicate, uint32_t start) const {
  return ops::RFindIf(mBody->wide, predicate, start);
}

int qvWString::compare(const qvWString& other) const {
  return ops::Compare<char16_t>(mBody->wide, other.mBody->wide);
}
int qvWString::compare(const char16_t* other) const {
  return ops::Compare<char16_t>(mBody->wide, View(other));
}
int qvWString::compareNoCase(const qvWString& other) const {
  // Both sides are lowered unit by unit with qvToLower and then compared in unit order;
  // collateNoCase lowers the same way but compares code points.
  return ops::Compare<char16_t>(ops::Lowered<char16_t>(mBody->wide, Lower),
                                ops::Lowered<char16_t>(other.mBody->wide, Lower));
}
int qvWString::collate(const qvWString& other) const {
  return CollateCodePoints(mBody->wide, other.mBody->wide);
}
int qvWString::collateNoCase(const qvWString& other) const {
  return CollateCodePoints(ops::Lowered<char16_t>(mBody->wide, Lower),
                           ops::Lowered<char16_t>(other.mBody->wide, Lower));
}

qvWString& qvWString::assign(const qvWString& other) {
  if (this != &other) {
    mBody->wide = other.mBody->wide;
    changed();
  }
  return *this;
}

qvWString& qvWString::assign(const char16_t* text) {
  mBody->wide.assign(View(text));
  changed();
  return *this;
}

qvWString& qvWString::assignMultiByte(const char* text, qvTextMode mode) {
  mBody->wide.clear();
  setFromMultiByte(text, mode);
  changed();
  return *this;
}

qvWString& qvWString::assign(const qvString& text, qvTextMode mode) {
  return assignMultiByte(text.text(), mode);
}

qvWString& qvWString::operator=(const qvWString& other) { return assign(other); }

qvWString& qvWString::append(const char16_t* text) { return append(qvWString(text)); }
qvWString& qvWString::append(char16_t c) { return append(qvWString(c)); }

qvWString& qvWString::prepend(const qvWString& other) { return insert(0, other); }
qvWString& qvWString::prepend(const char16_t* text) { return insert(0, text); }
qvWString& qvWString::prepend(char16_t c) { return insert(0, c); }

qvWString& qvWString::insert(uint32_t position, const qvWString& other) {
  // The source text is copied first, so inserting a string into itself reads a copy the insertion
  // does not change; changed() runs only when ops::Insert reports an edit.
  const std::u16string copy = other.mBody->wide;
  if (ops::Insert<char16_t>(mBody->wide, position, copy)) changed();
  return *this;
}
qvWString& qvWString::insert(uint32_t position, const char16_t* text) {
  return insert(position, qvWString(text));
}
qvWString& qvWString::insert(uint32_t position, char16_t c) { return insert(position, qvWString(c)); }

qvWString& qvWString::replace(uint32_t position, uint32_t count, const qvWString& other) {
  // As in insert, the source is copied before editing, so replacing part of a string with itself
  // reads an unchanging copy.
  const std::u16string copy = other.mBody->wide;
  if (ops::Replace<char16_t>(mBody->wide, position, count, copy)) changed();
  return *this;
}
qvWString& qvWString::replace(uint32_t position, uint32_t count, const char16_t* text) {
  return replace(position, count, qvWString(text));
}
qvWString& qvWString::replace(uint32_t position, uint32_t count, char16_t c) {
  return replace(position, count, qvWString(c));
}

qvWString& qvWString::replaceAll(const qvWString& pattern, const qvWString& replacement) {
  // The copies keep pattern and replacement fixed even when either is this string, which the
  // replacements below alter.
  const qvWString from(pattern);
  const qvWString to(replacement);
  uint32_t position = find(from, 0);
  while (position != npos) {
    replace(position, from.length(), to);
    // Searching resumes after the inserted replacement, so a replacement that contains the pattern
    // is not matched again: replacing "a" with "ba" in "aa" gives "baba".
    const uint64_t next = uint64_t(position) + to.length();
    // An empty pattern stops the loop after one replacement; an empty result or a resume point at
    // or past the end also ends it.
    if (next >= length() || isEmpty() || from.isEmpty()) break;
    position = find(from, static_cast<uint32_t>(next));
  }
  return *this;
}

qvWString& qvWString::erase(uint32_t position, uint32_t count) {
  if (ops::Erase(mBody->wide, position, count)) changed();
  return *this;
}

qvWString& qvWString::trimLeft(char16_t c) {
  if (ops::TrimLeft(mBody->wide, [c](char16_t x) { return x == c; })) changed();
  return *this;
}
qvWString& qvWString::trimLeft() {
  if (ops::TrimLeft(mBody->wide, [](char16_t x) { return qvIsSpace(x); })) changed();
  return *this;
}
qvWString& qvWString::trimRight(char16_t c) {
  if (ops::TrimRight(mBody->wide, [c](char16_t x) { return x == c; })) changed();
  return *this;
}
qvWString& qvWString::trimRight() {
  if (ops::TrimRight(mBody->wide, [](char16_t x) { return qvIsSpace(x); })) changed();
  return *this;
}

void qvWString::toUpper() {
  // Each unit is mapped on its own, so the length never changes.
  for (char16_t& c : mBody->wide) c = qvToUpper(c);
  changed();
}
void qvWString::toLower() {
  for (char16_t& c : mBody->wide) c = qvToLower(c);
  changed();
}

void qvWString::swap(qvWString& other) {
  // Only the Body pointers are exchanged, so the texts and their caches trade places without
  // copying.
  std::swap(mBody, other.mBody);
  changed();
  other.changed();
}

void swap(qvWString& a, qvWString& b) { a.swap(b); }

uint32_t qvWString::format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // 256 units is the starting buffer size when none is given.
  const uint32_t r = formatNarrow(256, format, arguments);
  va_end(arguments);
  return r;
}

uint32_t qvWString::format(const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t r = formatInto(256, format, arguments);
  va_end(arguments);
  return r;
}

uint32_t qvWString::format(uint32_t initialSize, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t r = formatNarrow(initialSize, format, arguments);
  va_end(arguments);
  return r;
}

uint32_t qvWString::format(uint32_t initialSize, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t r = formatInto(initialSize, format, arguments);
  va_end(arguments);
  return r;
}

uint32_t qvWString::formatV(const char* format, va_list arguments) {
  return formatNarrow(256, format, arguments);
}

uint32_t qvWString::formatV(const char16_t* format, va_list arguments) {
  return formatInto(256, format, arguments);
}

uint32_t qvWString::formatSized(uint32_t initialSize, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t r = formatInto(initialSize, format, arguments);
  va_end(arguments);
  return r;
}

uint32_t qvWString::formatNarrow(uint32_t initialSize, const char* format, va_list arguments) {
  if (!format) return npos;
  // The narrow format is converted in locale mode, but its arguments are still read by the wide
  // rules, so "%s" takes a narrow string and decodes it as UTF-8.
  const qvWString wide(format, qvTextModeLocale);
  return formatInto(initialSize, wide.wideText(), arguments);
}

uint32_t qvWString::formatInto(uint32_t initialSize, const char16_t* format, va_list arguments) {
  if (!format) return npos;
  std::u16string text;
  auto print = [format](char16_t* buffer, size_t size, va_list a) { return qvVswprintf(buffer, size, format, a); };
  auto measure = [format](va_list a) { return qvWideFormatLength(format, a); };
  // FormatLoop gets both a printing call and a measuring call; when it fails, npos is returned and
  // the current text stays as it was.
  if (!ops::FormatLoop<char16_t>(initialSize, arguments, print, measure, text)) return npos;
  mBody->wide.swap(text);
  changed();
  // Returns the new length in UTF-16 units.
  return length();
}

qvWString operator+(const qvWString& a, const qvWString& b) {
  qvWString sum(a);
  sum.append(b);
  return sum;
}
