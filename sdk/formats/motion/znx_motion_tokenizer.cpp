/*
 * Line-oriented tokenizer for the motion text formats, used both to read and to write files. Open
 * loads the first meaningful line. NextLine skips blank and comment lines, grows the buffer for
 * long lines up to a cap, and leaves mCursor and mLineEnd around the line's content without its
 * newline. The token readers each advance mCursor and then skip separators, so every call starts
 * at the next token. Character sets are 256-entry tables indexed by lower-cased characters.
 * Reports and Print format numbers in the C locale on the calling thread only.
 */
#include "sdk/formats/motion/znx_motion_tokenizer.h"

#include <locale.h>
#include <sys/types.h>

#include <climits>
#include <cstring>
#include <limits>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_number_text.h"

namespace {

// Only ASCII letters are lowered, so results do not depend on the process locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Formats in the "C" conventions on this thread for the scope's duration, whatever the
// process locale says, without touching the other threads.
class CLocaleScope {
 public:
  CLocaleScope() {
    // The C locale object is created once for the process and kept; if it cannot be made,
    // formatting uses the thread's current locale.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale) mPrevious = uselocale(cLocale);
  }
  ~CLocaleScope() {
    if (mPrevious) uselocale(mPrevious);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t mPrevious = static_cast<locale_t>(nullptr);
};

bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  // Equal only when both strings end together, so a prefix of the other does not count as a match.
  return *a == *b;
}

}  // namespace

ZnxMotionTokenizer::ZnxMotionTokenizer(const char* name, const char* separators,
                                       const char* comments, bool caseSensitive,
                                       bool reportsEnabled)
    : mReportsEnabled(reportsEnabled),
      mCaseSensitive(caseSensitive),
      mSkipSet(separators ? separators : ""),
      mWordEndSet(separators ? separators : ""),
      mCommentSet(comments ? comments : ""),
      mName(name ? name : "") {
  FillSet(mSkip, mSkipSet);
  FillSet(mWordEnd, mWordEndSet);
  FillSet(mComment, mCommentSet);
  // If the buffer cannot be allocated its size becomes 0, and Open then refuses every file.
  mBuffer = static_cast<char*>(ZnxMalloc(static_cast<size_t>(mBufferSize)));
  if (!mBuffer) mBufferSize = 0;
  // Cursor and line end point at an empty line, so token calls before Open see no input.
  EmptyLine();
}

ZnxMotionTokenizer::~ZnxMotionTokenizer() {
  if (mFile) std::fclose(mFile);
  ZnxFree(mBuffer);
}

void ZnxMotionTokenizer::FillSet(bool (&table)[256], const char* set) {
  for (bool& member : table) member = false;
  // A text character belongs to the set when it equals the lower-cased form of one of its
  // characters.
  for (const char* p = set; p && *p; ++p) table[static_cast<unsigned char>(AsciiLower(*p))] = true;
}

void ZnxMotionTokenizer::EmptyLine() {
  // This static empty line keeps mCursor and mLineEnd valid when no buffer exists.
  static char sEmpty[1] = {0};
  if (mBuffer) {
    mBuffer[0] = 0;
    mCursor = mLineEnd = mBuffer;
  } else {
    mCursor = mLineEnd = sEmpty;
  }
}

// ---- files ----------------------------------------------------------------------------------

bool ZnxMotionTokenizer::Open(const char* path, const char* mode) {
  if (mFile) Close();
  mLineNumber = 0;
  mBytesRead = 0;
  mOverlongLine = false;
  // Without a buffer nothing is opened, so no line is ever read into a null buffer.
  mFile = (path && mode && mBuffer) ? ZnxFileUtils::OpenStdio(path, mode) : nullptr;
  if (!mFile) {
    mAtEnd = true;
    return false;
  }
  mAtEnd = false;
  // Only a file that reads has a first line: a read on a file opened for writing would mark
  // its stream as failed.
  const bool reads = mode[0] == 'r' || std::strchr(mode, '+');
  // The seek also tests that the stream can be positioned; if it cannot, the file stays open with
  // no current line.
  if (reads && fseeko(mFile, 0, SEEK_SET) == 0) NextLine();
  return true;
}

bool ZnxMotionTokenizer::Close() {
  bool closed = false;
  // A stream that failed a write earlier has lost text, whatever the close says.
  if (mFile) {
    const bool clean = !std::ferror(mFile);
    closed = std::fclose(mFile) == 0 && clean;
  }
  mFile = nullptr;
  // Token calls after a close see an empty line and no further input.
  mAtEnd = true;
  mLineNumber = 0;
  EmptyLine();
  return closed;
}

