/*
 * Runs typed tests over both stream builds, IffStream and IffStream8, and two plain tests. The
 * typed tests write and read files, seek on files, pipes and memory, and read limited by the
 * current chunk. They also cover reserved and inserted output, which text specs IffOpen accepts or
 * refuses, update access to pipes through temporary files, and removal on close. Each test gets
 * its own ZnxTestFolder, and threads from iff_test_support.h feed or drain its named pipes. The
 * plain tests cover the spec helpers, attached blocks, options, and a sparse file past 4 GiB that
 * IffStream refuses with error 40.
 */
#include "sdk/cache/iff/iff_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/iff/iff_error.h"
#include "sdk/cache/iff/iff_test_support.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// Fixture for every TYPED_TEST; S is the stream build under test, and Offset is that build's
// position type.
template <class S>
class IffStreamBuilds : public ::testing::Test {
 protected:
  using Offset = typename S::Width::Offset;

  static std::string Read(S* s, Offset n) {
    std::string bytes(static_cast<size_t>(n), '\0');
    // The string shrinks to the count IffReadBytes returns, so a short read near the end shows up
    // as a shorter string: Read(in, 100) with seven bytes left yields seven characters.
    bytes.resize(static_cast<size_t>(IffReadBytes(s, bytes.data(), n)));
    return bytes;
  }

  // Each test starts with its own empty folder.
  ZnxTestFolder mFolder;
};

using Builds = ::testing::Types<IffStream, IffStream8>;
// Every TYPED_TEST below runs once for IffStream and once for IffStream8.
TYPED_TEST_SUITE(IffStreamBuilds, Builds);

}  // namespace

