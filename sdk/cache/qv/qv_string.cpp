/*
 * Implements qvString over a std::string held in a Body made with ZnxNew in every constructor and
 * freed with ZnxDelete, so mBody is never null and each string owns its text. Searches, edits,
 * trims and the format loop go to the qv_string_ops helpers; the C-text and single-char overloads
 * wrap their argument in a temporary qvString or a string_view and call the qvString form. The
 * no-case comparisons lower both sides first, and collation uses the fixed "C" locale.
 */
#include "sdk/cache/qv/qv_string.h"

#include <string.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "sdk/cache/qv/qv_locale.h"
#include "sdk/cache/qv/qv_string_ops.h"
#include "sdk/cache/qv/qv_text_utils.h"
#include "sdk/foundation/znx_alloc.h"

namespace ops = qv_string_ops;

struct qvString::Body {
  std::string text;
};

namespace {

// A null pointer becomes an empty view, so every C-text overload treats null as the empty string.
std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

char Lower(char c) { return qvToLower(c); }

}  // namespace

void qvStringBase::destroy(qvStringBase* string) { ZnxDelete(string); }

qvString::qvString() : mBody(ZnxNew<Body>()) {}

qvString::qvString(const char* text) : qvString() {
  if (text) mBody->text = text;
}

// Exactly length bytes are copied, zero bytes included; a null buffer gives an empty string
// whatever the length.
qvString::qvString(const char* buffer, uint32_t length) : qvString() {
  if (buffer) mBody->text.assign(buffer, length);
}

qvString::qvString(char c) : qvString() { mBody->text.assign(1, c); }

qvString::qvString(uint32_t count, char c) : qvString() { mBody->text.assign(count, c); }

qvString::qvString(const qvString& other) : qvStringBase(other), mBody(ZnxNew<Body>(*other.mBody)) {}

qvString::~qvString() { ZnxDelete(mBody); }

qvString* qvString::create(const char* text) { return ZnxNew<qvString>(text); }

uint32_t qvString::length() const { return static_cast<uint32_t>(mBody->text.size()); }

// std::string may report more than 32 bits hold, so the value is clamped to kMaxLength.
uint32_t qvString::capacity() const {
  const size_t c = mBody->text.capacity();
  return c > kMaxLength ? kMaxLength : static_cast<uint32_t>(c);
}

uint32_t qvString::reserve(uint32_t n) { return ops::Reserve(mBody->text, n); }

qvString& qvString::append(const qvString& other) {
  // When the sum would pass kMaxLength nothing is appended, not even a part, and no error is
  // reported.
  if (mBody->text.size() + other.mBody->text.size() <= kMaxLength) mBody->text += other.mBody->text;
  return *this;
}

const char* qvString::text() const { return mBody->text.c_str(); }

// size + 1 bytes take the terminator along: "abc" gives a four-byte block.
char* qvString::duplicate() const {
  char* block = static_cast<char*>(ZnxMalloc(mBody->text.size() + 1));
  std::memcpy(block, mBody->text.c_str(), mBody->text.size() + 1);
  return block;
}

uint32_t qvString::charAt(uint32_t i) const { return static_cast<unsigned char>(mBody->text[i]); }

// The pointer goes into the std::string's own storage and dangles after any change that
// reallocates it.
char* qvString::charPtrAt(uint32_t i) { return mBody->text.data() + i; }

bool qvString::isAscii() const {
  for (char c : mBody->text)
    if (!qvIsAscii(c)) return false;
  return true;
}

qvString qvString::substring(uint32_t position, uint32_t count) const {
  const std::string part = ops::Substring(mBody->text, position, count);
  // Rebuilt through the length-taking constructor so zero bytes inside the part survive.
  return qvString(part.data(), static_cast<uint32_t>(part.size()));
}

uint32_t qvString::find(const qvString& pattern, uint32_t start) const {
  return ops::Find<char>(mBody->text, pattern.mBody->text, start);
}
uint32_t qvString::find(const char* pattern, uint32_t start) const {
  return ops::Find<char>(mBody->text, View(pattern), start);
}
uint32_t qvString::find(char c, uint32_t start) const {
  // The character is searched as a one-character pattern, sharing Find's rules for start and npos.
  return ops::Find<char>(mBody->text, std::string_view(&c, 1), start);
}
uint32_t qvString::rfind(const qvString& pattern, uint32_t start) const {
  return ops::RFind<char>(mBody->text, pattern.mBody->text, start);
}
uint32_t qvString::rfind(const char* pattern, uint32_t start) const {
  return ops::RFind<char>(mBody->text, View(pattern), start);
}
uint32_t qvString::rfind(char c, uint32_t start) const {
  return ops::RFind<char>(mBody->text, std::string_view(&c, 1), start);
}
uint32_t qvString::findIf(qvNarrowPredicate predicate, uint32_t start) const {
  return ops::FindIf(mBody->text, predicate, start);
}
uint32_t qvString::rfindIf(qvNarrowPredicate predicate, uint32_t start) const {
  return ops::RFindIf(mBody->text, predicate, start);
}

int qvString::compare(const qvString& other) const {
  return ops::Compare<char>(mBody->text, other.mBody->text);
}
int qvString::compare(const char* other) const { return ops::Compare<char>(mBody->text, View(other)); }

