/*
 * Tests ZnxFile over real files in a ZnxTestFolder and over MemoryStream, a test stream that
 * records what the file asks of it. Disk tests open a path in one of the five modes, act through
 * the file and compare the bytes the folder reads back. Stream tests check that each call is
 * forwarded, and that the calls the header marks as unavailable on a stream answer false.
 * MemoryStream can refuse to open, fail its transfers or report a chosen position, so those paths
 * are reachable without a host.
 */
#include "sdk/foundation/znx_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_stream.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// Each refusal must leave the object closed: mode 0 and an empty name after a missing file, a
// folder, a FIFO, an out-of-range mode, a foreign path and a null path.
TEST(ZnxFile, OpenRefusesWhatItCannotOpen) {
  ZnxTestFolder dir;
  ASSERT_EQ(mkdir(dir.Sub("folder").c_str(), 0777), 0);
  ZnxFile f;
  EXPECT_FALSE(f.Open(dir.Sub("missing").c_str(), ZnxFile::kRead, true));
  // The failed read-only open must not have created the missing file.
  EXPECT_FALSE(ZnxFileUtils::Exist(dir.Sub("missing").c_str()));
  for (int32_t mode = 1; mode <= 5; ++mode)
    EXPECT_FALSE(f.Open(dir.Sub("folder").c_str(), mode, true)) << mode;
  // A FIFO is refused in every mode at once, without waiting for its other end.
  ASSERT_EQ(mkfifo(dir.Sub("fifo").c_str(), 0600), 0);
  for (int32_t mode = 1; mode <= 5; ++mode)
    EXPECT_FALSE(f.Open(dir.Sub("fifo").c_str(), mode, true)) << mode;
  std::string file = dir.WriteFile("f", "x");
  // 0 and 6 lie just outside the modes 1 to 5.
  EXPECT_FALSE(f.Open(file.c_str(), 0, true));
  EXPECT_FALSE(f.Open(file.c_str(), 6, true));
  // A drive-letter path is refused even in mode 3, which would create a local file.
  EXPECT_FALSE(f.Open("C:\\f", ZnxFile::kWrite, true));
  EXPECT_FALSE(f.Open(nullptr, ZnxFile::kWrite, true));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetMode(), 0);
  EXPECT_STREQ(f.GetFileName(), "");
}

TEST(ZnxFile, ModesReadWriteTruncateAndAppend) {
  ZnxTestFolder dir;
  struct Case {
    int32_t mode;
    bool binary;
    const char* write;
    const char* expectRead;  // what reading from the start gives right after opening
    const char* after;       // the file's bytes after writing and closing
  } cases[] = {
      {ZnxFile::kRead, true, "zz", "hello", "hello"},           // writes nothing
      {ZnxFile::kReadWrite, true, "HE", "hello", "HEllo"},      // "r+b": no truncation
      {ZnxFile::kWrite, false, "new", "", "new"},               // creates or truncates
      {ZnxFile::kWriteRead, true, "abc", "", "abc"},
      {ZnxFile::kAppend, false, "!", "", "hello!"},              // "a" with "t" dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The file is rewritten to "hello" for each case, so no case sees an earlier case's write.
    std::string path = dir.WriteFile("m", "hello");
    ZnxFile f;
    ASSERT_TRUE(f.Open(path.c_str(), c.mode, c.binary));
    EXPECT_EQ(f.GetMode(), c.mode);
    EXPECT_STREQ(f.GetFileName(), path.c_str());
    char buf[16] = {};
    // Modes 3 and 5 open for writing only, so reading is skipped and their expectRead is unused.
    if (c.mode != ZnxFile::kWrite && c.mode != ZnxFile::kAppend) {
      EXPECT_EQ(f.Read(buf, sizeof buf), std::strlen(c.expectRead));
      EXPECT_STREQ(buf, c.expectRead);
      // Back to the start so the write overwrites the first bytes ("HE" over "he" gives "HEllo");
      // stdio also needs a seek between reading and writing on one stream.
      f.Seek(0, 0);
    }
    // In mode 1 this write fails and the file keeps "hello"; in mode 5 it lands at the end
    // whatever the position.
    f.Write(c.write, std::strlen(c.write));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.ReadFile(path), c.after);
    // Closing clears the name and the mode.
    EXPECT_STREQ(f.GetFileName(), "");
    EXPECT_EQ(f.GetMode(), 0);
  }
  // Mode 3 creates a missing file.
  ZnxFile f;
  EXPECT_TRUE(f.Open(dir.Sub("created").c_str(), ZnxFile::kWrite, true));
  EXPECT_TRUE(ZnxFileUtils::Exist(dir.Sub("created").c_str()));
}

