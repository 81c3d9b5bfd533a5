/*
 * Writes 20000 bytes through a sealing stream and compares the four appended bytes with a direct
 * CRC. It then verifies the file through a reader and checks that flipping one bit makes
 * verification fail.
 */
#include "sdk/io/znx_crc_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/znx_crc32.h"

namespace {

ZnxByteStream* OpenPlain(const std::string& path, int32_t mode) {
  // Passed to the CRC stream with ownsInner true, so the test deletes only the outer stream.
  auto* s = ZnxNew<ZnxByteStream>(0, nullptr, 0, false);
  EXPECT_TRUE(s->Open(path.c_str(), mode, true, 8));
  return s;
}

TEST(ZnxCrcStream, CloseSealsAndVerifyChecksTheWholeFile) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("c");
  std::string data(20000, 'x');
  data[1234] = 'y';
  {
    // Read-write direction, so Close appends the seal.
    ZnxCrcStream crc(0, OpenPlain(path, ZnxFile::kWriteRead), ZnxByteStream::kReadWrite, true);
    ASSERT_EQ(crc.Write(data.data(), data.size()), data.size());
    EXPECT_FALSE(crc.Verify()) << "only a reading stream verifies";
    EXPECT_TRUE(crc.Close());
  }
  std::string file = dir.ReadFile(path);
  ASSERT_EQ(file.size(), data.size() + 4);
  uint32_t check = ~ZnxCrc32Update(kZnxCrc32Start, data.data(), data.size());
  EXPECT_EQ(static_cast<uint8_t>(file[data.size()]), check >> 24) << "most significant first";
  EXPECT_EQ(static_cast<uint8_t>(file[data.size() + 3]), check & 0xFF);

  ZnxCrcStream reader(0, OpenPlain(path, ZnxFile::kRead), ZnxByteStream::kReading, true);
  // Starting away from 0 shows that Verify puts back the position it found.
  reader.Seek(17, 0);
  EXPECT_TRUE(reader.Verify());
  EXPECT_EQ(reader.Tell(), 17) << "the position is kept";
  // Over data plus seal, the raw running value equals the residue itself.
  EXPECT_EQ(reader.ComputeWhole(), kZnxCrc32Residue);

  // A single flipped bit always changes a CRC-32, so verification must fail.
  file[5000] ^= 1;
  dir.WriteFile("c", file);
  ZnxCrcStream damaged(0, OpenPlain(path, ZnxFile::kRead), ZnxByteStream::kReading, true);
  EXPECT_FALSE(damaged.Verify());
}

}  // namespace
