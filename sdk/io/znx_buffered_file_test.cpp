/*
 * Runs the buffered file against real files in a ZnxTestFolder and checks the buffer size chosen
 * at Open, the modes it accepts, the read-ahead window, writes held back until the buffer fills,
 * patching and reading back while writing, failing writes, and ReadString. A long random run of
 * reads, writes and seeks is compared with a plain string model. The disk is checked through stat
 * and by reading the file back, so the tests see what reached the file, not only what the object
 * reports.
 */
#include "sdk/io/znx_buffered_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "platform/machine_skip_test_support.h"

namespace {

// Size of the file on disk, or -1 when stat fails; the /dev/full test uses the -1 to skip on
// machines without that device.
int64_t DiskSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Byte i is (i * 7 + seed) & 0xFF, so seed 0 gives 0, 7, 14, and so on. Because 7 is odd the bytes
// repeat only every 256 positions, and different seeds give different contents, so a misplaced or
// stale byte shows up in a comparison.
std::string Pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// The size is settled at Open. 40960 is above 32768 and jumps to 33554432, 32768 itself is kept, 0
// becomes 8192, and a small 100 is kept as asked.
TEST(ZnxBufferedFile, BufferSizeRules) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("f", "x");
  struct Case {
    int64_t asked, got;
  } cases[] = {{40960, 33554432}, {32768, 32768}, {0, 8192}, {100, 100}};
  for (const auto& c : cases) {
    ZnxBufferedFile file;
    file.SetBufferSize(c.asked);
    ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kRead, true));
    EXPECT_EQ(file.GetBufferSize(), c.got) << c.asked;
  }
}

// kReadWrite is accepted but reports kRead, so the 2-byte Write stores 0 bytes and the file still
// reads "hello". The append mode, mode 0 and a missing path are all refused, and the object is
// left closed.
TEST(ZnxBufferedFile, OpenModes) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("f", "hello");
  ZnxBufferedFile file;
  EXPECT_TRUE(file.Open(path.c_str(), ZnxFile::kReadWrite, false));
  EXPECT_EQ(file.GetMode(), ZnxFile::kRead) << "mode 2 opens read-only";
  EXPECT_EQ(file.Write("zz", 2), 0u);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir.ReadFile(path), "hello");
  EXPECT_FALSE(file.Open(path.c_str(), ZnxFile::kAppend, true));
  EXPECT_FALSE(file.Open(path.c_str(), 0, true));
  EXPECT_FALSE(file.Open(dir.Sub("missing").c_str(), ZnxFile::kRead, true));
  EXPECT_FALSE(file.IsOpen());
}

// The Read of 10 bytes at 50 fills the buffer from offset 50. Rewriting the file afterwards tells
// apart bytes served from that buffer (still 'a') and bytes read again from disk ('b'). Offsets 55
// and 50 fall inside the window, while 49 lies one byte before it.
TEST(ZnxBufferedFile, ReadsAheadAndSeeksWithinTheWindowWithoutTouchingTheFile) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("f", std::string(100, 'a'));
  ZnxBufferedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kRead, true));
  file.Seek(50, 0);
  char buf[16];
  ASSERT_EQ(file.Read(buf, 10), 10u);
  EXPECT_EQ(file.Tell(), 60);
  // Change the disk bytes behind the buffer's back: only a real read sees them.
  dir.WriteFile("f", std::string(100, 'b'));
  file.Seek(-5, 1);
  EXPECT_EQ(file.Tell(), 55);
  ASSERT_EQ(file.Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 'a') << "served from the read-ahead window";
  file.Seek(50, 0);
  ASSERT_EQ(file.Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 'a') << "the window's first byte is still inside it";
  file.Seek(49, 0);
  ASSERT_EQ(file.Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 'b') << "one byte before the window reads the file again";
}

// The chunk sizes sit around the default 8192-byte buffer: far below it, one byte short of it,
// exactly its size (which bypasses the buffer) and larger. The loop stops at the first read that
// returns 0, after which Tell must be at the end and Eof must hold.
TEST(ZnxBufferedFile, ReadsWholeFilesInAnyChunking) {
  ZnxTestFolder dir;
  std::string content = Pattern(50000);
  std::string path = dir.WriteFile("f", content);
  for (uint64_t chunk : {1u, 7u, 100u, 8191u, 8192u, 20000u}) {
    ZnxBufferedFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kRead, true));
    std::string got;
    std::string buf(chunk, '\0');
    uint64_t n;
    while ((n = file.Read(buf.data(), chunk)) > 0) got.append(buf.data(), n);
    EXPECT_EQ(got, content) << chunk;
    EXPECT_EQ(file.Tell(), 50000) << chunk;
    EXPECT_TRUE(file.Eof()) << chunk;
  }
}