TYPED_TEST(IffStreamBuilds, WrittenThenRead) {
  const std::string path = this->mFolder.Sub("data.bin");
  TypeParam* out = IffOpen<TypeParam>(path.c_str(), "w");
  ASSERT_NE(out, nullptr) << IffError;
  EXPECT_EQ(IffWriteBytes(out, "hello world", 11), 11);
  EXPECT_EQ(IffTell(out), 11);
  // IffPutString returns 0 on success and writes no terminator, so the file holds 11 + 2 = 13
  // bytes.
  EXPECT_EQ(IffPutString(out, "!\n"), 0);
  EXPECT_EQ(IffClose(out), 0);
  EXPECT_EQ(this->mFolder.ReadFile(path), "hello world!\n");

  TypeParam* in = IffOpen<TypeParam>(path.c_str(), "r");
  ASSERT_NE(in, nullptr) << IffError;
  EXPECT_EQ(in->size, 13u);
  EXPECT_EQ(this->Read(in, 5), "hello");
  // Whence 2 counts from the end: 13 - 3 = 10, which IffTell confirms.
  EXPECT_EQ(IffSeek(in, 3, 2), 0);  // three bytes before the end
  EXPECT_EQ(IffTell(in), 10);
  char line[32];
  // The line keeps its newline, and the next call returns null because no bytes are left.
  ASSERT_NE(IffGetLine(in, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "d!\n");
  EXPECT_EQ(IffGetLine(in, line, sizeof line), nullptr);  // at the end
  EXPECT_EQ(IffSeek(in, 6, 0), 0);
  // From position 6 only seven bytes remain, so asking for 100 returns those seven.
  EXPECT_EQ(this->Read(in, 100), "world!\n");
  // A negative absolute position is refused with the nonzero result 16.
  EXPECT_EQ(IffSeek(in, -1, 0), 16);
  // The same stream read again from the start is only rewound.
  EXPECT_EQ(IffReopen(nullptr, "r", in), in);
  EXPECT_EQ(this->Read(in, 5), "hello");
  EXPECT_EQ(IffClose(in), 0);
}

// A relative forward seek of 200 is done by reading, which sets kIffReadSinceFlush. The following
// seek of 300 repositions instead and clears both since-flush flags.
TYPED_TEST(IffStreamBuilds, ShortSeeksReadLongOnesReposition) {
  const std::string path = this->mFolder.WriteFile("seek.bin", std::string(1000, 'x'));
  TypeParam* s = IffOpen<TypeParam>(path.c_str(), "r");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(IffSeek(s, 200, 1), 0);
  EXPECT_EQ(IffTell(s), 200);
  EXPECT_TRUE(s->root.flags & kIffReadSinceFlush);  // it read its way there
  EXPECT_EQ(IffSeek(s, 300, 1), 0);
  EXPECT_EQ(IffTell(s), 500);
  EXPECT_FALSE(s->root.flags & (kIffReadSinceFlush | kIffWrittenSinceFlush));  // repositioned
  IffClose(s);
}

// A pipe is flagged kIffNotSeekable. An absolute seek fails with 20 and leaves the position at 3.
// Unreading two bytes moves it back to 1, and a relative seek moves forward by reading. Asking to
// move 100 past the last byte returns 13.
TYPED_TEST(IffStreamBuilds, PipesOnlyGoForward) {
  FifoWriter fifo(this->mFolder, "pipe", "abcdefghij");
  TypeParam* s = IffOpenFile<TypeParam>(fifo.Path().c_str(), "r");
  ASSERT_NE(s, nullptr) << IffError;
  EXPECT_TRUE(s->root.flags & kIffNotSeekable);
  EXPECT_EQ(this->Read(s, 3), "abc");
  EXPECT_EQ(IffSeek(s, 1, 0), 20);
  EXPECT_EQ(IffTell(s), 3);
  // Unread bytes come back first: the next read of four gives "XY" and then the pipe's "de".
  EXPECT_EQ(IffUnreadBytes(s, "XY", 2), 2);
  EXPECT_EQ(IffTell(s), 1);
  EXPECT_EQ(this->Read(s, 4), "XYde");
  EXPECT_EQ(IffSeek(s, 2, 1), 0);  // forward by reading
  EXPECT_EQ(this->Read(s, 10), "hij");
  EXPECT_EQ(IffSeek(s, 100, 1), 13);
  IffClose(s);
}

// The current chunk claims 10 bytes with 6 used, so 4 remain. A read of 10 stops at 4 and sets
// error 13. Unreading 11 is more than the 10 now used and is refused with 13. Unreading 2 drops
// the count to 8.
TYPED_TEST(IffStreamBuilds, ChunkLimitedReads) {
  char bytes[16] = "0123456789abcde";
  TypeParam* s = IffOpenMemory<TypeParam>(bytes, 15, "r");
  ASSERT_NE(s, nullptr);
  s->current->id = IffMakeTag('A', 'B', 'C', 'D');
  s->current->size = 10;
  s->current->used = 6;
  char out[16] = {};
  EXPECT_EQ(IffReadChunkBytes(s, out, 10), 4);
  EXPECT_EQ(IffError, 13);
  EXPECT_EQ(std::string(out, 4), "0123");
  EXPECT_EQ(s->current->used, 10u);
  EXPECT_EQ(IffUnreadChunkBytes(s, "0123", 11), 0);
  EXPECT_EQ(IffError, 13);
  EXPECT_EQ(IffUnreadChunkBytes(s, "0123", 2), 2);
  EXPECT_EQ(s->current->used, 8u);
  s->current->id = 0;
  IffClose(s);
}

// Opened with 4 valid bytes and a capacity of 6. A write at position 2 fills up to the capacity,
// so the next byte is refused and bytes 6 and 7 of the array stay untouched, while size grows from
// 4 to 6.
TYPED_TEST(IffStreamBuilds, MemoryStaysInsideItsBytes) {
  char bytes[8] = "abcdefg";
  TypeParam* s = IffOpenMemory<TypeParam>(bytes, 4, "w", 6);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size, 4u);
  EXPECT_EQ(IffSeek(s, 2, 0), 0);
  EXPECT_EQ(IffWriteBytes(s, "XYZW", 4), 4);  // up to the capacity
  EXPECT_EQ(IffWriteBytes(s, "Q", 1), 0);
  EXPECT_EQ(std::string(bytes, 8), std::string("abXYZWg\0", 8));
  EXPECT_EQ(s->size, 6u);
  EXPECT_EQ(IffSeek(s, 100, 0), 0);  // a position may lie beyond, but nothing is read there
  char out[4];
  EXPECT_EQ(IffReadBytes(s, out, 4), 0);
  EXPECT_EQ(IffReadInPlace(s, 1), nullptr);
  IffClose(s);

  char text[16] = "abcdef";
  // Update access to 6 valid bytes with a capacity of 10. Inserting 3 at position 2 shifts "cdef"
  // right and raises highWater to 9. Inserting 2 more would need 11 bytes and fails. A negative
  // count closes the gap again.
  TypeParam* m = IffOpenMemory<TypeParam>(text, 6, "r+", 10);
  ASSERT_NE(m, nullptr);
  IffSeek(m, 2, 0);
  char* at = static_cast<char*>(IffInsertBytes(m, 3));
  ASSERT_NE(at, nullptr);
  std::memcpy(at, "___", 3);
  EXPECT_EQ(std::string(text, 9), "ab___cdef");
  EXPECT_EQ(m->highWater, 9);
  EXPECT_EQ(IffInsertBytes(m, 2), nullptr);  // past the capacity
  EXPECT_NE(IffInsertBytes(m, -3), nullptr);
  EXPECT_EQ(std::string(text, 6), "abcdef");
  // Reading in place returns a pointer into the caller's own array at the current position, not a
  // copy.
  EXPECT_EQ(static_cast<char*>(IffReadInPlace(m, 2)), text + 2);
  IffClose(m);
  // A null stream fails with error 24.
  EXPECT_EQ(IffInsertBytes(static_cast<TypeParam*>(nullptr), 1), nullptr);
  EXPECT_EQ(IffError, 24);
}