TEST(ZnxFile, ReadAtReadsAtThePosition) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("at", "0123456789");
  struct Case {
    int32_t mode;
    const char* pending;       // written just before, still in the stdio buffer
    int64_t position;
    const char* expect;        // what ReadAt(position, 4 bytes) gives
    int64_t positionAfter;     // Tell() after it: the read-only file stays at 3
  } cases[] = {
      {ZnxFile::kRead, nullptr, 2, "2345", 3},
      {ZnxFile::kRead, nullptr, 8, "89", 3},   // short at the end
      {ZnxFile::kRead, nullptr, 12, "", 3},    // past the end
      {ZnxFile::kRead, nullptr, -1, "", 3},
      // Bytes not yet flushed are seen: a writing file seeks and reads.
      {ZnxFile::kReadWrite, "AB", 4, "AB67", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    // Rewritten per case because the writing case changes bytes 4 and 5.
    dir.WriteFile("at", "0123456789");
    ZnxFile f;
    ASSERT_TRUE(f.Open(path.c_str(), c.mode, true));
    // Read-only cases start at 3, so a Tell of 3 afterwards shows ReadAt kept the position. The
    // writing case starts at 4 so the unflushed "AB" covers bytes 4 and 5; ReadAt(4) then returns
    // "AB67" and leaves the position at 4 + 4 = 8.
    f.Seek(c.pending ? 4 : 3, 0);
    if (c.pending) {
      ASSERT_EQ(f.Write(c.pending, 2), 2u);
    }
    // Zero-filled and wider than the 4 bytes read, so the result is a terminated string even for
    // short reads.
    char buf[8] = {};
    EXPECT_EQ(f.ReadAt(c.position, buf, 4), std::strlen(c.expect));
    EXPECT_STREQ(buf, c.expect);
    EXPECT_EQ(f.Tell(), c.positionAfter);
  }
  ZnxFile closed;
  char buf[4];
  EXPECT_EQ(closed.ReadAt(0, buf, 4), 0u);
}

TEST(ZnxFile, ClosedFileAnswersNothing) {
  ZnxFile f;
  char buf[4] = {'x', 0, 0, 0};
  // Preset to a known address so that an untouched block can be seen afterwards.
  void* block = &f;
  // Closing a file that was never opened counts as success.
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f.Read(buf, 4), 0u);
  EXPECT_EQ(f.Write(buf, 4), 0u);
  EXPECT_EQ(f.ReadString(buf, 4, false), nullptr);
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_FALSE(f.Printf("x"));
  EXPECT_FALSE(f.Truncate(0));
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.GetError(), 0);
  // Seek and ClearError on a closed file have nothing to check; they only must not fail.
  f.Seek(5, 0);
  f.ClearError();
  f.GetMemoryBlock(&block);
  EXPECT_EQ(block, &f);
  // No call wrote into the buffer.
  EXPECT_EQ(buf[0], 'x');
}

