#pragma once
// What the byte string and the wide string do alike, over the standard string each body holds:
// searches, comparison, position-checked edits, trimming and the doubling printf loop.
// Private to the two string classes.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/foundation/znx_alloc.h"

namespace qv_string_ops {

constexpr uint32_t kNpos = 0xFFFFFFFFu;
constexpr uint32_t kMaxLength = 0xFFFFFFFEu;

template <typename C>
uint32_t Position(size_t p) {
  return p == std::basic_string<C>::npos ? kNpos : static_cast<uint32_t>(p);
}

template <typename C>
uint32_t Find(const std::basic_string<C>& s, std::basic_string_view<C> pattern, uint32_t start) {
  if (s.empty() || pattern.empty() || start >= s.size() || s.size() - start < pattern.size())
    return kNpos;
  return Position<C>(s.find(pattern.data(), start, pattern.size()));
}

template <typename C>
uint32_t RFind(const std::basic_string<C>& s, std::basic_string_view<C> pattern, uint32_t start) {
  if (s.empty() || pattern.empty() || pattern.size() > s.size()) return kNpos;
  const size_t last = s.size() - pattern.size();
  const size_t from = start == kNpos || start > last ? last : start;
  return Position<C>(s.rfind(pattern.data(), from, pattern.size()));
}

template <typename C, typename Predicate>
uint32_t FindIf(const std::basic_string<C>& s, Predicate predicate, uint32_t start) {
  for (size_t i = start; i < s.size(); ++i)
    if (predicate(s[i])) return static_cast<uint32_t>(i);
  return kNpos;
}

template <typename C, typename Predicate>
uint32_t RFindIf(const std::basic_string<C>& s, Predicate predicate, uint32_t start) {
  if (s.empty()) return kNpos;
  // A start past the end searches from the last character, as npos does.
  size_t i = start >= s.size() ? s.size() - 1 : start;
  for (;; --i) {
    if (predicate(s[i])) return static_cast<uint32_t>(i);
    if (i == 0) return kNpos;
  }
}

// Unsigned units, then the shorter string first.
template <typename C>
int Compare(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  const int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <typename C, typename Lower>
std::basic_string<C> Lowered(std::basic_string_view<C> s, Lower lower) {
  std::basic_string<C> copy(s);
  for (C& c : copy) c = lower(c);
  return copy;
}

// The edits leave the string as it was when the position is past the end or the result would
// be longer than a string may be.
template <typename C>
bool Insert(std::basic_string<C>& s, uint32_t position, std::basic_string_view<C> text) {
  if (position > s.size() || s.size() + text.size() > kMaxLength) return false;
  s.insert(position, text.data(), text.size());
  return true;
}

template <typename C>
bool Replace(std::basic_string<C>& s, uint32_t position, uint32_t count, std::basic_string_view<C> text) {
  if (position > s.size()) return false;
  const size_t removed = count > s.size() - position ? s.size() - position : count;
  if (s.size() - removed + text.size() > kMaxLength) return false;
  s.replace(position, removed, text.data(), text.size());
  return true;
}

template <typename C>
bool Erase(std::basic_string<C>& s, uint32_t position, uint32_t count) {
  if (s.empty() || position >= s.size()) return false;
  s.erase(position, count == kNpos ? std::basic_string<C>::npos : count);
  return true;
}

template <typename C>
std::basic_string<C> Substring(const std::basic_string<C>& s, uint32_t position, uint32_t count) {
  if (position > s.size()) return {};
  return s.substr(position, count == kNpos ? std::basic_string<C>::npos : count);
}

template <typename C, typename Test>
bool TrimLeft(std::basic_string<C>& s, Test test) {
  size_t n = 0;
  while (n < s.size() && test(s[n])) ++n;
  s.erase(0, n);
  return n != 0;
}

template <typename C, typename Test>
bool TrimRight(std::basic_string<C>& s, Test test) {
  size_t n = s.size();
  while (n > 0 && test(s[n - 1])) --n;
  const bool changed = n != s.size();
  s.resize(n);
  return changed;
}

template <typename C>
uint32_t Reserve(std::basic_string<C>& s, uint32_t n) {
  if (n >= s.size() && n != s.capacity()) s.reserve(n);
  return static_cast<uint32_t>(s.capacity() > kMaxLength ? kMaxLength : s.capacity());
}

// The printf loop: a buffer of initialSize characters, doubled after each attempt that does not
// fit, until the size would pass the largest string. Print(buffer, size, arguments) is the
// bounded printf; Length(arguments) the length of the whole text (negative for a format that
// cannot be written, which then fails at once instead of doubling to the limit). Returns false
// for a failure or an empty text, else sets out.
template <typename C, typename Print, typename Length>
bool FormatLoop(uint32_t initialSize, va_list arguments, Print print, Length length,
                std::basic_string<C>& out) {
  uint64_t size = initialSize;
  while (size >= 2 && size <= kMaxLength) {
    ZnxAutoFreePtr buffer(ZnxMalloc(static_cast<size_t>(size) * sizeof(C)));
    va_list attempt;
    va_copy(attempt, arguments);
    const int32_t r = print(buffer.template As<C>(), static_cast<size_t>(size - 1), attempt);
    va_end(attempt);
    if (r == 0) return false;
    if (r > 0) {
      out.assign(buffer.template As<C>(), static_cast<size_t>(r));
      return true;
    }
    va_copy(attempt, arguments);
    const int64_t needed = length(attempt);
    va_end(attempt);
    if (needed <= 0) return false;
    size *= 2;
  }
  return false;
}

}  // namespace qv_string_ops
