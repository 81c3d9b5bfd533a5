#include "sdk/formats/dxfobj/znx_obj_text.h"

#include <charconv>
#include <limits>

std::string_view ZnxObjTrim(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && ZnxObjIsSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && ZnxObjIsSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

namespace {

size_t ZnxObjTextSkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && ZnxObjIsSpace(text[i])) ++i;
  return i;
}

// Past the blanks and an optional sign: where the digits of a number would start.
const char* ZnxObjTextNumberStart(std::string_view text, bool& negative) {
  const char* begin = text.data() + ZnxObjTextSkipBlanks(text);
  const char* end = text.data() + text.size();
  negative = false;
  if (begin < end && (*begin == '+' || *begin == '-')) {
    negative = *begin == '-';
    ++begin;
  }
  return begin;
}

}  // namespace

bool ZnxObjScanDouble(std::string_view& text, double& value) {
  const char* end = text.data() + text.size();
  bool negative = false;
  const char* begin = ZnxObjTextNumberStart(text, negative);
  // A second sign is not a number; from_chars would take "-" after "+" as its own.
  if (begin < end && (*begin == '+' || *begin == '-')) return false;
  double parsed = 0.0;
  auto [next, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
  if (next == begin) return false;
  if (error == std::errc::result_out_of_range) {
    // Saturate like the C library: huge values to infinity, tiny ones to zero.
    bool tiny = false;
    for (const char* p = begin; p < next; ++p) {
      if (*p == 'e' || *p == 'E') {
        tiny = p + 1 < next && p[1] == '-';
        break;
      }
    }
    parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  value = negative ? -parsed : parsed;
  text.remove_prefix(size_t(next - text.data()));
  return true;
}

bool ZnxObjScanInt(std::string_view& text, int32_t& value) {
  const char* end = text.data() + text.size();
  bool negative = false;
  const char* begin = ZnxObjTextNumberStart(text, negative);
  if (begin == end || *begin < '0' || *begin > '9') return false;
  int64_t parsed = 0;
  const char* p = begin;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (parsed <= int64_t(1) << 32) parsed = parsed * 10 + (*p - '0');
  }
  if (negative) parsed = -parsed;
  if (parsed > std::numeric_limits<int32_t>::max()) parsed = std::numeric_limits<int32_t>::max();
  if (parsed < std::numeric_limits<int32_t>::min()) parsed = std::numeric_limits<int32_t>::min();
  value = int32_t(parsed);
  text.remove_prefix(size_t(p - text.data()));
  return true;
}

std::string_view ZnxObjNextWord(std::string_view& text) {
  size_t first = ZnxObjTextSkipBlanks(text);
  size_t last = first;
  while (last < text.size() && !ZnxObjIsSpace(text[last])) ++last;
  std::string_view word = text.substr(first, last - first);
  text.remove_prefix(last);
  return word;
}

std::string_view ZnxObjStatementReader::PhysicalLine() {
  size_t start = mPosition;
  size_t i = start;
  while (i < mText.size() && mText[i] != '\n' && mText[i] != '\r') ++i;
  std::string_view line = mText.substr(start, i - start);
  if (i < mText.size()) {
    if (mText[i] == '\r' && i + 1 < mText.size() && mText[i + 1] == '\n') ++i;
    ++i;
  }
  mPosition = i;
  return line;
}

bool ZnxObjStatementReader::Next(std::string_view& keyword, std::string_view& rest) {
  keyword = {};
  rest = {};
  while (mPosition < mText.size() && ZnxObjIsSpace(mText[mPosition])) ++mPosition;
  if (mPosition >= mText.size()) return false;
  size_t start = mPosition;
  while (mPosition < mText.size() && !ZnxObjIsSpace(mText[mPosition]) &&
         mPosition - start < kKeywordLength) {
    ++mPosition;
  }
  keyword = mText.substr(start, mPosition - start);
  rest = ZnxObjTrim(PhysicalLine());
  if (!mJoin || rest.empty() || rest.back() != '\\') return true;

  // Continuation lines: joined into a buffer that is reused from statement to statement.
  mJoined.assign(rest);
  while (!mJoined.empty() && mJoined.back() == '\\') {
    mJoined.back() = ' ';
    if (mPosition >= mText.size()) break;
    std::string_view next = PhysicalLine();
    mJoined.append(next);
    while (!mJoined.empty() && ZnxObjIsSpace(mJoined.back())) mJoined.pop_back();
  }
  rest = ZnxObjTrim(mJoined);
  return true;
}