TEST(ZnxFile, PositionsAndSizesPastFourGiB) {
  ZnxTestFolder dir;
  ZnxFile f;
  ASSERT_TRUE(f.Open(dir.Sub("sparse").c_str(), ZnxFile::kWriteRead, true));
  // 5 << 30 is 5368709120, so big is 5368709123, above 4294967296 (2^32): a 32-bit offset could
  // not hold it.
  const int64_t big = (int64_t{5} << 30) + 3;
  ASSERT_TRUE(f.Truncate(big));  // sparse: takes no room
  // 9 << 29 is 4831838208, past 4 GiB and inside the file.
  f.Seek(int64_t{9} << 29, 0);
  EXPECT_EQ(f.Tell(), int64_t{9} << 29);
  EXPECT_EQ(f.GetSize(), big);
  EXPECT_EQ(f.Tell(), int64_t{9} << 29);  // GetSize leaves the position alone
  // One byte before the end: writing "z" there keeps the size at big.
  f.Seek(-1, 2);
  EXPECT_EQ(f.Write("z", 1), 1u);
  // The write left the position at big; stepping back 2 reads the hole byte (zero) and then the
  // "z".
  f.Seek(-2, 1);
  char c[2] = {};
  EXPECT_EQ(f.Read(c, 2), 2u);
  EXPECT_EQ(c[0], '\0');
  EXPECT_EQ(c[1], 'z');
  // Reading exactly up to the end does not set end-of-file; only the next read, which gets 0
  // bytes, does.
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.Read(c, 1), 0u);
  EXPECT_TRUE(f.Eof());
  // A negative size is refused, while 0 empties the file.
  EXPECT_FALSE(f.Truncate(-1));
  EXPECT_TRUE(f.Truncate(0));
  EXPECT_EQ(f.GetSize(), 0);
}

TEST(ZnxFile, PrintfHasNoLengthLimit) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("p.txt");
  // 100000 bytes, so Printf has to format text longer than a small fixed buffer would hold.
  std::string longText(100000, 'q');
  ZnxFile f;
  ASSERT_TRUE(f.Open(path.c_str(), ZnxFile::kWrite, false));
  EXPECT_TRUE(f.Printf("%d:%s:%.2f\n", 42, "short", 1.5));
  EXPECT_TRUE(f.Printf("%s|", longText.c_str()));
  // Empty output still counts as a successful write.
  EXPECT_TRUE(f.Printf("%s", ""));
  f.Close();
  EXPECT_EQ(dir.ReadFile(path), "42:short:1.50\n" + longText + "|");

  ASSERT_TRUE(f.Open(path.c_str(), ZnxFile::kRead, false));
  EXPECT_FALSE(f.Printf("x"));  // not open for writing: the write fails
}

TEST(ZnxFile, LinesAndWords) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("t", "a\rb\r\nc\n  hello world\n\tx");
  ZnxFile f;
  ASSERT_TRUE(f.Open(path.c_str(), ZnxFile::kRead, false));
  // Word reads need size + 1 bytes, so 11 bytes serve the size of 10 used here.
  char buf[11];
  // A lone CR ends a line, as in ZnxFileUtils::ReadLine.
  EXPECT_STREQ(f.ReadString(buf, 10, false), "a\r");
  EXPECT_STREQ(f.ReadLine(buf, 10, false), "b\r\n");
  EXPECT_STREQ(f.ReadString(buf, 10, false), "c\n");
  // Words: leading blanks skipped, at most `size` bytes, the delimiter left for the next read.
  EXPECT_STREQ(f.ReadString(buf, 3, true), "hel");
  // The word was cut at 3 bytes; the next word read continues with its rest, "lo", and stops at
  // the blank.
  EXPECT_STREQ(f.ReadString(buf, 3, true), "lo");
  EXPECT_STREQ(f.ReadString(buf, 10, true), "world");
  // The newline left behind by the word read comes back as a line of its own.
  EXPECT_STREQ(f.ReadString(buf, 10, false), "\n");
  // The tab counts as a blank and is skipped; the final word needs no delimiter.
  EXPECT_STREQ(f.ReadString(buf, 10, true), "x");
  EXPECT_EQ(f.ReadString(buf, 10, true), nullptr);
  EXPECT_EQ(f.ReadString(buf, 10, false), nullptr);
  EXPECT_TRUE(f.Eof());
}