int qvString::compareNoCase(const qvString& other) const {
  // Both sides are lowered into temporaries before the compare, so "ABC" against "abd" compares
  // "abc" with "abd" and gives a negative result.
  return ops::Compare<char>(ops::Lowered<char>(mBody->text, Lower), ops::Lowered<char>(other.mBody->text, Lower));
}

int qvString::collate(const qvString& other) const {
  // strcoll_l reads up to the first zero byte, with the "C" locale so the order never follows the
  // process or thread locale.
  return strcoll_l(text(), other.text(), qvCLocale());
}

int qvString::collateNoCase(const qvString& other) const {
  return strcoll_l(ops::Lowered<char>(mBody->text, Lower).c_str(),
                   ops::Lowered<char>(other.mBody->text, Lower).c_str(), qvCLocale());
}

qvString& qvString::assign(const qvString& other) {
  if (this != &other) mBody->text = other.mBody->text;
  return *this;
}

qvString& qvString::assign(const char* text) {
  // Going through View means a null text clears the string.
  mBody->text.assign(View(text));
  return *this;
}

qvString& qvString::operator=(const qvString& other) { return assign(other); }

// These forms build a temporary and call the virtual append, so the kMaxLength check and any
// override apply to them too.
qvString& qvString::append(const char* text) { return append(qvString(text)); }
qvString& qvString::append(char c) { return append(qvString(c)); }

qvString& qvString::prepend(const qvString& other) { return insert(0, other); }
qvString& qvString::prepend(const char* text) { return insert(0, text); }
qvString& qvString::prepend(char c) { return insert(0, c); }

qvString& qvString::insert(uint32_t position, const qvString& other) {
  // A copy first: the text may be this string's own.
  const std::string copy = other.mBody->text;
  ops::Insert<char>(mBody->text, position, copy);
  return *this;
}
qvString& qvString::insert(uint32_t position, const char* text) {
  return insert(position, qvString(text));
}
qvString& qvString::insert(uint32_t position, char c) { return insert(position, qvString(c)); }

qvString& qvString::replace(uint32_t position, uint32_t count, const qvString& other) {
  // Copied first for the same reason as in insert: other may be this string.
  const std::string copy = other.mBody->text;
  ops::Replace<char>(mBody->text, position, count, copy);
  return *this;
}
qvString& qvString::replace(uint32_t position, uint32_t count, const char* text) {
  return replace(position, count, qvString(text));
}
qvString& qvString::replace(uint32_t position, uint32_t count, char c) {
  return replace(position, count, qvString(c));
}

qvString& qvString::erase(uint32_t position, uint32_t count) {
  ops::Erase(mBody->text, position, count);
  return *this;
}

qvString& qvString::trimLeft(char c) {
  ops::TrimLeft(mBody->text, [c](char x) { return x == c; });
  return *this;
}
qvString& qvString::trimLeft() {
  ops::TrimLeft(mBody->text, [](char x) { return qvIsSpace(x); });
  return *this;
}
qvString& qvString::trimRight(char c) {
  ops::TrimRight(mBody->text, [c](char x) { return x == c; });
  return *this;
}
qvString& qvString::trimRight() {
  ops::TrimRight(mBody->text, [](char x) { return qvIsSpace(x); });
  return *this;
}

void qvString::toUpper() {
  for (char& c : mBody->text) c = qvToUpper(c);
}
void qvString::toLower() {
  for (char& c : mBody->text) c = qvToLower(c);
}

void qvString::swap(qvString& other) { std::swap(mBody, other.mBody); }

uint32_t qvString::format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t r = formatInto(256, format, arguments);
  va_end(arguments);
  return r;
}

uint32_t qvString::format(uint32_t initialSize, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t r = formatInto(initialSize, format, arguments);
  va_end(arguments);
  return r;
}

uint32_t qvString::formatV(const char* format, va_list arguments) { return formatInto(256, format, arguments); }

// The variadic target of the qvString-format templates, which pass format.text() here.
uint32_t qvString::formatSized(uint32_t initialSize, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const uint32_t r = formatInto(initialSize, format, arguments);
  va_end(arguments);
  return r;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
uint32_t qvString::formatInto(uint32_t initialSize, const char* format, va_list arguments) {
  // A null format fails at once and leaves the text as it was.
  if (!format) return npos;
  std::string text;
  // print hands a buffer and its size to qvVsnprintf; measure asks vsnprintf for the needed length
  // with a null buffer and size 0, inside qvCNumericScope so the count is taken with "C" number
  // forms.
  auto print = [format](char* buffer, size_t size, va_list a) { return qvVsnprintf(buffer, size, format, a); };
  auto measure = [format](va_list a) -> int64_t {
    qvCNumericScope numbers;
    return std::vsnprintf(nullptr, 0, format, a);
  };
  // The result is built in a local string and swapped in only when the loop succeeds, so a failure
  // keeps the old text.
  if (!ops::FormatLoop<char>(initialSize, arguments, print, measure, text)) return npos;
  mBody->text.swap(text);
  return length();
}
#pragma GCC diagnostic pop

qvString operator+(const qvString& a, const qvString& b) {
  // When a and b together pass kMaxLength, the sum is just a copy of a.
  qvString sum(a);
  sum.append(b);
  return sum;
}