bool ZnxMotionTokenizer::Rewind() {
  if (!mFile || fseeko(mFile, 0, SEEK_SET) != 0) return false;
  // Clearing the end-of-file and error flags lets fgets read again after an earlier end.
  std::clearerr(mFile);
  mLineNumber = 0;
  mBytesRead = 0;
  mAtEnd = false;
  mOverlongLine = false;
  return NextLine();
}

const char* ZnxMotionTokenizer::SetSkipSet(const char* set) {
  const char* previous = mSkipSet;
  // The set is kept by pointer, so the caller's string must outlive its use; the previous pointer
  // is returned so that the caller can restore it.
  mSkipSet = set ? set : "";
  FillSet(mSkip, mSkipSet);
  return previous;
}

const char* ZnxMotionTokenizer::SetWordEndSet(const char* set) {
  const char* previous = mWordEndSet;
  mWordEndSet = set ? set : "";
  FillSet(mWordEnd, mWordEndSet);
  return previous;
}

void ZnxMotionTokenizer::SetDebugCallback(ReportCallback callback, void* context) {
  mDebugCallback = callback;
  mDebugContext = context;
}

void ZnxMotionTokenizer::SetWarningCallback(ReportCallback callback, void* context) {
  mWarningCallback = callback;
  mWarningContext = context;
}

void ZnxMotionTokenizer::SetErrorCallback(ReportCallback callback, void* context) {
  mErrorCallback = callback;
  mErrorContext = context;
}

// ---- lines ----------------------------------------------------------------------------------

bool ZnxMotionTokenizer::ReadPhysicalLine(int32_t& length) {
  length = 0;
  if (!mFile || !mBuffer) return false;
  mBuffer[0] = 0;
  for (;;) {
    // fgets stores at most room - 1 characters plus a terminator at mBuffer + length.
    const int32_t room = mBufferSize - length;
    // At end of file, a partial line already read still counts as a line.
    if (!std::fgets(mBuffer + length, room, mFile)) return length > 0;
    const int32_t read = static_cast<int32_t>(std::strlen(mBuffer + length));
    length += read;
    // A line that fills the buffer without its newline goes on in the file.
    if (read < room - 1 || (length > 0 && mBuffer[length - 1] == '\n')) return true;
    // A line that reaches the cap is refused and flagged, and NextLine then ends the input.
    if (mBufferSize >= kMaxLineLength) {
      mOverlongLine = true;
      return false;
    }
    // By the growth step, or by half of the buffer once that is more: a long line must not
    // cost a copy of itself for every step.
    int32_t growth = kBufferGrowth > mBufferSize / 2 ? kBufferGrowth : mBufferSize / 2;
    // The last step is cut short so that the buffer never exceeds kMaxLineLength.
    if (growth > kMaxLineLength - mBufferSize) growth = kMaxLineLength - mBufferSize;
    char* grown = static_cast<char*>(ZnxRealloc(mBuffer, static_cast<size_t>(mBufferSize) + growth));
    // When growth fails, the old buffer stays valid and the line is treated as the end of input.
    if (!grown) return false;
    mBuffer = grown;
    mBufferSize += growth;
  }
}

bool ZnxMotionTokenizer::NextLine() {
  for (;;) {
    int32_t length = 0;
    if (mAtEnd || !ReadPhysicalLine(length)) {
      mAtEnd = true;
      EmptyLine();
      return false;
    }
    // The count is cumulative and includes blank and comment lines, so the callback sees the total
    // consumed so far.
    mBytesRead += length;
    if (mLineCallback && !mLineCallback(mLineContext, mBytesRead)) {
      mAtEnd = true;
      EmptyLine();
      return false;
    }
    // The last byte is forced to a terminator, so the string functions below stop inside the
    // buffer.
    mBuffer[mBufferSize - 1] = 0;
    // The line number counts every physical line, skipped ones included, and saturates rather than
    // wrapping.
    if (mLineNumber < INT32_MAX) ++mLineNumber;
    const char* p = mBuffer;
    while (*p && !mComment[static_cast<unsigned char>(*p)] && Skips(*p)) ++p;
    // A line that is empty after its separators, or whose first other character starts a comment,
    // is skipped; comment characters later in a line are not stripped.
    if (!*p || mComment[static_cast<unsigned char>(*p)]) continue;
    // The physical length may count past a NUL byte inside the line; the line ends there.
    length = static_cast<int32_t>(std::strlen(mBuffer));
    if (length > 0 && mBuffer[length - 1] == '\n') mBuffer[--length] = 0;
    // The cursor starts past the leading separators.
    mCursor = mBuffer + (p - mBuffer);
    mLineEnd = mBuffer + length;
    return true;
  }
}

