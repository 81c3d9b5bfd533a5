/*
 * Exercises the enciphered stream over files that begin with a 12-byte plain header. The tests
 * cover the block layout and zero fill, reading up to the last block, part-block versus
 * whole-block writes, cut blocks, the base-offset boundary, and write-back before reading
 * elsewhere. They end with randomised round trips and a model comparison over three cache sizes.
 * Layer builds each stream over a counting inner stream, Write seals a file and returns its raw
 * bytes, and Decipher checks those bytes without going through the stream.
 */
#include "sdk/io/znx_encrypted_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// The same key writes and reads every file.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const std::string kHeader = "PLAIN-HEADER";  // bytes before the enciphered region

// An inner stream that counts the reads reaching the file.
class CountingInnerStream : public ZnxByteStream {
 public:
  CountingInnerStream() : ZnxByteStream(0, nullptr, 0, false) {}
  // Each call reaching the inner stream counts once, whatever its size, so the tests compare
  // counts before and after one operation.
  uint64_t Read(void* buffer, uint64_t size) override {
    ++mReads;
    return ZnxByteStream::Read(buffer, size);
  }
  int mReads = 0;
};

// Opens a plain stream on the path (mode 1 reads, else "w+"/"r+"), positioned at the end of
// the header, and layers an encrypted stream over it.
ZnxEncryptedStream* Layer(const std::string& path, int32_t mode,
                          CountingInnerStream** innerOut = nullptr, int32_t cacheKiB = 0) {
  auto* inner = ZnxNew<CountingInnerStream>();
  EXPECT_TRUE(inner->Open(path.c_str(), mode, true, cacheKiB));
  // A new file gets the header; an existing one is skipped past it. Either way the inner stream
  // stands at the base when the encrypted stream takes its position.
  if (mode == ZnxFile::kWriteRead) {
    EXPECT_EQ(inner->Write(kHeader.data(), kHeader.size()), kHeader.size());
  }
  else inner->Seek(static_cast<int64_t>(kHeader.size()), 0);
  if (innerOut) *innerOut = inner;
  int32_t direction = mode == ZnxFile::kRead ? ZnxByteStream::kReading : ZnxByteStream::kReadWrite;
  // With ownsInner true, only the outer stream is ever deleted.
  return ZnxNew<ZnxEncryptedStream>(kKey, static_cast<int64_t>(kHeader.size()), inner, direction, true);
}

std::string Decipher(const std::string& region) {
  ZnxTwofish cipher(kKey);
  std::string plain(region.size(), '\0');
  // Only whole 16-byte blocks are deciphered; any shorter tail stays zero.
  for (size_t i = 0; i + 16 <= region.size(); i += 16)
    cipher.DecryptBlock(reinterpret_cast<const uint8_t*>(region.data() + i),
                        reinterpret_cast<uint8_t*>(plain.data() + i));
  return plain;
}

std::string Write(const std::string& path, const std::string& data) {
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kWriteRead);
  EXPECT_EQ(s->Write(data.data(), data.size()), data.size());
  // Close stores the last, part-filled block; without it the file would hold less than the data.
  EXPECT_TRUE(s->Close());
  ZnxDelete(s);
  std::string file;
  // Read with plain stdio so the bytes are the raw file, untouched by any stream.
  FILE* f = std::fopen(path.c_str(), "rb");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.append(buf, n);
  std::fclose(f);
  return file;
}

TEST(ZnxEncryptedStream, TwentyBytesBecomeTwoZeroFilledBlocks) {
  ZnxTestFolder dir;
  std::string data = "twenty bytes of data";
  std::string file = Write(dir.Sub("e"), data);
  // 20 bytes span blocks 0 and 1, so 32 bytes follow the header.
  ASSERT_EQ(file.size(), kHeader.size() + 32);
  EXPECT_EQ(file.substr(0, kHeader.size()), kHeader);
  std::string region = file.substr(kHeader.size());
  EXPECT_EQ(region.find(data.substr(0, 8)), std::string::npos) << "no plain text in the region";
  // Block 1 held bytes 16 to 19 and then 12 zeros of fill.
  EXPECT_EQ(Decipher(region), data + std::string(12, '\0'));
}