// Committing 0 takes the whole 6-byte reservation. With nothing reserved, a commit returns 16, and
// a negative reservation is refused. IffSeekFile to offsets still held in the buffer lets the two
// one-byte writes patch and extend the data, so the file reads "AbCDEFG".
TYPED_TEST(IffStreamBuilds, ReservedOutputAndTheWriteBehindBuffer) {
  const std::string path = this->mFolder.Sub("reserve.bin");
  TypeParam* s = IffOpen<TypeParam>(path.c_str(), "w");
  ASSERT_NE(s, nullptr);
  char* area = static_cast<char*>(IffReserveOutput(s, 6));
  ASSERT_NE(area, nullptr);
  std::memcpy(area, "ABCDEF", 6);
  EXPECT_EQ(IffCommitOutput(s, 0), 0);  // the whole reservation
  EXPECT_EQ(IffCommitOutput(s, 100), 16);
  EXPECT_EQ(IffReserveOutput(s, -1), nullptr);
  // A patch inside what the buffer holds moves only its offset.
  EXPECT_EQ(IffSeekFile(s, 1, 0), 0);
  EXPECT_EQ(IffWriteBytes(s, "b", 1), 1);
  EXPECT_EQ(IffSeekFile(s, 6, 0), 0);
  EXPECT_EQ(IffWriteBytes(s, "G", 1), 1);
  EXPECT_EQ(IffClose(s), 0);
  EXPECT_EQ(this->mFolder.ReadFile(path), "AbCDEFG");
}

// Specs that would start a command, map memory or take a descriptor are refused with 10. An
// unknown prefix such as "evil:" or "mmap:" still opens x and reads "plain". Mode "a" or no mode
// gives 24, a folder gives 11, an empty file or "stdinx" gives 40, and ".Z" output names are
// refused with 10.
TYPED_TEST(IffStreamBuilds, SpecsFromText) {
  const std::string x = this->mFolder.WriteFile("x", "plain");
  struct Case {
    std::string spec;
    const char* mode;
    int error;  // 0: opens
  } const cases[] = {
      {"|touch " + this->mFolder.Sub("pwned"), "r", 10},
      {"pipe:touch " + this->mFolder.Sub("pwned"), "r", 10},
      {"mem:4096,16", "r", 10},
      {"fd:0", "r", 10},
      {"evil:" + x, "r", 0},
      {"mmap:" + x, "r", 0},
      {"stdinx", "r", 40},
      {x, "a", 24},
      {x, nullptr, 24},
      {this->mFolder.Sub(""), "r", 11},
      {this->mFolder.Sub("out.Z"), "w", 10},
      {this->mFolder.Sub("out.Z,2"), "w", 10},
      {this->mFolder.WriteFile("empty", ""), "r", 40},
  };
  for (const Case& c : cases) {
    TypeParam* s = IffOpen<TypeParam>(c.spec.c_str(), c.mode);
    EXPECT_EQ(s != nullptr, c.error == 0) << c.spec;
    EXPECT_EQ(IffError, c.error) << c.spec;
    if (s) {
      EXPECT_EQ(this->Read(s, 5), "plain");
      IffClose(s);
    }
  }
  // Neither refused command ran, and the refused outputs created no files.
  EXPECT_FALSE(IffTestExists(this->mFolder.Sub("pwned")));
  EXPECT_FALSE(IffTestExists(this->mFolder.Sub("out.Z")));
  // The plain-file open takes any name as a name.
  const std::string odd = this->mFolder.WriteFile("pipe:odd", "plain");
  TypeParam* plain = IffOpenFile<TypeParam>(odd.c_str(), "r");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(this->Read(plain, 5), "plain");
  IffClose(plain);
  // A standard stream is borrowed: closing leaves it open.
  TypeParam* out = IffOpen<TypeParam>("stdout", "w");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->root.flags & kIffBorrowed);
  IffClose(out);
  // F_GETFD still succeeds on standard output after the borrowed stream is closed.
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
}

