#pragma once
// Reading OBJ and MTL text held in memory: statements (a keyword and the rest of its line,
// continuation lines joined) and numbers in the "C" conventions, without a copy per line.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ZnxFile;

// True for the blanks that separate words: space, tab, vertical tab and form feed. Line
// breaks are handled by the statement reader.
inline bool ZnxObjIsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
inline bool ZnxObjIsSpace(char c) { return ZnxObjIsBlank(c) || c == '\n' || c == '\r'; }

std::string_view ZnxObjTrim(std::string_view text);

// Like scanf's "%lf" and "%d" on a range: skip blanks, read one number, advance past it. False,
// cursor unchanged, when no number starts there. Integers saturate to the 32-bit range.
bool ZnxObjScanDouble(std::string_view& text, double& value);
bool ZnxObjScanInt(std::string_view& text, int32_t& value);
// The next blank-delimited word of the text (empty at its end); advances past it.
std::string_view ZnxObjNextWord(std::string_view& text);
// The bytes before the first '\n' or '\r' in [begin, end), all of them when there is none.
size_t ZnxObjLineLength(const char* begin, const char* end);

// Cuts statements out of a text: the keyword is the next white-space-delimited word of at
// most 20 characters (a longer word goes on in the rest), the rest is the remainder of its
// line, trimmed. In joining mode a rest that ends in a backslash goes on with the next line,
// the backslash read as a space. The views stay valid until the next call.
class ZnxObjStatementReader {
 public:
  static constexpr size_t kKeywordLength = 20;
  // Large enough that reading costs a few calls per megabyte, small enough to stay in the cache.
  static constexpr size_t kPieceSize = size_t(1) << 20;

  ZnxObjStatementReader(std::string_view text, bool joinLines) : mText(text), mJoin(joinLines) {}
  // The first `size` bytes of the open file from its current position, read a piece at a time:
  // the same statements as from the whole text, with only a piece of it in memory at once (a
  // piece grows to hold a longer line).
  ZnxObjStatementReader(ZnxFile& file, uint64_t size, bool joinLines, size_t pieceSize = kPieceSize);

  bool Next(std::string_view& keyword, std::string_view& rest);
  // The statements that fill large files, taken without the general keyword scan: "v", "vt",
  // "vn" and "f" followed by a blank, on a line that does not go on to the next one. The rest
  // is the line after the keyword, blanks after it cut off (every reader of a rest skips the
  // ones before). False, no statement taken, for any other statement: Next then reads it.
  bool NextCommon(std::string_view& keyword, std::string_view& rest);
  // Both for a reader of a whole text only.
  void Rewind() { mPosition = 0; }
  // Where the next statement starts in the text.
  size_t Position() const { return mPosition; }
  // How many bytes of the whole input (the text, or the file's given size) lie before the
  // reading position.
  uint64_t Consumed() const { return mSize - mUnread - (mText.size() - mPosition); }

 private:
  // Past the white space at the reading position; false at the end of the input.
  bool SkipSpace();
  // Where the physical line at the reading position ends (its first line break, or the end
  // of the input), with the line, its break and the byte after a carriage return in memory.
  size_t LineEnd();
  std::string_view PhysicalLine();
  // Moves the unread part of the piece to the front and reads more of the file after it; the
  // reading position becomes 0. False, nothing moved, when the file has nothing more.
  bool Refill();

  std::string_view mText;
  uint64_t mSize = mText.size();
  size_t mPosition = 0;
  bool mJoin;
  std::string mJoined;
  std::string mKeyword;
  ZnxFile* mFile = nullptr;
  uint64_t mUnread = 0;
  std::unique_ptr<char[]> mPiece;
  size_t mPieceSize = 0;
};