TEST(ZnxEncryptedStream, ReadingStopsAtTheLastBlock) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  std::string data(32, 'k');
  Write(path, data);
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kRead);
  // 32 bytes fill exactly blocks 0 and 1.
  EXPECT_EQ(s->GetHighestBlock(), 1);
  char buf[100];
  EXPECT_EQ(s->Read(buf, 100), 32u);
  EXPECT_EQ(std::string(buf, 32), data);
  // At the highest block's end the read stops at once.
  EXPECT_EQ(s->Read(buf, 100), 0u);
  // The end is the end of the last block, not of the data.
  s->Seek(0, 2);
  EXPECT_EQ(s->Tell(), static_cast<int64_t>(kHeader.size() + 32));
  // From base+32, -30 lands at base+2, inside block 0.
  s->Seek(-30, 1);
  EXPECT_EQ(s->Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "kkkk");
  ZnxDelete(s);
}

TEST(ZnxEncryptedStream, PatchingAByteReadsTheBlockButAWholeBlockIsOverwritten) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  std::string data = "0123456789abcdefGHIJKLMNOPQRSTUV";
  Write(path, data);

  CountingInnerStream* inner = nullptr;
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kReadWrite, &inner);
  int64_t base = static_cast<int64_t>(kHeader.size());
  s->Seek(base + 5, 0);
  int before = inner->mReads;
  EXPECT_EQ(s->Write("#", 1), 1u);
  // Writing at offset 5 needs the other 15 bytes of block 0, so one inner read is made.
  EXPECT_EQ(inner->mReads, before + 1) << "a part block is read and deciphered first";
  s->Seek(base + 16, 0);
  before = inner->mReads;
  // Moving to block 1 stores block 0 first; the aligned 16-byte write needs no read.
  EXPECT_EQ(s->Write("ghijklmnopqrstuv", 16), 16u);
  EXPECT_EQ(inner->mReads, before) << "a whole aligned block is not read";
  EXPECT_TRUE(s->Close());
  ZnxDelete(s);

  s = Layer(path, ZnxFile::kRead);
  char buf[32];
  ASSERT_EQ(s->Read(buf, 32), 32u);
  // Both the patched byte and the overwritten block survive the reopen.
  EXPECT_EQ(std::string(buf, 32), "01234#6789abcdefghijklmnopqrstuv");
  ZnxDelete(s);
}

TEST(ZnxEncryptedStream, ACutBlockNeverHandsBackStalePlainText) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  std::string file = Write(path, std::string(48, 'p'));
  // Cut the last block short: it can no longer be deciphered.
  dir.WriteFile("e", file.substr(0, file.size() - 5));
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kRead);
  EXPECT_EQ(s->GetHighestBlock(), 2);
  char buf[64];
  std::memset(buf, 0, sizeof buf);
  // Block 2 holds only 11 bytes, so its load fails and nothing of it is returned.
  EXPECT_EQ(s->Read(buf, 64), 32u) << "only the whole blocks";
  EXPECT_EQ(s->Read(buf, 64), 0u);
  // The position stops at the start of the cut block.
  EXPECT_EQ(s->Tell(), static_cast<int64_t>(kHeader.size() + 32));
  ZnxDelete(s);
}

TEST(ZnxEncryptedStream, NothingBeforeTheBaseOffsetIsReadOrWritten) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  Write(path, std::string(16, 'q'));
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kReadWrite);
  // Position 3 lies inside the header, before the base at 12.
  s->Seek(3, 0);
  char buf[8];
  EXPECT_EQ(s->Read(buf, 8), 0u);
  EXPECT_EQ(s->Write("zz", 2), 0u);
  EXPECT_TRUE(s->Close());
  ZnxDelete(s);
  std::string file = dir.ReadFile(path);
  // The header is still intact after the refused write and the close.
  EXPECT_EQ(file.substr(0, kHeader.size()), kHeader);
}

TEST(ZnxEncryptedStream, WrittenBytesSurviveReadingElsewhere) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  Write(path, std::string(64, 'a'));
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kReadWrite);
  int64_t base = static_cast<int64_t>(kHeader.size());
  s->Seek(base + 3, 0);
  // XY lands in cached block 0 at offsets 3 and 4.
  EXPECT_EQ(s->Write("XY", 2), 2u);
  s->Seek(base + 40, 0);
  char buf[4];
  // Reading block 2 at base+40 must store block 0 first, since this stream is read-write.
  EXPECT_EQ(s->Read(buf, 4), 4u);
  EXPECT_TRUE(s->Close());
  ZnxDelete(s);
  s = Layer(path, ZnxFile::kRead);
  char all[64];
  ASSERT_EQ(s->Read(all, 64), 64u);
  // The patch reached the file even though the stream read elsewhere before closing.
  EXPECT_EQ(std::string(all, 6), "aaaXYa");
  ZnxDelete(s);
}