// Turns off the C library's own buffer so that the disk shows exactly what left ours.
class StdioUnbuffered : public ZnxBufferedFile {
 public:
  // setvbuf runs straight after Open, before any read or write on the stream, as the C library
  // requires. It returns 0 on success, so a failure here fails the open.
  bool OpenUnbuffered(const char* path, int32_t mode) {
    if (!Open(path, mode, true)) return false;
    return setvbuf(mFile, nullptr, _IONBF, 0) == 0;
  }
};

// 5000 bytes fit in the 8192-byte buffer, so nothing is on disk yet. The next 5000 bring the total
// to 10000, which writes one full buffer of 8192 and keeps 10000 - 8192 = 1808 pending. Tell still
// counts the pending bytes.
TEST(ZnxBufferedFile, WritingCollectsBytesUntilTheBufferIsFull) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("w");
  std::string a = Pattern(5000, 1), b = Pattern(5000, 2);
  StdioUnbuffered file;
  ASSERT_TRUE(file.OpenUnbuffered(path.c_str(), ZnxFile::kWriteRead));
  EXPECT_EQ(file.Write(a.data(), a.size()), 5000u);
  EXPECT_EQ(DiskSize(path), 0);
  EXPECT_EQ(file.Write(b.data(), b.size()), 5000u);
  EXPECT_EQ(DiskSize(path), 8192) << "one full buffer written out, 1808 bytes kept";
  EXPECT_EQ(file.Tell(), 10000);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir.ReadFile(path), a + b);

  // With the buffer empty, a 10000-byte request is at least the buffer's size, so it goes straight
  // to the file and shows on disk at once.
  std::string big = Pattern(10000, 3);
  ASSERT_TRUE(file.OpenUnbuffered(path.c_str(), ZnxFile::kWrite));
  EXPECT_EQ(file.Write(big.data(), big.size()), 10000u);
  EXPECT_EQ(DiskSize(path), 10000) << "a large write bypasses the empty buffer";
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir.ReadFile(path), big);
}

// Each step pins one buffer transition: reading back unwritten bytes, overwriting inside the
// buffer, a 17000-byte bypassing write, a seek outside the buffer that forces pending bytes out,
// and a write straight after a read.
TEST(ZnxBufferedFile, SeekingBackToPatchAndReadingBackWhileWriting) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("w");
  std::string content = Pattern(20000);
  std::string big = Pattern(9000, 5);
  ZnxBufferedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kWriteRead, true));
  ASSERT_EQ(file.Write(content.data(), 3000), 3000u);
  file.Seek(0, 0);
  char head[4];
  ASSERT_EQ(file.Read(head, 4), 4u) << "served from the bytes not yet written out";
  EXPECT_EQ(std::string(head, 4), content.substr(0, 4));
  file.Seek(10, 0);  // inside the buffer
  ASSERT_EQ(file.Write("PATCH", 5), 5u);
  EXPECT_EQ(file.Tell(), 15);
  // The seek returns to the end of the 3000 buffered bytes, so the 17000-byte write continues the
  // content and the file reaches 20000 bytes.
  file.Seek(3000, 0);
  ASSERT_EQ(file.Write(content.data() + 3000, 17000), 17000u);
  file.Seek(2, 0);  // outside the buffer: pending bytes go out first
  ASSERT_EQ(file.Write("ab", 2), 2u);
  file.Seek(0, 2);
  EXPECT_EQ(file.Tell(), 20000);
  // Reading back what is still only in the buffer, and beyond it.
  file.Seek(0, 0);
  char buf[20];
  ASSERT_EQ(file.Read(buf, 20), 20u);
  std::string expect = content;
  expect.replace(10, 5, "PATCH");
  expect.replace(2, 2, "ab");
  EXPECT_EQ(std::string(buf, 20), expect.substr(0, 20));
  // Writing right after reading lands where the reading stopped.
  ASSERT_EQ(file.Write("XYZ", 3), 3u);
  expect.replace(20, 3, "XYZ");
  file.Seek(15000, 0);
  ASSERT_EQ(file.Read(buf, 10), 10u);
  // The read stops at 15010, so the 9000-byte write ends at 24010 and grows the file past 20000.
  // replace(15010, 9000, big) on the 20000-byte string swaps out only the last 4990 characters and
  // inserts all 9000, which gives the same 24010 bytes.
  ASSERT_EQ(file.Write(big.data(), big.size()), big.size());
  expect.replace(15010, big.size(), big);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir.ReadFile(path), expect);
}