TEST(ZnxFile, ReopeningClosesTheOpenFileFirst) {
  ZnxTestFolder dir;
  ZnxFile f;
  ASSERT_TRUE(f.Open(dir.Sub("one").c_str(), ZnxFile::kWrite, true));
  f.Write("first", 5);
  ASSERT_TRUE(f.Open(dir.Sub("two").c_str(), ZnxFile::kWrite, true));
  // The open of "two" closed "one" first, which flushed the buffered "first".
  EXPECT_EQ(dir.ReadFile(dir.Sub("one")), "first");
  EXPECT_STREQ(f.GetFileName(), dir.Sub("two").c_str());
}

// A stream over a byte string that records what the file asked of it.
class MemoryStream : public ZnxStream {
 public:
  explicit MemoryStream(std::string bytes) : data(std::move(bytes)) {}
  int32_t GetState() override { return open ? 1 : 0; }
  bool Open(void* d) override {
    openData = d;
    open = openResult;
    return openResult;
  }
  bool Close() override {
    ++closes;
    open = false;
    return true;
  }
  bool Discard() override { return Close(); }
  // Overwrites up to the remaining bytes at pos and appends the rest. The bytes are stored even
  // when failIo makes it report -1.
  int32_t Write(const void* buffer, int32_t size) override {
    data.replace(pos, std::min<size_t>(size, data.size() - pos),
                 static_cast<const char*>(buffer), size);
    pos += size;
    return failIo ? -1 : size;
  }
  int32_t Read(void* buffer, int32_t size) override {
    if (failIo) return -1;
    // Clamped to the bytes left, so a read at the end gives 0.
    int32_t n = static_cast<int32_t>(std::min<size_t>(size, data.size() - pos));
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    return n;
  }
  int32_t PreferredReaderId() override { return -1; }
  int32_t PreferredWriterId() override { return -1; }
  // Origin 1 counts from pos, 2 from the end, anything else from the start, matching
  // ZnxFile::Seek's origins.
  void Seek(const int64_t* offset, const int32_t* origin) override {
    lastOrigin = *origin;
    int64_t base = *origin == 1 ? pos : *origin == 2 ? data.size() : 0;
    pos = static_cast<size_t>(base + *offset);
  }
  // A nonzero reportedPosition overrides the real position, so large positions can be reported
  // without holding large data.
  int64_t GetPosition() override { return reportedPosition ? reportedPosition : int64_t(pos); }
  void SetPosition(int64_t p) override { pos = static_cast<size_t>(p); }
  int32_t GetError() override { return error; }
  void ClearError() override { error = 0; }

  std::string data;
  size_t pos = 0;
  bool open = false;
  // The answer Open gives; false simulates a stream that refuses to open.
  bool openResult = true;
  // Makes Read and Write report -1.
  bool failIo = false;
  void* openData = nullptr;
  int closes = 0;
  int32_t lastOrigin = -1;
  int64_t reportedPosition = 0;
  int32_t error = 0;
};

