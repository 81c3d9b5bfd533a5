/*
 * Exercises ZnxByteStream on real temporary files, on a test host stream and on ZnxMalloc memory.
 * The tests cover: which file object Open picks, how each open style sets the direction, that
 * attached files stay open, how a memory block grows, how layered streams forward calls (including
 * Printf's bypass of the outer Write and ReadAt going through an override), and the neutral
 * answers given by a stream without a file.
 */
#include "sdk/io/znx_byte_stream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/znx_buffered_file.h"
#include "sdk/io/znx_memory_file.h"
#include "sdk/io/znx_test_user_stream.h"

namespace {

TEST(ZnxByteStream, OpenChoosesTheFileObjectByCacheSize) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("f", "content");
  ZnxByteStream plain(0, nullptr, 0, false);
  ASSERT_TRUE(plain.Open(path.c_str(), ZnxFile::kRead, true, 0));
  // A cache size of 0 gives a plain file; the cached stream below asks for 8 KiB and gets an 8 *
  // 1024 = 8192-byte buffer.
  EXPECT_EQ(dynamic_cast<ZnxBufferedFile*>(plain.GetFile()), nullptr);
  EXPECT_EQ(plain.GetDirection(), ZnxByteStream::kReading);
  EXPECT_STREQ(plain.GetFileName(), path.c_str());

  ZnxByteStream cached(0, nullptr, 0, false);
  ASSERT_TRUE(cached.Open(path.c_str(), ZnxFile::kWriteRead, true, 8));
  auto* buffered = dynamic_cast<ZnxBufferedFile*>(cached.GetFile());
  ASSERT_NE(buffered, nullptr);
  EXPECT_EQ(buffered->GetBufferSize(), 8192);
  EXPECT_EQ(cached.GetDirection(), ZnxByteStream::kReadWrite);
  EXPECT_TRUE(cached.Close());
  EXPECT_EQ(cached.GetDirection(), ZnxByteStream::kNone);

  // A failed Open leaves the direction at kNone and IsOpen false.
  EXPECT_FALSE(plain.Open(dir.Sub("missing").c_str(), ZnxFile::kRead, true, 0));
  EXPECT_EQ(plain.GetDirection(), ZnxByteStream::kNone);
  EXPECT_FALSE(plain.IsOpen());
}

TEST(ZnxByteStream, AttachFollowsTheFileModeAndNeverOwnsTheFile) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("f", "abc");
  struct Case {
    int32_t mode;
    int32_t direction;
  } cases[] = {{ZnxFile::kRead, 1}, {ZnxFile::kReadWrite, 0}, {ZnxFile::kWrite, 3},
               {ZnxFile::kWriteRead, 3}, {ZnxFile::kAppend, 3}};
  for (const auto& c : cases) {
    ZnxFile file;
    ASSERT_TRUE(file.Open(path.c_str(), c.mode, true));
    {
      ZnxByteStream stream(0, nullptr, 0, false);
      EXPECT_TRUE(stream.Attach(&file));
      EXPECT_EQ(stream.GetDirection(), c.direction) << c.mode;
    }
    // The stream was destroyed at the end of the inner scope, but Attach does not own the file, so
    // the file stays open.
    EXPECT_TRUE(file.IsOpen()) << "the stream left the attached file alone";
  }
}

TEST(ZnxByteStream, OpenStreamTakesTheDirectionFromTheModeText) {
  ZnxTestUserStream user("payload");
  int data = 0;
  ZnxByteStream stream(0, nullptr, 0, false);
  ASSERT_TRUE(stream.OpenStream(&user, &data, "rb"));
  EXPECT_EQ(user.mOpenData, &data);
  EXPECT_EQ(stream.GetDirection(), ZnxByteStream::kReading);
  char buf[16] = {};
  // The host stream holds "payload", so reading into 16 bytes returns 7.
  EXPECT_EQ(stream.Read(buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "payload");

  ZnxTestUserStream out;
  ASSERT_TRUE(stream.OpenStream(&out, nullptr, "wb"));
  EXPECT_EQ(stream.GetDirection(), ZnxByteStream::kWriting);
  EXPECT_EQ(stream.Write("xy", 2), 2u);
  EXPECT_EQ(out.mBytes, "xy");

  ZnxTestUserStream refusing;
  refusing.mOpenResult = false;
  // A refused open resets the direction even after an earlier successful one.
  EXPECT_FALSE(stream.OpenStream(&refusing, nullptr, "rb"));
  EXPECT_EQ(stream.GetDirection(), ZnxByteStream::kNone);
}

TEST(ZnxByteStream, MemoryStreamHandsBackTheGrownBlock) {
  void* block = ZnxMalloc(2);
  std::memcpy(block, "ab", 2);
  ZnxByteStream stream(0, nullptr, 0, false);
  ASSERT_TRUE(stream.OpenMemory(block, 2));
  EXPECT_EQ(stream.GetDirection(), ZnxByteStream::kReading);
  // Origin 2 seeks to the end of "ab", so Printf appends "cd5" and the block grows to 5 bytes
  // "abcd5".
  stream.Seek(0, 2);
  ASSERT_TRUE(stream.Printf("%s%d", "cd", 5));
  void* current = nullptr;
  // The block may have moved as it grew, so the current pointer is fetched and that one is freed
  // after Close.
  stream.GetMemoryBuffer(&current);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(current), 5), "abcd5");
  EXPECT_EQ(stream.GetSize(), 5);
  stream.Close();
  ZnxFree(current);
  // A null block with size 0 fails to open.
  EXPECT_FALSE(stream.OpenMemory(nullptr, 0));
}

