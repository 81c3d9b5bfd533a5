#include "sdk/formats/dxfobj/znx_obj_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/foundation/znx_file.h"

std::string_view ZnxObjTrim(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && ZnxObjIsSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && ZnxObjIsSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

namespace {

constexpr uint64_t kObjTextLow = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kObjTextOnes = 0x0101010101010101ull;

// 0x80 in each byte of v that is zero, and nowhere else.
inline uint64_t ZnxObjTextZeroBytes(uint64_t v) { return ~(((v & kObjTextLow) + kObjTextLow) | v | kObjTextLow); }
// 0x80 in each byte of v that equals c.
inline uint64_t ZnxObjTextBytesEqual(uint64_t v, char c) { return ZnxObjTextZeroBytes(v ^ (kObjTextOnes * uint8_t(c))); }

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

// Plain decimals ("0.125000", "-3", "12.") of at most 15 digits: the digits as an integer are
// exact in a double, and so is any power of ten up to 10^22, so one division is the correctly
// rounded value, the same one from_chars gives. Null for anything else (exponents, more digits,
// no digit at all), which from_chars then reads.
const char* ZnxObjTextPlainDecimal(const char* p, const char* end, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t digits = 0;
  int count = 0;
  int fraction = 0;
  for (; p < end && unsigned(*p - '0') < 10; ++p, ++count) digits = digits * 10 + unsigned(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && unsigned(*p - '0') < 10; ++p, ++count, ++fraction) {
      digits = digits * 10 + unsigned(*p - '0');
    }
  }
  if (count == 0 || count > 15 || (p < end && (*p == 'e' || *p == 'E'))) return nullptr;
  value = double(digits) / kPowersOfTen[fraction];
  return p;
}

}  // namespace

bool ZnxObjScanDouble(std::string_view& text, double& value) {
  const char* end = text.data() + text.size();
  bool negative = false;
  const char* begin = ZnxObjTextNumberStart(text, negative);
  // Nothing left, or a second sign (from_chars would take "-" after "+" as its own): no number.
  if (begin == end || *begin == '+' || *begin == '-') return false;
  double parsed = 0.0;
  if (const char* plain = ZnxObjTextPlainDecimal(begin, end, parsed)) {
    value = negative ? -parsed : parsed;
    text.remove_prefix(size_t(plain - text.data()));
    return true;
  }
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
  // Ten digits cannot pass 2^34 and need no check; a longer number stops growing past 2^32,
  // which saturates it below.
  for (const char* quick = end - p > 10 ? p + 10 : end; p < quick && unsigned(*p - '0') < 10; ++p) {
    parsed = parsed * 10 + (*p - '0');
  }
  for (; p < end && unsigned(*p - '0') < 10; ++p) {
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

// Sixteen bytes at a time where the processor has the instructions for it, then eight at a
// time read little-endian (the lowest byte of a word is the first in the text).
size_t ZnxObjLineLength(const char* begin, const char* end) {
  const char* at = begin;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  for (; end - at >= 16; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn)));
    if (found) return size_t(at - begin) + size_t(__builtin_ctz(unsigned(found)));
  }
#endif
  for (; end - at >= 8; at += 8) {
    uint64_t v;
    std::memcpy(&v, at, 8);
    const uint64_t found = ZnxObjTextBytesEqual(v, '\n') | ZnxObjTextBytesEqual(v, '\r');
    if (found) return size_t(at - begin) + size_t(__builtin_ctzll(found) / 8);
  }
  while (at < end && *at != '\n' && *at != '\r') ++at;
  return size_t(at - begin);
}

ZnxObjStatementReader::ZnxObjStatementReader(ZnxFile& file, uint64_t size, bool joinLines,
                                             size_t pieceSize)
    : mSize(size), mJoin(joinLines), mFile(&file), mUnread(size) {
  mPieceSize = size_t(std::min<uint64_t>(size, std::max<size_t>(pieceSize, 1)));
  if (mPieceSize > 0) mPiece.reset(new char[mPieceSize]);
}