TEST(ZnxFile, StreamModeForwardsToTheStream) {
  ZnxFile f;
  // A null stream is refused without entering stream mode.
  EXPECT_FALSE(f.OpenStream(nullptr, nullptr));
  EXPECT_FALSE(f.IsStreamMode());

  MemoryStream s("line one\nword2 rest");
  int data = 0;
  ASSERT_TRUE(f.OpenStream(&s, &data));
  // The data pointer reaches the stream's Open unchanged.
  EXPECT_EQ(s.openData, &data);
  EXPECT_TRUE(f.IsStreamMode());
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_STREQ(buf, "line");
  EXPECT_EQ(f.Tell(), 4);
  // Line reads continue from position 4 and keep the newline.
  EXPECT_STREQ(f.ReadString(buf, 16, false), " one\n");
  // The word read stops at the blank after "word2".
  EXPECT_STREQ(f.ReadString(buf, 16, true), "word2");
  // The data is 19 bytes ("line one\n" 9 plus "word2 rest" 10), so end minus 4 is 15.
  f.Seek(-4, 2);
  EXPECT_EQ(s.lastOrigin, 2);
  EXPECT_EQ(f.Tell(), 15);
  EXPECT_EQ(f.GetSize(), 19);
  EXPECT_EQ(f.Tell(), 15);
  // Written at 15, "REST" replaces "rest".
  EXPECT_EQ(f.Write("REST", 4), 4u);
  EXPECT_EQ(s.data, "line one\nword2 REST");
  // Not available on a stream.
  EXPECT_FALSE(f.Printf("x"));
  EXPECT_FALSE(f.Truncate(0));
  EXPECT_FALSE(f.Eof());

  // GetError and ClearError go to the stream's own error.
  s.error = 7;
  EXPECT_EQ(f.GetError(), 7);
  f.ClearError();
  EXPECT_EQ(s.error, 0);

  // Positions past 2 GiB come through whole; a failed transfer moves no bytes.
  s.reportedPosition = int64_t{3} << 31;
  // 3 << 31 is 6442450944, which does not fit 32 bits.
  EXPECT_EQ(f.Tell(), int64_t{3} << 31);
  s.failIo = true;
  EXPECT_EQ(f.Read(buf, 4), 0u);
  EXPECT_EQ(f.Write(buf, 4), 0u);

  // Close is forwarded once; the stream stays attached, and reads after it give 0.
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(s.closes, 1);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.IsStreamMode());  // the stream stays attached
  EXPECT_EQ(f.Read(buf, 4), 0u);

  // A stream that refuses to open still leaves the file attached to it and in stream mode.
  MemoryStream refusing("");
  refusing.openResult = false;
  ZnxFile g;
  EXPECT_FALSE(g.OpenStream(&refusing, nullptr));
  EXPECT_FALSE(g.IsOpen());
  EXPECT_TRUE(g.IsStreamMode());
}

TEST(ZnxFile, OpeningAPathLeavesStreamMode) {
  ZnxTestFolder dir;
  MemoryStream s("stream");
  ZnxFile f;
  ASSERT_TRUE(f.OpenStream(&s, nullptr));
  ASSERT_TRUE(f.Open(dir.WriteFile("disk", "disk").c_str(), ZnxFile::kRead, true));
  // Opening a path closed the attached stream once before leaving stream mode.
  EXPECT_EQ(s.closes, 1);
  EXPECT_FALSE(f.IsStreamMode());
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 8), 4u);
  EXPECT_STREQ(buf, "disk");
}

// MemoryStream does not override ReadString, so these cases exercise ZnxStream's own ReadString.
// Unlike ZnxFileUtils::ReadLine it ends a line at CR without taking the LF that follows, and in
// word mode each delimiter is consumed and ends a word, so two delimiters in a row give an empty
// word. Without `stop`, each read takes at most size - 1 bytes ("abcdef" at size 3 gives "ab",
// "cd", "ef").
TEST(ZnxStream, DefaultReadString) {
  struct Case {
    const char* bytes;
    int32_t size;
    bool stop;
    std::vector<const char*> reads;  // null: the read gives null
  } cases[] = {
      {"ab cd\r\nx", 16, false, {"ab cd\r", "\n", "x", nullptr}},
      {"ab cd\r\nx", 16, true, {"ab", "cd", "", "x", nullptr}},
      {" lead", 16, true, {"", "lead"}},  // leading blanks are not skipped
      {"abcdef", 3, false, {"ab", "cd", "ef", nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    MemoryStream s(c.bytes);
    char buf[16];
    for (const char* expected : c.reads) {
      char* got = s.ReadString(buf, c.size, c.stop);
      if (!expected)
        EXPECT_EQ(got, nullptr);
      else
        EXPECT_STREQ(got, expected);
    }
  }
  MemoryStream s("abc");
  // Starts without a terminator; an empty string back means one was written into buf[0].
  char buf[2] = {'x', 'y'};
  EXPECT_STREQ(s.ReadString(buf, 1, false), "");
  // With a size of 1 nothing is read from the stream.
  EXPECT_EQ(s.pos, 0u);
}

}  // namespace