TEST(ZnxEncryptedStream, BytesNotStoredYetReadBack) {
  ZnxTestFolder dir;
  ZnxEncryptedStream* s = Layer(dir.Sub("e"), ZnxFile::kWriteRead);
  int64_t base = static_cast<int64_t>(kHeader.size());
  ASSERT_EQ(s->Write("hello", 5), 5u);
  // hello sits only in the cached block; nothing has reached the file.
  EXPECT_EQ(s->GetHighestBlock(), -1) << "nothing stored yet";
  s->Seek(base, 0);
  char buf[16];
  // Block 0 is still current, so the bytes are copied from memory although it lies past the
  // highest block.
  ASSERT_EQ(s->Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_TRUE(s->Close());
  ZnxDelete(s);
}

// Over a plain file and over buffered files of two sizes.
class EncryptedRoundTrip : public ::testing::TestWithParam<int32_t> {};

// Seed 7 makes the run repeatable; chunk sizes 0 to 39 include empty writes, which write nothing.
TEST_P(EncryptedRoundTrip, RandomChunks) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  std::mt19937 random(7);
  std::string data(50000, '\0');
  for (auto& c : data) c = static_cast<char>(random());
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kWriteRead, nullptr, GetParam());
  size_t done = 0;
  while (done < data.size()) {
    size_t n = std::min<size_t>(random() % 40, data.size() - done);
    ASSERT_EQ(s->Write(data.data() + done, n), n);
    done += n;
  }
  // The position is the base plus the data length, not rounded up to a block.
  EXPECT_EQ(s->Tell(), static_cast<int64_t>(kHeader.size() + data.size()));
  EXPECT_TRUE(s->Close());
  ZnxDelete(s);

  s = Layer(path, ZnxFile::kRead, nullptr, GetParam());
  std::string back;
  char buf[64];
  while (back.size() < data.size()) {
    size_t n = std::min<size_t>(1 + random() % 63, data.size() - back.size());
    ASSERT_EQ(s->Read(buf, n), n);
    back.append(buf, n);
  }
  EXPECT_EQ(back, data);
  // Jumps back and forth read the same bytes.
  int64_t base = static_cast<int64_t>(kHeader.size());
  for (int i = 0; i < 50; ++i) {
    // at stays at least 64 below the end, so every 64-byte read lies inside the data.
    size_t at = random() % (data.size() - 64);
    s->Seek(base + static_cast<int64_t>(at), 0);
    ASSERT_EQ(s->Read(buf, 64), 64u);
    ASSERT_EQ(std::string(buf, 64), data.substr(at, 64)) << at;
  }
  ZnxDelete(s);
}

// Random writes, reads and seeks inside the data against a plain model: reads reach to the
// end of the last block, whose fill is zeros.
TEST_P(EncryptedRoundTrip, RandomOperationsMatchAPlainModel) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kWriteRead, nullptr, GetParam());
  const int64_t base = static_cast<int64_t>(kHeader.size());
  std::mt19937 random(99);
  std::string model;
  size_t position = 0;
  char buf[100];
  for (int step = 0; step < 3000; ++step) {
    // Write, read, seek or check the position, chosen at random.
    switch (random() % 4) {
      case 0: {
        std::string chunk(random() % 60, '\0');
        for (auto& c : chunk) c = static_cast<char>(random());
        ASSERT_EQ(s->Write(chunk.data(), chunk.size()), chunk.size()) << step;
        if (model.size() < position + chunk.size()) model.resize(position + chunk.size());
        model.replace(position, chunk.size(), chunk);
        position += chunk.size();
        break;
      }
      case 1: {
        size_t n = random() % 100;
        // Reads may run to the end of the last block: a 20-byte model pads to 32, and bytes 20 to
        // 31 are expected as zeros.
        size_t padded = (model.size() + 15) / 16 * 16;
        size_t expect = std::min(n, padded - position);
        std::string want(expect, '\0');
        // Bytes past the model stay zero in the expected text.
        for (size_t i = 0; i < expect && position + i < model.size(); ++i) want[i] = model[position + i];
        ASSERT_EQ(s->Read(buf, n), expect) << step;
        ASSERT_EQ(std::string(buf, expect), want) << step;
        position += expect;
        break;
      }
      case 2:
        // Seeks land anywhere from 0 up to and including the model's end.
        position = model.empty() ? 0 : random() % (model.size() + 1);
        s->Seek(base + static_cast<int64_t>(position), 0);
        break;
      default:
        ASSERT_EQ(s->Tell(), base + static_cast<int64_t>(position)) << step;
    }
  }
  EXPECT_TRUE(s->Close());
  ZnxDelete(s);
  s = Layer(path, ZnxFile::kRead, nullptr, GetParam());
  std::string back(model.size(), '\0');
  // After the reopen the blocks are counted from the file, and the whole model reads back.
  ASSERT_EQ(s->Read(back.data(), back.size()), back.size());
  EXPECT_EQ(back, model);
  ZnxDelete(s);
}

