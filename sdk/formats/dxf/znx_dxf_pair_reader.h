#pragma once
// Reads a DXF file as its unit, the group-code/value pair: a line holding the group code and a
// line whose first word is the value. CR, LF and CR LF all end a line; a line longer than
// kLineLength is cut there and its rest read as the next line, so no line costs more than the
// fixed value buffer. A line without a number keeps the group code before it, and a value line
// without a word keeps the value before it. A pair counts only when its value line ends with a
// line end.
//
// The file is read in blocks through one buffer, so pairs cost no allocation, and a position
// is a 64-bit byte offset that Seek returns to. After a seek the block size starts small and
// grows with each block read in order, so jumping between an insert and its block reads little.

#include <cstddef>
#include <cstdint>
#include <vector>

class ZnxFile;

struct ZnxDxfPair {
  static constexpr int32_t kValueSize = 1240;
  int32_t groupCode = 0;
  int32_t length = 0;  // of the value
  char value[kValueSize] = {};

  bool Is(int32_t code, const char* text) const;
};

class ZnxDxfPairReader {
 public:
  static constexpr int32_t kLineLength = ZnxDxfPair::kValueSize - 1;

  // The file stays the caller's; reading starts at position 0.
  void Attach(ZnxFile* file);
  void Detach() { Attach(nullptr); }

  // False when the file ends (or cannot be read) before a whole pair.
  bool Next();
  const ZnxDxfPair& Pair() const { return mPair; }
  // Where the next pair starts, and where the last pair read started.
  int64_t Tell() const { return mBufferStart + int64_t(mCursor); }
  int64_t LastPairStart() const { return mLastPairStart; }
  void Seek(int64_t position);
  // Makes the last pair the next one again.
  void Unread() { Seek(mLastPairStart); }
  // Bytes taken from the buffer so far, counting bytes read again after a seek.
  int64_t BytesConsumed() const { return mConsumed; }

 private:
  // One line: its text (not terminated) and whether a line end or the length cap ended it
  // rather than the end of the file. False when nothing is left.
  bool NextLine(const char*& text, int32_t& length, bool& ended);
  // Makes at least `wanted` bytes available from the cursor unless the file ends first.
  void Fill(size_t wanted);

  ZnxFile* mFile = nullptr;
  std::vector<char> mBuffer;
  int64_t mBufferStart = 0;  // file position of mBuffer[0]
  size_t mCursor = 0;
  size_t mEnd = 0;
  size_t mBlock = 0;
  bool mFileEnded = false;
  int64_t mLastPairStart = 0;
  int64_t mConsumed = 0;
  ZnxDxfPair mPair;
};