// What "r+" does to a pipe (here a named one read through "r": a pipe opened for update would
// hold its own writer open and never end).
TYPED_TEST(IffStreamBuilds, NonSeekableInputIsCopiedForUpdate) {
  // Reading two bytes and unreading them leaves the copy to start at the pipe's first byte, so all
  // 12 bytes reach the temporary file. After the copy, the flags change from not seekable to
  // copied and absolute seeks work.
  FifoWriter fifo(this->mFolder, "update", "copied bytes");
  TypeParam* s = IffOpenFile<TypeParam>(fifo.Path().c_str(), "r");
  ASSERT_NE(s, nullptr) << IffError;
  // A zero-byte read with a null buffer returns 0.
  EXPECT_EQ(IffReadBytes(s, nullptr, 0), 0);
  char first[2];
  ASSERT_EQ(IffReadBytes(s, first, 2), 2);
  EXPECT_EQ(IffUnreadBytes(s, first, 2), 2);
  IffCopyInputToTemp(s);
  EXPECT_EQ(IffError, 0);
  EXPECT_FALSE(s->root.flags & kIffNotSeekable);
  EXPECT_TRUE(s->root.flags & kIffCopiedInput);
  EXPECT_EQ(s->size, 12u);
  EXPECT_EQ(IffSeek(s, 7, 0), 0);
  EXPECT_EQ(this->Read(s, 5), "bytes");
  EXPECT_EQ(IffSeek(s, 0, 0), 0);
  EXPECT_EQ(this->Read(s, 6), "copied");
  IffClose(s);
}

// With "w+" on a pipe the stream is not flagged as not seekable, so the overwrite at position 2
// works. The pipe's reader gets the patched bytes only when the stream closes.
TYPED_TEST(IffStreamBuilds, UpdateOutputToAPipeGoesThroughATemporaryFile) {
  FifoReader fifo(this->mFolder, "output");
  TypeParam* s = IffOpenFile<TypeParam>(fifo.Path().c_str(), "w+");
  ASSERT_NE(s, nullptr) << IffError;
  EXPECT_FALSE(s->root.flags & kIffNotSeekable);
  EXPECT_EQ(IffWriteBytes(s, "0123456789", 10), 10);
  EXPECT_EQ(IffSeek(s, 2, 0), 0);
  EXPECT_EQ(IffWriteBytes(s, "ab", 2), 2);
  EXPECT_EQ(IffClose(s), 0);
  EXPECT_EQ(fifo.Bytes(), "01ab456789");
}

// Removal is set while the file is still open and takes effect at close.
TYPED_TEST(IffStreamBuilds, RemoveOnCloseAndRetries) {
  const std::string path = this->mFolder.WriteFile("gone.bin", "abc");
  TypeParam* s = IffOpen<TypeParam>(path.c_str(), "r");
  ASSERT_NE(s, nullptr);
  IffSetRemoveOnClose(s, 1);
  EXPECT_EQ(IffHasNoSniffFlag(s), 0);
  // With a retry count of 3, the read at the end waits before returning nothing, which the
  // elapsed-time check measures.
  IffSetReadRetryCount(3);
  EXPECT_EQ(this->Read(s, 3), "abc");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(this->Read(s, 1), "");  // three waits of a millisecond at the end
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
  // A negative retry count is stored as 0.
  IffSetReadRetryCount(-5);
  EXPECT_EQ(IffGetReadRetryCount(), 0);
  uint64_t overhead = 0;
  IffMemoryUsage(s, &overhead);
  // The reported overhead includes at least the stream object itself.
  EXPECT_GE(overhead, sizeof(TypeParam));
  IffClose(s);
  EXPECT_FALSE(IffTestExists(path));
}