// Each parameter goes to both the writing and the reading inner open.
INSTANTIATE_TEST_SUITE_P(Caches, EncryptedRoundTrip, ::testing::Values(0, 1, 8));

TEST(ZnxEncryptedStream, ReadStringStopsAfterALineFeed) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  Write(path, "line one\nline two");
  ZnxEncryptedStream* s = Layer(path, ZnxFile::kRead);
  char buf[32];
  // Size 0 gives null; size 1 gives an empty string without reading.
  EXPECT_EQ(s->ReadString(buf, 0, false), nullptr);
  EXPECT_STREQ(s->ReadString(buf, 1, false), "");
  EXPECT_STREQ(s->ReadString(buf, sizeof buf, false), "line one\n");
  // Size 5 leaves room for 4 characters, so the read stops before the space.
  EXPECT_STREQ(s->ReadString(buf, 5, false), "line");
  // The region ends before a line feed: the text read so far is kept, the answer is null.
  EXPECT_EQ(s->ReadString(buf, sizeof buf, false), nullptr);
  // The zero bytes read after " two" end the C string, so the comparison sees only " two".
  EXPECT_STREQ(buf, " two") << "followed by the zero fill";
  ZnxDelete(s);
}

TEST(ZnxEncryptedStream, OpenByPathPositionsAtTheBase) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("e");
  Write(path, std::string(20, 'o'));
  // No inner stream and direction 0: the stream is not open until Open.
  ZnxEncryptedStream s(kKey, static_cast<int64_t>(kHeader.size()), nullptr, 0, false);
  EXPECT_EQ(s.Tell(), 0) << "not open";
  ASSERT_TRUE(s.Open(path.c_str(), ZnxFile::kRead, true, 4));
  // 20 bytes stored as 32 give blocks 0 and 1.
  EXPECT_EQ(s.GetHighestBlock(), 1);
  EXPECT_EQ(s.Tell(), static_cast<int64_t>(kHeader.size()));
  char buf[32];
  EXPECT_EQ(s.Read(buf, 32), 32u);
  EXPECT_EQ(std::string(buf, 20), std::string(20, 'o'));
  // A failed open resets the block count to -1.
  EXPECT_FALSE(s.Open(dir.Sub("missing").c_str(), ZnxFile::kRead, true, 0));
  EXPECT_EQ(s.GetHighestBlock(), -1);
  EXPECT_FALSE(s.Eof());
  EXPECT_EQ(s.GetSize(), 0);
}

TEST(ZnxEncryptedStream, KeyBlocksAreRandomAndTheKeyComesFromAFixedPlace) {
  uint8_t a[ZnxEncryptedStream::kKeyBlockSize], b[ZnxEncryptedStream::kKeyBlockSize];
  ASSERT_TRUE(ZnxEncryptedStream::MakeKeyBlock(a));
  ASSERT_TRUE(ZnxEncryptedStream::MakeKeyBlock(b));
  // Two draws from the system generator differ.
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
  uint8_t key[16];
  ZnxEncryptedStream::KeyFromKeyBlock(a, key);
  // The key is the 16 bytes starting at kKeyOffset.
  EXPECT_EQ(std::memcmp(key, a + ZnxEncryptedStream::kKeyOffset, 16), 0);
}

}  // namespace
