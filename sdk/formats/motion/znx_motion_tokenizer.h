#pragma once
// The line reader under the motion text formats (ASF, AMC, BVH): it reads a text file one
// content line at a time (blank lines, lines of separators and comment lines are passed over)
// and cuts the current line into keywords, words and numbers. Opened for writing it is the
// output stream of the motion writers, with an indenting print.
//
// It knows no format: each file core gives its name (used in reports), its separator and
// comment characters, and drives the reading with its own keyword tables. Numbers are read and
// printed in the "C" conventions whatever the process locale. Lines longer than
// kMaxLineLength end the file: a file is read in full or refused, never with a line cut in two.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "sdk/foundation/znx_string.h"

// One entry of a keyword table; a table ends with an entry whose text is "". The count says
// how often the keyword was consumed since the table was last reset. File cores keep their
// tables per object, so two readers never share counts.
struct ZnxMotionKeyword {
  const char* text;
  int32_t count;
};

class ZnxMotionTokenizer {
 public:
  using ReportCallback = void (*)(void* context, const char* text);

  static constexpr int32_t kInitialBufferSize = 10240;
  // The line buffer grows by this much at least, by half its size once that is more.
  static constexpr int32_t kBufferGrowth = 10239;
  // A longer physical line is taken for damage: the read stops there as at the end of the file.
  static constexpr int32_t kMaxLineLength = 16 << 20;
  static constexpr int32_t kReportSize = 1024;
  static constexpr int32_t kStringWordLimit = 1023;

  // The sets and the name are borrowed and must outlive the tokenizer. The separators are both
  // the skip set and the word-end set.
  ZnxMotionTokenizer(const char* name, const char* separators, const char* comments,
                     bool caseSensitive, bool reportsEnabled);
  virtual ~ZnxMotionTokenizer();
  ZnxMotionTokenizer(const ZnxMotionTokenizer&) = delete;
  ZnxMotionTokenizer& operator=(const ZnxMotionTokenizer&) = delete;

  // ---- files
  // "r" reads (the first content line becomes current), "w" writes.
  bool Open(const char* path, const char* mode);
  // False when no file was open, the stream had failed or the close failed; the tokenizer is
  // closed either way.
  bool Close();
  // Back to the first content line; the line count starts again.
  bool Rewind();
  bool IsOpen() const { return mFile != nullptr; }
  // An open file whose stream has failed no read or write so far.
  bool IsStreamGood() const { return mFile && !std::ferror(mFile); }
  bool IsAtEnd() const { return mAtEnd; }
  // True after a physical line passed kMaxLineLength (the read then stopped).
  bool HitOverlongLine() const { return mOverlongLine; }
  int32_t GetLineNumber() const { return mLineNumber; }
  // Bytes of the file read since it was opened or rewound (whole physical lines).
  int64_t GetBytesRead() const { return mBytesRead; }
  // Called with the bytes read after every physical line; its false answer ends the input there,
  // as the end of the file would (a host that asked the read to stop).
  using LineCallback = bool (*)(void* context, int64_t bytesRead);
  void SetLineCallback(LineCallback callback, void* context) {
    mLineCallback = callback;
    mLineContext = context;
  }
  int32_t GetBufferSize() const { return mBufferSize; }
  // The rest of the current line.
  const char* GetCursor() const { return mCursor; }

  const char* SetSkipSet(const char* set);
  const char* SetWordEndSet(const char* set);
  void SetDebugCallback(ReportCallback callback, void* context = nullptr);
  void SetWarningCallback(ReportCallback callback, void* context = nullptr);
  void SetErrorCallback(ReportCallback callback, void* context = nullptr);

  // ---- lines
  bool NextLine();

  // ---- tokens at the cursor; a missing token fails without moving the cursor
  int32_t MatchKeyword(ZnxMotionKeyword* table);
  int32_t PeekKeyword(const ZnxMotionKeyword* table) const;
  static void ResetKeywordCounts(ZnxMotionKeyword* table);
  bool PeekChar(char& c) const;
  bool GetChar(char& c);
  // At most kStringWordLimit characters.
  bool ReadWord(ZnxString& word);
  // At most limit characters; the buffer holds limit + 1 bytes. A longer word leaves the rest
  // of its characters at the cursor.
  bool ReadWord(char* buffer, int32_t limit);
  // A decimal integer that fits 32 bits; a larger one fails like no number.
  bool ReadInt(int32_t& value);
  // One number times scale, or an infinity word that ends the line ("inf", "-inf"; exact
  // with caseSensitive, else in any letter case), which is not scaled.
  bool ReadDouble(double& value, double scale);
  // Two numbers, each possibly an infinity word ("INF", "-INF" in any case, anywhere).
  bool ReadDoublePair(double values[2], double scale);
  // Three numbers, each times scale; all three must read.
  bool ReadDouble3(double values[3], double scale);

  const char* SkipSeparators(const char* text) const;
  static bool IsInSet(const char* set, char c);
  // The position after the keyword when it starts the text, letter case ignored; else null.
  static const char* MatchPrefix(const char* text, const char* keyword);

  // ---- reports and output
  void ReportDebug(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Two blanks per indent level, then the text; numbers are written in the "C" conventions.
  void Print(int32_t indent, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The text as it is, without indent or formatting.
  void PrintText(const char* text, size_t length);

 private:
  bool ReadPhysicalLine(int32_t& length);
  static void FillSet(bool (&table)[256], const char* set);
  bool Skips(char c) const { return mSkip[static_cast<unsigned char>(c)]; }
  bool EndsWord(char c) const { return mWordEnd[static_cast<unsigned char>(c)]; }
  void SkipAfterToken();
  void EmptyLine();
  bool IsInfinityWord(const char* word) const;
  void Report(ReportCallback callback, void* context, const char* kind, const char* format,
              va_list arguments) __attribute__((format(printf, 5, 0)));

  FILE* mFile = nullptr;
  int32_t mLineNumber = 0;
  int64_t mBytesRead = 0;
  LineCallback mLineCallback = nullptr;
  void* mLineContext = nullptr;
  int32_t mBufferSize = kInitialBufferSize;
  char* mBuffer = nullptr;
  char* mCursor = nullptr;
  // The terminating NUL of the current line.
  char* mLineEnd = nullptr;
  bool mReportsEnabled;
  bool mCaseSensitive;
  const char* mSkipSet;
  const char* mWordEndSet;
  const char* mCommentSet;
  const char* mName;
  bool mAtEnd = true;
  bool mOverlongLine = false;
  // Membership of each byte in the three sets.
  bool mSkip[256] = {};
  bool mWordEnd[256] = {};
  bool mComment[256] = {};
  ReportCallback mDebugCallback = nullptr;
  ReportCallback mWarningCallback = nullptr;
  ReportCallback mErrorCallback = nullptr;
  void* mDebugContext = nullptr;
  void* mWarningContext = nullptr;
  void* mErrorContext = nullptr;
};