// Every write to /dev/full fails. The 100000-byte write bypasses the buffer and stores fewer bytes
// than asked, leaving an error. The 5-byte write only fills the buffer and reports success, so the
// failure first shows when Close writes the buffer out.
TEST(ZnxBufferedFile, AFullDiskIsNotSuccess) {
  if (DiskSize("/dev/full") < 0) GTEST_SKIP() << kMachineSkip << "no /dev/full";
  ZnxBufferedFile file;
  ASSERT_TRUE(file.Open("/dev/full", ZnxFile::kWrite, true));
  std::string big = Pattern(100000);
  EXPECT_LT(file.Write(big.data(), big.size()), big.size());
  EXPECT_NE(file.GetError(), 0);
  ASSERT_TRUE(file.Open("/dev/full", ZnxFile::kWrite, true));
  EXPECT_EQ(file.Write("small", 5), 5u) << "only buffered so far";
  EXPECT_FALSE(file.Close()) << "writing the buffer out at close fails";
}

// Read(6) takes "first " through the buffer, and ReadString then reads from the file at offset 6.
// The following Read must start at 11, where ReadString stopped, rather than serve the stale
// read-ahead, and so it returns "second ".
TEST(ZnxBufferedFile, ReadStringGoesAroundTheBuffer) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("f", "first line\nsecond line\nthird");
  ZnxBufferedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kRead, true));
  char buf[64];
  ASSERT_EQ(file.Read(buf, 6), 6u);
  EXPECT_STREQ(file.ReadString(buf, sizeof buf, false), "line\n");
  EXPECT_EQ(file.Tell(), 11);
  ASSERT_EQ(file.Read(buf, 7), 7u);
  EXPECT_EQ(std::string(buf, 7), "second ");
}

// Random writes, reads and seeks on a read-write buffered file against a plain model.
TEST(ZnxBufferedFile, RandomOperationsMatchAPlainModel) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("r");
  // A 16-byte or 64-byte buffer makes many of the writes of up to 149 bytes bypass it, while an
  // 8192-byte buffer holds nearly all of them, so both paths are mixed with seeks.
  for (int64_t bufferSize : {16, 64, 8192}) {
    SCOPED_TRACE(bufferSize);
    ZnxBufferedFile file;
    file.SetBufferSize(bufferSize);
    ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kWriteRead, true));
    std::string model;
    size_t position = 0;
    uint32_t state = 12345;
    // A fixed linear congruential generator starting from 12345, taking the bits above bit 8, so
    // every run repeats the same steps, and a failure's step number identifies it.
    auto next = [&state](uint32_t range) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % range;
    };
    char buf[200];
    for (int step = 0; step < 3000; ++step) {
      switch (next(4)) {
        case 0: {
          size_t n = next(150);
          std::string chunk = Pattern(n, step);
          ASSERT_EQ(file.Write(chunk.data(), n), n) << step;
          // A write past the end grows the model first, so replace can cover the whole chunk.
          if (model.size() < position + n) model.resize(position + n);
          model.replace(position, n, chunk);
          position += n;
          break;
        }
        case 1: {
          size_t n = next(150);
          // Seeks never target beyond model.size(), so position is at most the size and this
          // subtraction cannot wrap.
          size_t expect = std::min(n, model.size() - position);
          ASSERT_EQ(file.Read(buf, n), expect) << step;
          ASSERT_EQ(std::string(buf, expect), model.substr(position, expect)) << step;
          position += expect;
          break;
        }
        case 2: {
          size_t to = model.empty() ? 0 : next(static_cast<uint32_t>(model.size() + 1));
          int32_t origin = static_cast<int32_t>(next(3));
          // The same target is expressed relative to each origin. With a target of 40, a position
          // of 100 and a size of 150, origin 1 gives -60 and origin 2 gives -110.
          int64_t offset = origin == 0   ? static_cast<int64_t>(to)
                           : origin == 1 ? static_cast<int64_t>(to) - static_cast<int64_t>(position)
                                         : static_cast<int64_t>(to) - static_cast<int64_t>(model.size());
          file.Seek(offset, origin);
          position = to;
          break;
        }
        default:
          ASSERT_EQ(file.Tell(), static_cast<int64_t>(position)) << step;
      }
    }
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(dir.ReadFile(path), model);

    // The same file read back through the read-ahead buffer.
    ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kRead, true));
    position = 0;
    for (int step = 0; step < 3000; ++step) {
      if (next(2) == 0) {
        size_t n = next(200);
        size_t expect = std::min(n, model.size() - position);
        ASSERT_EQ(file.Read(buf, n), expect) << step;
        ASSERT_EQ(std::string(buf, expect), model.substr(position, expect)) << step;
        position += expect;
      } else {
        int64_t to = next(static_cast<uint32_t>(model.size() + 1));
        int32_t origin = static_cast<int32_t>(next(3));
        int64_t from = origin == 0 ? 0
                       : origin == 1 ? static_cast<int64_t>(position)
                                     : static_cast<int64_t>(model.size());
        file.Seek(to - from, origin);
        position = static_cast<size_t>(to);
      }
      ASSERT_EQ(file.Tell(), static_cast<int64_t>(position)) << step;
    }
  }
}

}  // namespace
