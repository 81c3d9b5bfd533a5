/*
 * Checks ZlibFile and ZlibSupport::Orl_InflateWrapper against real files in a test folder. Each
 * file holds optional bytes before and after a zlib stream built from repeatable letter data, so
 * every result can be compared byte for byte with its source. The cases cover reads, seeks inside
 * and beyond the 4096-byte history, the declared-length cap, positions past 2 GiB, corrupt and
 * missing input, and the return of unread compressed bytes to the inner file.
 */
#include "uikit/kernel/zlib_file.h"

#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/stream.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>


#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa {
namespace {

// Text-like data: compresses, with no short period.
std::vector<uint8_t> ZlibTestData(size_t size) {
  std::vector<uint8_t> bytes(size);
  // A linear congruential step; bits 16 and up pick one of eight letters, 'a' to 'h', so the same
  // size always gives the same bytes.
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = uint8_t('a' + (state >> 16) % 8);
  }
  return bytes;
}

std::vector<uint8_t> ZlibTestCompress(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  // Level 9; size comes back as the compressed length, which then trims the output.
  EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

class ZlibFileTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    support_ = new ZlibSupport;
  }
  void TearDown() override {
    support_->Release();
    KitTest::TearDown();
  }

  // A file of prefix, body and suffix, opened for reading and positioned after the prefix.
  File* OpenWith(const char* name, const std::string& prefix, const std::vector<uint8_t>& body,
                 const std::string& suffix) {
    const std::string path = folder_.PathOf(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(prefix.data(), 1, prefix.size(), f);
    if (!body.empty()) std::fwrite(body.data(), 1, body.size(), f);
    std::fwrite(suffix.data(), 1, suffix.size(), f);
    std::fclose(f);
    File* file = new SysFile(path.c_str(), File::Open_Read);
    // The ZlibFile records this position as the start of its compressed data.
    file->Seek(int32_t(prefix.size()));
    return file;
  }

  Testing::TestFolder folder_{"calyxa_zlib"};
  ZlibSupport* support_ = nullptr;
};

TEST_F(ZlibFileTest, ReadsSeeksAndKeepsAHistory) {
  const std::vector<uint8_t> data = ZlibTestData(20000);
  File* inner = OpenWith("movie.bin", "CWS", ZlibTestCompress(data), "");
  auto* file = static_cast<ZlibFile*>(support_->CreateZlibFile(inner));
  // The ZlibFile took its own reference, so the test's reference can go.
  inner->Release();
  ASSERT_TRUE(file->IsValid());
  EXPECT_FALSE(file->IsWritable());
  EXPECT_EQ(file->GetErrorCode(), 0);
  EXPECT_NE(file->GetFilePath(), nullptr);

  std::vector<uint8_t> bytes(20000);
  ASSERT_EQ(file->Read(bytes.data(), 100), 100);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), std::vector<uint8_t>(data.begin(), data.begin() + 100));
  // Back 50: from the history, without starting over.
  EXPECT_EQ(file->Seek(-50, File::Seek_Cur), 50);
  ASSERT_EQ(file->Read(bytes.data(), 50), 50);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 50), std::vector<uint8_t>(data.begin() + 50, data.begin() + 100));
  EXPECT_EQ(file->GetRestartCount(), 0u);

  // 10000 bytes in, back 5000: further than the history reaches, so inflation starts over.
  EXPECT_EQ(file->Seek(10000), 10000);
  // At 10000 with a full ring, the history reaches back only to 5904.
  EXPECT_EQ(file->Seek(5000), 5000);
  EXPECT_EQ(file->GetRestartCount(), 1u);
  ASSERT_EQ(file->Read(bytes.data(), 300), 300);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300), std::vector<uint8_t>(data.begin() + 5000, data.begin() + 5300));
  // Back exactly the history's 4096 bytes, reading across the ring's wrap.
  EXPECT_EQ(file->Seek(-4096, File::Seek_Cur), 5300 - 4096);
  // After the restart, the ring was filled by a 4096-byte step and then took 904 and 300 bytes,
  // leaving its index at 1204. The 4096 history bytes therefore come from slots 1204-4095 and then
  // 0-1203, and the last 1904 bytes are newly inflated.
  ASSERT_EQ(file->Read(bytes.data(), 6000), 6000);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6000),
            std::vector<uint8_t>(data.begin() + 1204, data.begin() + 7204));
  EXPECT_EQ(file->GetRestartCount(), 1u);

  // The length is the inflated size, and the position stays.
  EXPECT_EQ(file->Tell(), 7204);
  // Measuring inflates to the end and seeks back to 7204, far more than 4096 bytes behind, which
  // restarts inflation; the position still comes back unchanged.
  EXPECT_EQ(file->GetLength(), 20000);
  EXPECT_EQ(file->Tell(), 7204);
  EXPECT_EQ(file->BytesAvailable(), 20000 - 7204);
  EXPECT_EQ(file->SkipBytes(796), 796);
  // Reaching the end inflates up to 20000, so 19990 is then served from the ring.
  EXPECT_EQ(file->Seek(-10, File::Seek_End), 19990);
  ASSERT_EQ(file->Read(bytes.data(), 100), 10);
  EXPECT_EQ(bytes[9], data[19999]);
  // Only ten bytes remained, so the next read finds the end and returns 0.
  EXPECT_EQ(file->Read(bytes.data(), 100), 0);
  // Close ends zlib well and drops the state, after which the file is invalid but still needs its
  // Release.
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->IsValid());
  file->Release();
}