bool ZnxObjStatementReader::Refill() {
  if (!mFile || mUnread == 0) return false;
  const size_t keep = mText.size() - mPosition;
  if (keep > mPieceSize / 2) {
    // A line longer than half the piece: the piece doubles, so each read still brings much.
    std::unique_ptr<char[]> larger(new char[mPieceSize * 2]);
    std::memcpy(larger.get(), mText.data() + mPosition, keep);
    mPiece = std::move(larger);
    mPieceSize *= 2;
  } else if (keep > 0) {
    std::memmove(mPiece.get(), mText.data() + mPosition, keep);
  }
  const uint64_t wanted = std::min<uint64_t>(mPieceSize - keep, mUnread);
  const uint64_t got = mFile->Read(mPiece.get() + keep, wanted);
  // A file that ends early (it shrank while read) ends the input there.
  mUnread = got == 0 ? 0 : mUnread - got;
  mText = std::string_view(mPiece.get(), keep + size_t(got));
  mPosition = 0;
  // The text moved even when nothing came: callers measure again from the new start.
  return true;
}

bool ZnxObjStatementReader::SkipSpace() {
  for (;;) {
    while (mPosition < mText.size() && ZnxObjIsSpace(mText[mPosition])) ++mPosition;
    if (mPosition < mText.size()) return true;
    if (!Refill()) return false;
  }
}

size_t ZnxObjStatementReader::LineEnd() {
  size_t scanned = mPosition;
  for (;;) {
    const size_t end = scanned + ZnxObjLineLength(mText.data() + scanned, mText.data() + mText.size());
    // A carriage return that ends the piece may be followed by a line feed in the file.
    if (end < mText.size() && !(mText[end] == '\r' && end + 1 == mText.size())) return end;
    const size_t shift = mPosition;
    if (!Refill()) return end;
    scanned = end - shift;
  }
}

std::string_view ZnxObjStatementReader::PhysicalLine() {
  size_t i = LineEnd();
  std::string_view line = mText.substr(mPosition, i - mPosition);
  if (i < mText.size()) {
    if (mText[i] == '\r' && i + 1 < mText.size() && mText[i + 1] == '\n') ++i;
    ++i;
  }
  mPosition = i;
  return line;
}

bool ZnxObjStatementReader::NextCommon(std::string_view& keyword, std::string_view& rest) {
  if (!SkipSpace()) return false;
  const size_t lineEnd = LineEnd();
  const char* p = mText.data() + mPosition;
  const size_t length = lineEnd - mPosition;
  size_t keywordLength = 0;
  if (length >= 2 && (p[0] == 'f' || p[0] == 'v')) {
    if (ZnxObjIsBlank(p[1])) {
      keywordLength = 1;
    } else if (length >= 3 && p[0] == 'v' && (p[1] == 't' || p[1] == 'n') && ZnxObjIsBlank(p[2])) {
      keywordLength = 2;
    }
  }
  if (keywordLength == 0) return false;
  const size_t start = mPosition + keywordLength;
  size_t last = lineEnd;
  while (last > start && ZnxObjIsSpace(mText[last - 1])) --last;
  // A line that goes on is joined by Next.
  if (mJoin && last > start && mText[last - 1] == '\\') return false;
  keyword = mText.substr(mPosition, keywordLength);
  rest = mText.substr(start, last - start);
  size_t next = lineEnd;
  if (next < mText.size()) {
    if (mText[next] == '\r' && next + 1 < mText.size() && mText[next + 1] == '\n') ++next;
    ++next;
  }
  mPosition = next;
  return true;
}

bool ZnxObjStatementReader::Next(std::string_view& keyword, std::string_view& rest) {
  keyword = {};
  rest = {};
  if (!SkipSpace()) return false;
  // The whole line in memory before the keyword is cut out of it.
  const size_t lineEnd = LineEnd();
  size_t start = mPosition;
  while (mPosition < lineEnd && !ZnxObjIsSpace(mText[mPosition]) && mPosition - start < kKeywordLength) {
    ++mPosition;
  }
  keyword = mText.substr(start, mPosition - start);
  rest = ZnxObjTrim(PhysicalLine());
  if (!mJoin || rest.empty() || rest.back() != '\\') return true;

  // Continuation lines: joined into a buffer that is reused from statement to statement. The
  // keyword is kept apart, as reading on may move the piece it lies in.
  mKeyword.assign(keyword);
  keyword = mKeyword;
  mJoined.assign(rest);
  while (!mJoined.empty() && mJoined.back() == '\\') {
    mJoined.back() = ' ';
    // At the end of the piece only more of the file goes on the line; a file that ends early
    // ends it as the end of a whole text does.
    if (mPosition >= mText.size() && (!Refill() || mText.empty())) break;
    std::string_view next = PhysicalLine();
    mJoined.append(next);
    while (!mJoined.empty() && ZnxObjIsSpace(mJoined.back())) mJoined.pop_back();
  }
  rest = ZnxObjTrim(mJoined);
  return true;
}