// ---- tokens ---------------------------------------------------------------------------------

const char* ZnxMotionTokenizer::SkipSeparators(const char* text) const {
  // Null text gives null.
  if (!text) return nullptr;
  while (*text && Skips(*text)) ++text;
  return text;
}

void ZnxMotionTokenizer::SkipAfterToken() {
  while (mCursor < mLineEnd && Skips(*mCursor)) ++mCursor;
}

bool ZnxMotionTokenizer::IsInSet(const char* set, char c) {
  for (const char* p = set; p && *p; ++p) {
    // The text character is compared as given against the lower-cased set member, so an upper-case
    // text character never matches here.
    if (c == AsciiLower(*p)) return true;
  }
  return false;
}

const char* ZnxMotionTokenizer::MatchPrefix(const char* text, const char* keyword) {
  if (!text || !keyword) return nullptr;
  // Case-insensitive prefix test returning the position just past the keyword: text "ROOT joint"
  // with keyword "root" gives a pointer to " joint"; text that ends first or differs gives null.
  for (; *keyword; ++keyword, ++text) {
    if (!*text || AsciiLower(*text) != AsciiLower(*keyword)) return nullptr;
  }
  return text;
}

int32_t ZnxMotionTokenizer::PeekKeyword(const ZnxMotionKeyword* table) const {
  if (!table || mCursor >= mLineEnd) return -1;
  // The table ends at an entry with null or empty text, and the first match wins, so a keyword
  // must come before any shorter keyword that is its prefix.
  for (int32_t i = 0; table[i].text && table[i].text[0]; ++i) {
    if (MatchPrefix(mCursor, table[i].text)) return i;
  }
  return -1;
}

int32_t ZnxMotionTokenizer::MatchKeyword(ZnxMotionKeyword* table) {
  const int32_t index = PeekKeyword(table);
  if (index < 0) return -1;
  mCursor = const_cast<char*>(MatchPrefix(mCursor, table[index].text));
  SkipAfterToken();
  // The use count saturates at INT32_MAX.
  if (table[index].count < INT32_MAX) ++table[index].count;
  return index;
}

void ZnxMotionTokenizer::ResetKeywordCounts(ZnxMotionKeyword* table) {
  for (int32_t i = 0; table && table[i].text && table[i].text[0]; ++i) table[i].count = 0;
}

bool ZnxMotionTokenizer::PeekChar(char& c) const {
  if (mCursor >= mLineEnd) return false;
  c = *mCursor;
  return true;
}

bool ZnxMotionTokenizer::GetChar(char& c) {
  if (!PeekChar(c)) return false;
  ++mCursor;
  return true;
}

bool ZnxMotionTokenizer::ReadWord(char* buffer, int32_t limit) {
  // limit caps the characters copied, so buffer needs limit + 1 bytes; a longer word is cut, and
  // its rest stays at the cursor.
  if (!buffer || limit < 0 || mCursor >= mLineEnd) return false;
  int32_t n = 0;
  while (n < limit && mCursor < mLineEnd && !EndsWord(*mCursor)) buffer[n++] = *mCursor++;
  buffer[n] = 0;
  SkipAfterToken();
  return true;
}

bool ZnxMotionTokenizer::ReadWord(ZnxString& word) {
  char buffer[kStringWordLimit + 1];
  if (!ReadWord(buffer, kStringWordLimit)) return false;
  word = buffer;
  return true;
}

bool ZnxMotionTokenizer::ReadInt(int32_t& value) {
  const char* p = mCursor;
  // The scan is 64-bit so that values outside int32 are rejected rather than wrapped; on any
  // failure the cursor does not move.
  int64_t wide = 0;
  if (!ZnxScanInteger(p, mLineEnd, wide)) return false;
  if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  value = static_cast<int32_t>(wide);
  mCursor = const_cast<char*>(p);
  SkipAfterToken();
  return true;
}

// The whole rest of the line is compared with the word, so this holds only when the word is the
// line's last text.
bool ZnxMotionTokenizer::IsInfinityWord(const char* word) const {
  return mCaseSensitive ? std::strcmp(mCursor, word) == 0 : EqualsIgnoringCase(mCursor, word);
}