TEST_F(ZlibFileTest, DeclaredLengthCapsTheData) {
  const std::vector<uint8_t> data = ZlibTestData(20000);
  File* inner = OpenWith("capped.bin", "", ZlibTestCompress(data), "");
  // Declares 1000 of the 20000 bytes.
  File* file = support_->CreateZlibFile(inner, 1000);
  inner->Release();
  EXPECT_EQ(file->GetLength(), 1000);
  EXPECT_EQ(file->Seek(0, File::Seek_End), 1000);
  std::vector<uint8_t> bytes(2000);
  EXPECT_EQ(file->Seek(900), 900);
  // From 900, 100 bytes come from the ring and inflation adds none past the limit.
  EXPECT_EQ(file->Read(bytes.data(), 2000), 100);
  // Seeks are clamped to the declared length.
  EXPECT_EQ(file->Seek(5000), 1000);
  file->Release();
}

TEST_F(ZlibFileTest, PositionsPastTwoGibibytesStayPositive) {
  // 2 GiB and 4 KiB of zeros, deflated a chunk at a time: about 2 MB on disk.
  constexpr int64_t kSize = (int64_t(1) << 31) + 4096;
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
  std::vector<uint8_t> zeros(1 << 20), chunk(1 << 16), packed;
  // Deflates 1 MiB of zeros per pass, finishing on the last pass; the inner loop drains output 64
  // KiB at a time until deflate leaves room in the chunk.
  for (int64_t left = kSize; left > 0;) {
    const int64_t take = left < int64_t(zeros.size()) ? left : int64_t(zeros.size());
    left -= take;
    zs.next_in = zeros.data();
    zs.avail_in = uInt(take);
    do {
      zs.next_out = chunk.data();
      zs.avail_out = uInt(chunk.size());
      deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      packed.insert(packed.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  File* inner = OpenWith("large.bin", "", packed, "");
  File* file = support_->CreateZlibFile(inner);
  inner->Release();
  // Seeking to the end inflates all of it, taking the 64-bit position past INT32_MAX.
  EXPECT_EQ(file->LSeek(0, File::Seek_End), kSize);
  EXPECT_EQ(file->LTell(), kSize);
  EXPECT_EQ(file->LGetLength(), kSize);
  EXPECT_EQ(file->Tell(), -1) << "too far for the 32-bit answer, which says so";
  // Within the last 4096 bytes, so the ring serves it without a restart.
  EXPECT_EQ(file->LSeek(kSize - 10), kSize - 10);
  uint8_t tail[32];
  EXPECT_EQ(file->Read(tail, 32), 10);
  file->Release();
}

TEST_F(ZlibFileTest, CorruptDataSetsTheErrorFlag) {
  std::vector<uint8_t> packed = ZlibTestCompress(ZlibTestData(20000));
  // Flips bits in thirty bytes past the two-byte zlib header, so the header passes and inflation
  // runs into the damage.
  for (size_t i = 10; i < 40; ++i) packed[i] ^= 0x5A;
  File* inner = OpenWith("corrupt.bin", "", packed, "");
  File* file = support_->CreateZlibFile(inner);
  inner->Release();
  std::vector<uint8_t> bytes(20000);
  // Inflation fails partway, and the error flag stays set afterwards.
  file->Read(bytes.data(), 20000);
  EXPECT_EQ(file->GetErrorCode(), 1);
  const int32_t position = file->Tell();
  EXPECT_EQ(file->Seek(0), position) << "a failed stream no longer moves";
  // A failed stream reports 0 for both its length and the bytes available.
  EXPECT_EQ(file->GetLength(), 0);
  EXPECT_EQ(file->BytesAvailable(), 0);
  file->Release();

  // A bad header fails at once.
  File* inner2 = OpenWith("header.bin", "", std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, "");
  File* file2 = support_->CreateZlibFile(inner2);
  inner2->Release();
  EXPECT_EQ(file2->Read(bytes.data(), 10), 0);
  EXPECT_EQ(file2->GetErrorCode(), 1);
  file2->Release();
}

TEST_F(ZlibFileTest, WithoutAValidInnerFile) {
  // A path that does not exist gives an invalid inner file; null is tried as well.
  File* missing = new SysFile((folder_.Path() + "/none").c_str());
  for (File* inner : {missing, static_cast<File*>(nullptr)}) {
    File* file = support_->CreateZlibFile(inner);
    // The factory still returns an object, but one without state.
    ASSERT_NE(file, nullptr);
    uint8_t byte;
    EXPECT_FALSE(file->IsValid());
    EXPECT_EQ(file->Read(&byte, 1), -1);
    EXPECT_EQ(file->Seek(0), -1);
    EXPECT_EQ(file->Tell(), -1);
    EXPECT_EQ(file->GetLength(), 0);
    EXPECT_EQ(file->GetErrorCode(), 0);
    EXPECT_EQ(file->GetFilePath(), nullptr);
    EXPECT_FALSE(file->Close());
    file->Release();
  }
  missing->Release();
}

TEST_F(ZlibFileTest, UnreadInputIsGivenBack) {
  const std::vector<uint8_t> data = ZlibTestData(3000);
  File* inner = OpenWith("tail.bin", "HDR", ZlibTestCompress(data), "TAIL");
  // The test keeps its reference to inner, so it can read past the stream after the ZlibFile is
  // gone.
  File* file = support_->CreateZlibFile(inner);
  std::vector<uint8_t> bytes(4000);
  // 4000 asked for and 3000 delivered, because the zlib stream ended.
  ASSERT_EQ(file->Read(bytes.data(), 4000), 3000);
  file->Release();  // without closing the inner file
  char tail[5] = {};
  // The destructor moved inner back over compressed bytes that zlib had read ahead, so the next
  // four bytes are the suffix.
  ASSERT_EQ(inner->Read(reinterpret_cast<uint8_t*>(tail), 4), 4);
  EXPECT_STREQ(tail, "TAIL");
  inner->Release();
}

TEST_F(ZlibFileTest, InflateWrapperLeavesTheStreamAfterTheBlock) {
  // A small block inside the stream's buffer, and one larger than the buffer.
  for (size_t size : {size_t(300), size_t(40000)}) {
    const std::vector<uint8_t> data = ZlibTestData(size);
    File* file = OpenWith(size < 1000 ? "small_block.bin" : "large_block.bin", "AB", ZlibTestCompress(data), "NEXT");
    // Back to 0, because the stream reads the two prefix bytes itself.
    file->Seek(0);
    Orl::Stream stream(file, nullptr);
    file->Release();
    EXPECT_EQ(stream.ReadU8(), 'A');
    EXPECT_EQ(stream.ReadU8(), 'B');
    std::vector<uint8_t> out(size);
    // Returns true only when inflation reaches the block's end marker.
    EXPECT_TRUE(support_->Orl_InflateWrapper(&stream, out.data(), int32_t(size)));
    EXPECT_EQ(out, data) << size;
    std::string next;
    // The stream resumes right after the compressed block.
    for (int i = 0; i < 4; ++i) next += char(stream.ReadU8());
    EXPECT_EQ(next, "NEXT") << size;
  }
}

TEST_F(ZlibFileTest, InflateWrapperLogsCorruptData) {
  std::vector<uint8_t> packed = ZlibTestCompress(ZlibTestData(2000));
  // A zero first byte fails zlib's header check, so inflate returns Z_DATA_ERROR, which is -3.
  packed[0] = 0x00;  // no zlib header
  File* file = OpenWith("bad.bin", "", packed, "");
  auto* log = new Testing::RecordingLog;
  Orl::Stream stream(file, log);
  file->Release();
  std::vector<uint8_t> out(2000);
  EXPECT_FALSE(support_->Orl_InflateWrapper(&stream, out.data(), 2000));
  // inflateInit and inflateEnd both succeed, so the inflate error is the only message.
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].text, "Orl_InflateWrapper() Inflate() returned -3");
  EXPECT_EQ(log->messages[0].id, LogMessageId::Error);
  log->Release();
}

}  // namespace
}  // namespace Calyxa