// A layer that counts what passes through its own Write.
class CountingStream : public ZnxByteStream {
 public:
  using ZnxByteStream::ZnxByteStream;
  uint64_t Write(const void* buffer, uint64_t size) override {
    ++mWrites;
    return ZnxByteStream::Write(buffer, size);
  }
  int mWrites = 0;
};

TEST(ZnxByteStream, LayersForwardToTheInnerStream) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("layered");
  // The outer stream owns inner and destroys it with itself.
  auto* inner = ZnxNew<CountingStream>(0, nullptr, 0, false);
  CountingStream outer(0, inner, 0, true);
  ASSERT_TRUE(outer.Open(path.c_str(), ZnxFile::kWriteRead, true, 0));
  // The open went to the inner stream, so the outer stream has no file object, yet IsOpen and
  // GetFileName find the inner one.
  EXPECT_EQ(outer.GetFile(), nullptr);
  EXPECT_TRUE(outer.IsOpen());
  EXPECT_STREQ(outer.GetFileName(), path.c_str());
  EXPECT_EQ(outer.GetDirection(), ZnxByteStream::kReadWrite);
  EXPECT_EQ(outer.Write("abc", 3), 3u);
  // Printf skips the layer's own Write and uses the inner stream's.
  ASSERT_TRUE(outer.Printf("%03d", 7));
  // Write("abc") counted once on each layer; Printf's "007" reached only the inner stream, giving
  // counts of 1 and 2 and 3 + 3 = 6 bytes.
  EXPECT_EQ(outer.mWrites, 1);
  EXPECT_EQ(inner->mWrites, 2);
  EXPECT_EQ(outer.Tell(), 6);
  outer.Seek(0, 0);
  char buf[8] = {};
  EXPECT_EQ(outer.Read(buf, 8), 6u);
  EXPECT_STREQ(buf, "abc007");
  EXPECT_EQ(outer.GetError(), 0);
  EXPECT_TRUE(outer.Close());
  EXPECT_FALSE(outer.IsOpen());
}

// A layer that hands out its inner stream's bytes in upper case.
class UpperCaseStream : public ZnxByteStream {
 public:
  using ZnxByteStream::ZnxByteStream;
  // Upper-cases after the inner read, so only bytes that pass through this Read change.
  uint64_t Read(void* buffer, uint64_t size) override {
    uint64_t n = ZnxByteStream::Read(buffer, size);
    char* bytes = static_cast<char*>(buffer);
    for (uint64_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[i])));
    return n;
  }
};

TEST(ZnxByteStream, ReadAtGoesThroughTheFileObjectOrTheLayer) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("f", "abcdefgh");
  struct Case {
    const char* what;
    int32_t cacheKiB;
    bool memory;
    bool layered;
    const char* expect;  // ReadAt(5, 4 bytes)
  } cases[] = {
      {"plain file", 0, false, false, "fgh"},
      {"buffered file", 8, false, false, "fgh"},
      {"memory", 0, true, false, "fgh"},
      {"layer over a plain file", 0, false, true, "FGH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The layer always owns plain and destroys it at the end of each iteration, even when plain is
    // the stream under test.
    auto* plain = ZnxNew<ZnxByteStream>(0, nullptr, 0, false);
    UpperCaseStream layer(0, plain, 0, true);
    ZnxByteStream* stream = c.layered ? static_cast<ZnxByteStream*>(&layer) : plain;
    if (c.memory) {
      void* block = ZnxMalloc(8);
      std::memcpy(block, "abcdefgh", 8);
      ASSERT_TRUE(stream->OpenMemory(block, 8));
    } else {
      ASSERT_TRUE(stream->Open(path.c_str(), ZnxFile::kRead, true, c.cacheKiB));
    }
    // A read at a position first, as a windowed reader does, then reads that seek.
    char buf[8] = {};
    // An 8-byte file read from position 5 yields positions 5 to 7, so 3 bytes: "fgh", or "FGH"
    // through the layer.
    EXPECT_EQ(stream->ReadAt(5, buf, 4), 3u);
    EXPECT_STREQ(buf, c.expect);
    stream->Seek(1, 0);
    char next[3] = {};
    EXPECT_EQ(stream->Read(next, 2), 2u);
    // toupper accepts both the plain "b" and the layered "B".
    EXPECT_EQ(std::toupper(next[0]), 'B');
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(stream->ReadAt(0, buf, 2), 2u);
    EXPECT_EQ(std::toupper(buf[1]), 'B');
    void* block = nullptr;
    // Only the memory case fills block, which the test frees after Close.
    stream->GetMemoryBuffer(&block);
    stream->Close();
    if (block) ZnxFree(block);
  }
}

TEST(ZnxByteStream, AStreamWithoutAFileAnswersNothing) {
  ZnxByteStream stream(0, nullptr, 0, false);
  char buf[4] = {'x', 0, 0, 0};
  // With no file and no inner stream, every call gives a neutral answer, GetMemoryBuffer leaves
  // the pointer as it was, and Close still succeeds.
  EXPECT_EQ(stream.Read(buf, 4), 0u);
  EXPECT_EQ(stream.Write(buf, 4), 0u);
  EXPECT_EQ(stream.ReadString(buf, 4, false), nullptr);
  EXPECT_EQ(stream.Tell(), 0);
  EXPECT_FALSE(stream.Printf("x"));
  EXPECT_FALSE(stream.Truncate(0));
  EXPECT_FALSE(stream.Eof());
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_STREQ(stream.GetFileName(), "");
  EXPECT_EQ(stream.GetFileMode(), 0);
  void* block = buf;
  stream.GetMemoryBuffer(&block);
  EXPECT_EQ(block, buf);
  EXPECT_TRUE(stream.Close());
}

}  // namespace