bool ZnxMotionTokenizer::ReadDouble(double& value, double scale) {
  if (IsInfinityWord("-inf")) {
    value = -std::numeric_limits<double>::infinity();
    // Infinities are not scaled, and after this step the cursor sits at the line end.
    mCursor += 4;
    return true;
  }
  if (IsInfinityWord("inf")) {
    value = std::numeric_limits<double>::infinity();
    mCursor += 3;
    return true;
  }
  const char* p = mCursor;
  double read = 0.0;
  if (!ZnxScanDouble(p, mLineEnd, read)) return false;
  // Finite values are multiplied by scale: 2.5 with scale 10 gives 25.
  value = read * scale;
  mCursor = const_cast<char*>(p);
  SkipAfterToken();
  return true;
}

bool ZnxMotionTokenizer::ReadDoublePair(double values[2], double scale) {
  for (int32_t i = 0; i < 2; ++i) {
    // Separators are skipped between the two numbers; the first number's scan leaves the cursor on
    // the first character it did not take.
    if (i > 0) SkipAfterToken();
    // Here INF is a case-insensitive prefix test, so text may follow it on the line.
    if (mCursor[0] == '-' && MatchPrefix(mCursor + 1, "INF")) {
      values[i] = -std::numeric_limits<double>::infinity();
      mCursor += 4;
    } else if (MatchPrefix(mCursor, "INF")) {
      values[i] = std::numeric_limits<double>::infinity();
      mCursor += 3;
    } else {
      const char* p = mCursor;
      double read = 0.0;
      if (!ZnxScanDouble(p, mLineEnd, read)) return false;
      values[i] = read * scale;
      mCursor = const_cast<char*>(p);
    }
  }
  SkipAfterToken();
  return true;
}

bool ZnxMotionTokenizer::ReadDouble3(double values[3], double scale) {
  // Like "%lf %lf %lf": the numbers are apart by white space only.
  const char* p = mCursor;
  double read[3];
  for (double& v : read) {
    if (!ZnxScanDouble(p, mLineEnd, v)) return false;
  }
  // Results are stored only after all three numbers parse, so a failure leaves values and the
  // cursor unchanged.
  for (int32_t i = 0; i < 3; ++i) values[i] = read[i] * scale;
  mCursor = const_cast<char*>(p);
  SkipAfterToken();
  return true;
}

// ---- reports and output ---------------------------------------------------------------------

void ZnxMotionTokenizer::Report(ReportCallback callback, void* context, const char* kind,
                                const char* format, va_list arguments) {
  if (!mReportsEnabled || !callback) return;
  // Numbers in reports use the C conventions, such as a dot as the decimal mark, whatever the
  // thread's locale.
  CLocaleScope cLocale;
  char text[kReportSize];
  // snprintf returns the length it would have written, which a long name can push past the buffer.
  int prefix = std::snprintf(text, sizeof text, "%s read %s (line %d): ", mName, kind, mLineNumber);
  if (prefix < 0) prefix = 0;
  // The message is appended only while room remains after the prefix; otherwise the callback gets
  // the cut prefix alone.
  if (prefix < kReportSize - 1) {
    std::vsnprintf(text + prefix, sizeof text - static_cast<size_t>(prefix), format, arguments);
  }
  callback(context, text);
}

void ZnxMotionTokenizer::ReportDebug(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Report(mDebugCallback, mDebugContext, "debug", format, arguments);
  va_end(arguments);
}

void ZnxMotionTokenizer::ReportWarning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Report(mWarningCallback, mWarningContext, "warning", format, arguments);
  va_end(arguments);
}

void ZnxMotionTokenizer::ReportError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Report(mErrorCallback, mErrorContext, "error", format, arguments);
  va_end(arguments);
}

void ZnxMotionTokenizer::PrintText(const char* text, size_t length) {
  // Nothing is written when no file is open; a short write shows later through the stream error
  // flag that Close checks.
  if (mFile && length > 0) std::fwrite(text, 1, length, mFile);
}

void ZnxMotionTokenizer::Print(int32_t indent, const char* format, ...) {
  if (!mFile) return;
  // Each indent level is two spaces.
  for (int32_t i = 0; i < indent; ++i) {
    std::fputc(' ', mFile);
    std::fputc(' ', mFile);
  }
  // Only the formatted part runs in the C locale; the indentation does not depend on it.
  CLocaleScope cLocale;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(mFile, format, arguments);
  va_end(arguments);
}