// IffModeKind gives 1 for "r+", 2 for "wb", and 0 for "a" and for null. IffCanCreate leaves the
// file it made and fails when the parent folders are missing.
TEST(IffStream, SpecHelpers) {
  EXPECT_EQ(IffModeKind("r+"), 1);
  EXPECT_EQ(IffModeKind("wb"), 2);
  EXPECT_EQ(IffModeKind("a"), 0);
  EXPECT_EQ(IffModeKind(nullptr), 0);
  EXPECT_EQ(IffIsTerminal("fd:0"), 0);
  EXPECT_EQ(IffIsTerminal("/dev/null"), 0);
  ZnxTestFolder folder;
  EXPECT_TRUE(IffCanCreate(folder.Sub("made").c_str()));
  EXPECT_TRUE(IffTestExists(folder.Sub("made")));
  EXPECT_FALSE(IffCanCreate(folder.Sub("no/such/made").c_str()));
  // Attached blocks are released by value.
  const std::string path = folder.WriteFile("a.bin", "abc");
  IffStream* s = IffOpen(path.c_str(), "r");
  ASSERT_NE(s, nullptr);
  IffMemAlloc(16, &s->common.attached);
  IffListFirst(&s->common.attached)->value = 77;
  // While the block tagged 77 is attached, checking 77 gives 10. Freeing 78 finds nothing and
  // gives 35, freeing 77 succeeds, and checking 77 afterwards gives 35.
  EXPECT_EQ(IffCheckStreamBuffer(s, 77), 10);
  EXPECT_EQ(IffFreeStreamBuffer(s, 78), 35);
  EXPECT_EQ(IffFreeStreamBuffer(s, 77), 0);
  EXPECT_EQ(IffCheckStreamBuffer(s, 77), 35);
  IffClose(s);
  // Option 2 turned on sets bit 0x100. Option 1 turned off sets all of 0xF0, and turned on clears
  // them again.
  IffSetOption(2, 1);
  EXPECT_TRUE(IffOptions & 0x100);
  IffSetOption(2, 0);
  IffSetOption(1, 0);
  EXPECT_EQ(IffOptions & 0xF0, 0xF0u);
  IffSetOption(1, 1);
  EXPECT_EQ(IffOptions & 0xF0, 0u);
}

// A FOR8 file past 4 GiB: its whole size at open, positions beyond 4 GiB after a write that
// follows a read. The 32-bit build refuses the file rather than wrap its positions.
TEST(IffStream8, FilesPastFourGibibytes) {
  ZnxTestFolder folder;
  const std::string path = folder.WriteFile("sparse.bin", "");
  // truncate makes a 5 GiB sparse file with no data written, so every byte reads as zero.
  constexpr int64_t kSize = 5LL << 30;
  ASSERT_EQ(truncate(path.c_str(), kSize), 0);
  IffStream8* s = IffOpenFile<IffStream8>(path.c_str(), "r+");
  ASSERT_NE(s, nullptr) << IffError;
  EXPECT_EQ(s->size, static_cast<uint64_t>(kSize));
  char zero = 1;
  EXPECT_EQ(IffReadBytes(s, &zero, 1), 1);
  EXPECT_EQ(zero, 0);
  // This position lies past 4 GiB, so the write and the read back both need 64-bit offsets.
  constexpr int64_t kAt = (4LL << 30) + 12345;
  EXPECT_EQ(IffSeek(s, kAt, 0), 0);
  EXPECT_EQ(IffWriteBytes(s, "far", 3), 3);
  EXPECT_EQ(IffTell(s), kAt + 3);
  EXPECT_EQ(IffSeek(s, kAt, 0), 0);
  char back[3];
  EXPECT_EQ(IffReadBytes(s, back, 3), 3);
  EXPECT_EQ(std::string(back, 3), "far");
  EXPECT_EQ(IffClose(s), 0);
  // The same file opened through IffStream fails with error 40.
  EXPECT_EQ(IffOpenFile<IffStream>(path.c_str(), "r"), nullptr);
  EXPECT_EQ(IffError, 40);
}
