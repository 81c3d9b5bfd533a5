/*
 * Tests the kit's file layer: errno mapping, the opener's logging and null results, SysFile reads,
 * writes, seeks and open modes, and BufferedFile positions over a StdioFile. A file stub that
 * fills up, and a byte array driven by random operations, check how short writes and buffered
 * positions behave. Each fixture test writes its data into a private test folder, and
 * reference-counted objects are let go with Release.
 */
#include "uikit/kernel/buffered_file.h"
#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "platform/machine_skip_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace Calyxa {
namespace {

class FileTest : public Testing::KitTest {
 protected:
  std::string PathOf(const char* name) { return folder_.PathOf(name); }

  // A file of `size` bytes where byte i is i * 7 + i / 251 (mod 256): no short period.
  std::string MakeFile(const char* name, size_t size) {
    const std::string path = PathOf(name);
    std::vector<uint8_t> bytes = Pattern(size);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  // Byte 300, for example, is (2100 + 300 / 251) mod 256 = 2101 mod 256 = 53.
  static std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
  }

  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, so a comparison with expected content fails
    // instead of crashing.
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
  }

  Testing::TestFolder folder_{"calyxa_file"};
};

// Takes at most `room` bytes in all: a disk that fills up.
class FileTestFullDisk : public File {
 public:
  explicit FileTestFullDisk(int32_t room) : room_(room) {}
  const char* GetFilePath() override { return "full"; }
  bool IsValid() override { return true; }
  bool IsWritable() override { return true; }
  int32_t Tell() override { return position_; }
  int64_t LTell() override { return position_; }
  int32_t GetLength() override { return position_; }
  int64_t LGetLength() override { return position_; }
  int32_t GetErrorCode() override { return error_; }
  // With room 100, a write of 200 takes 100, leaves room 0, sets Error_DiskFull and returns 100.
  int32_t Write(const uint8_t*, int32_t count) override {
    const int32_t taken = count < room_ ? count : room_;
    room_ -= taken;
    position_ += taken;
    if (taken < count) error_ = Error_DiskFull;
    return taken;
  }
  int32_t Read(uint8_t*, int32_t) override { return 0; }
  int32_t SkipBytes(int32_t) override { return -1; }
  int32_t BytesAvailable() override { return 0; }
  bool Flush() override { return true; }
  int32_t Seek(int32_t offset, int32_t) override { return position_ = offset; }
  int64_t LSeek(int64_t offset, int32_t) override { return position_ = int32_t(offset); }
  bool ChangeSize(int32_t) override { return false; }
  int32_t CopyFromStream(File*, int32_t) override { return 0; }
  bool Close() override { return true; }
  // Seek is never called in the test that uses this stub, so position_ is the total of bytes
  // taken.
  int32_t written() const { return position_; }

 private:
  int32_t room_;
  int32_t position_ = 0;
  int32_t error_ = 0;
};

TEST(FileErrorCodes, FromErrno) {
  // EIO, EISDIR and 0 all fall to the default, Error_IOError.
  const struct { int error; int32_t code; } cases[] = {
      {ENOENT, 0x1001}, {EACCES, 0x1002}, {EPERM, 0x1002}, {EIO, 0x1003}, {ENOSPC, 0x1004}, {EISDIR, 0x1003}, {0, 0x1003},
  };
  for (const auto& c : cases) EXPECT_EQ(File::ErrorCodeFromErrno(c.error), c.code) << c.error;
}

TEST_F(FileTest, MissingFile) {
  const std::string path = folder_.Path() + "/missing.swf";
  auto* opener = new FileOpener;
  auto* log = new Testing::RecordingLog;
  // With a log, the failed open is logged once, as an error, naming the path.
  EXPECT_EQ(opener->OpenFileEx(path.c_str(), log), nullptr);
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].id, LogMessageId::Error);
  EXPECT_EQ(log->messages[0].text, "Loader failed to open '" + path + "'");
  // Without a log the result is still null, and nothing more can be logged.
  EXPECT_EQ(opener->OpenFileEx(path.c_str(), nullptr), nullptr);

  // OpenFile itself returns the object even though the file is missing; the error sits in its
  // code.
  File* file = opener->OpenFile(path.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->IsValid());
  EXPECT_EQ(file->GetErrorCode(), 0x1001);
  uint8_t byte;
  // A file that never opened refuses reads, writes and seeks with -1, stands at 0, has no path and
  // cannot be closed.
  EXPECT_EQ(file->Read(&byte, 1), -1);
  EXPECT_EQ(file->Write(&byte, 1), -1);
  EXPECT_EQ(file->Seek(0), -1);
  EXPECT_EQ(file->Tell(), 0);
  EXPECT_EQ(file->GetFilePath(), nullptr);
  EXPECT_FALSE(file->Close());
  file->Release();

  // A drive-letter path is no path here: it fails like any missing file.
  SysFile* drive = new SysFile("C:/movies/menu.swf");
  EXPECT_FALSE(drive->IsValid());
  EXPECT_NE(drive->GetErrorCode(), 0);
  drive->Release();

  EXPECT_EQ(opener->GetFileModifyTime(path.c_str()), -1);
  opener->Release();
  log->Release();
}

TEST_F(FileTest, SystemFileBasics) {
  const std::string path = MakeFile("basic.bin", 3000);
  FileStat stat;
  ASSERT_TRUE(GetFileStat(&stat, path.c_str()));
  EXPECT_EQ(stat.FileSize, 3000);
  auto* opener = new FileOpener;
  // The opener's modify time is the stat time of the same file.
  EXPECT_EQ(opener->GetFileModifyTime(path.c_str()), stat.ModifyTime);

  File* file = opener->OpenFileEx(path.c_str(), nullptr, File::Open_Read);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsValid());
  EXPECT_FALSE(file->IsWritable());
  EXPECT_STREQ(file->GetFilePath(), path.c_str());
  EXPECT_EQ(file->GetLength(), 3000);
  EXPECT_EQ(file->Seek(100), 100);
  // From the end of a 3000-byte file, -10 gives 2990; then -90 from there gives 2900, which leaves
  // 100 bytes.
  EXPECT_EQ(file->Seek(-10, File::Seek_End), 2990);
  EXPECT_EQ(file->Seek(-90, File::Seek_Cur), 2900);
  EXPECT_EQ(file->BytesAvailable(), 100);
  EXPECT_EQ(file->SkipBytes(50), 50);
  uint8_t bytes[200];
  // After skipping 50 bytes the position is 2950, so only 50 of the 200 are left to read.
  EXPECT_EQ(file->Read(bytes, 200), 50) << "the end is no error";
  EXPECT_EQ(file->GetErrorCode(), 0);
  EXPECT_EQ(bytes[0], Pattern(3000)[2950]);
  // Opened for reading only, the write takes 0 bytes rather than failing with -1 as a closed file
  // does.
  EXPECT_EQ(file->Write(bytes, 1), 0) << "opened for reading only";
  EXPECT_FALSE(file->ChangeSize(10));
  // The refused ChangeSize sets Error_IOError, while the short read before it left the code at 0.
  EXPECT_EQ(file->GetErrorCode(), 0x1003);
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Close()) << "a second close";
  EXPECT_FALSE(file->IsValid());
  file->Release();
  opener->Release();
}

TEST_F(FileTest, OpenModes) {
  const std::string path = PathOf("modes.bin");
  const uint8_t abc[] = {'a', 'b', 'c'};
  // Write with Truncate creates the missing file and starts it empty.
  SysFile* file = new SysFile(path.c_str(), File::Open_Write | File::Open_Truncate);
  ASSERT_TRUE(file->IsValid());
  EXPECT_TRUE(file->IsWritable());
  EXPECT_EQ(file->Write(abc, 3), 3);
  EXPECT_TRUE(file->Close());
  // Create appends.
  ASSERT_TRUE(file->Open(path.c_str(), File::Open_Write | File::Open_Create));
  EXPECT_EQ(file->Write(abc, 2), 2);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{'a', 'b', 'c', 'a', 'b'}));
  // Write alone overwrites in place and keeps the rest.
  ASSERT_TRUE(file->Open(path.c_str(), File::Open_Write));
  EXPECT_EQ(file->Write(abc + 2, 1), 1);
  file->Close();
  EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{'c', 'b', 'c', 'a', 'b'}));
  file->Release();
}

TEST_F(FileTest, ShortWriteOfAFullDiskIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << kMachineSkip << "no /dev/full";
  // Every write to /dev/full fails for lack of space, so the unbuffered write comes up short with
  // Error_DiskFull (0x1004).
  SysFile* file = new SysFile("/dev/full", File::Open_Write);
  ASSERT_TRUE(file->IsValid());
  std::vector<uint8_t> bytes(20000, 1);
  EXPECT_LT(file->Write(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
  EXPECT_EQ(file->GetErrorCode(), 0x1004);
  file->Release();

  // Buffered, the bytes reach the disk only at the close, which must fail.
  SysFile* buffered = new SysFile("/dev/full", File::Open_Write | File::Open_Buffered);
  ASSERT_TRUE(buffered->IsValid());
  // The 10 bytes are only held in the buffer, so the write reports them all as taken.
  EXPECT_EQ(buffered->Write(bytes.data(), 10), 10);
  EXPECT_FALSE(buffered->Close());
  buffered->Release();
}

TEST_F(FileTest, BufferedReadPositions) {
  const std::string path = MakeFile("read.bin", 20000);
  const std::vector<uint8_t> expected = Pattern(20000);
  auto* stdio = new StdioFile;
  ASSERT_TRUE(stdio->Open(path.c_str(), File::Open_Read));
  auto* buffered = new BufferedFile(stdio);
  uint8_t bytes[6000];

  // 10 bytes: the inner file stands at the end of the first block.
  ASSERT_EQ(buffered->Read(bytes, 10), 10);
  EXPECT_EQ(buffered->Tell(), 10);
  EXPECT_EQ(stdio->Tell(), 8184);
  // BytesAvailable counts to the end of the file, not just what the buffer holds.
  EXPECT_EQ(buffered->BytesAvailable(), 20000 - 10);
  // Back 4 within the buffer: no inner seek.
  EXPECT_EQ(buffered->Seek(-4, File::Seek_Cur), 6);
  EXPECT_EQ(stdio->Tell(), 8184);
  ASSERT_EQ(buffered->Read(bytes, 4), 4);
  EXPECT_EQ(bytes[0], expected[6]);
  // An absolute seek inside the buffered range stays in the buffer too.
  EXPECT_EQ(buffered->Seek(8000), 8000);
  EXPECT_EQ(stdio->Tell(), 8184);
  // A seek outside it goes to the inner file.
  EXPECT_EQ(buffered->Seek(9000), 9000);
  EXPECT_EQ(buffered->GetBufferedBytes(), 0u);

  // Over 4096 bytes with an empty buffer: straight from the inner file.
  ASSERT_EQ(buffered->Read(bytes, 5000), 5000);
  // 9000 + 5000 = 14000, read straight through to the inner file.
  EXPECT_EQ(stdio->Tell(), 14000);
  EXPECT_EQ(buffered->GetBufferedBytes(), 0u);
  EXPECT_EQ(bytes[4999], expected[13999]);
  // A small read refills: only 6000 bytes are left in the file.
  ASSERT_EQ(buffered->Read(bytes, 100), 100);
  // The refill reads the last 6000 bytes; 100 go to the caller and 5900 stay buffered, at position
  // 14100.
  EXPECT_EQ(stdio->Tell(), 20000);
  EXPECT_EQ(buffered->GetBufferedBytes(), 5900u);
  EXPECT_EQ(buffered->Tell(), 14100);
  EXPECT_EQ(buffered->SkipBytes(5900), 5900);
  // After the skip the position is 20000, the end, so the read gets nothing.
  EXPECT_EQ(buffered->Read(bytes, 10), 0);
  // 20000 - 5 = 19995.
  EXPECT_EQ(buffered->Seek(-5, File::Seek_End), 19995);
  // Closing gives nothing back to a file that is going.
  EXPECT_TRUE(buffered->Close());
  buffered->Release();
  stdio->Release();

  // Through a SysFile opened buffered.
  SysFile* sys = new SysFile(path.c_str(), File::Open_Read | File::Open_Buffered);
  ASSERT_TRUE(sys->IsValid());
  // Opened with Open_Buffered, the SysFile reads through a BufferedFile as its inner file.
  EXPECT_NE(dynamic_cast<BufferedFile*>(sys->GetInner()), nullptr);
  ASSERT_EQ(sys->Read(bytes, 10), 10);
  EXPECT_EQ(sys->Tell(), 10);
  EXPECT_TRUE(sys->Close());
  EXPECT_FALSE(sys->Close());
  sys->Release();
}

TEST_F(FileTest, BufferedWritePositions) {
  const std::string path = MakeFile("write.bin", 100);
  auto* stdio = new StdioFile;
  ASSERT_TRUE(stdio->Open(path.c_str(), File::Open_ReadWrite));
  auto* buffered = new BufferedFile(stdio);
  const std::vector<uint8_t> ones(9000, 1);
  ASSERT_EQ(buffered->Write(ones.data(), 10), 10);
  // The 100-byte file is open for reading and writing, and the 10 bytes are still held in the
  // buffer.
  EXPECT_EQ(stdio->Tell(), 0) << "still buffered";
  EXPECT_EQ(buffered->Tell(), 10);
  EXPECT_EQ(buffered->SkipBytes(5), 5);
  EXPECT_EQ(buffered->Tell(), 15);
  // The skip sends out the 10 buffered bytes first, then moves the inner file 5 more, to 15.
  EXPECT_EQ(stdio->Tell(), 15) << "the 10 bytes went out before the skip";
  // What fits is buffered, even over 4096 bytes.
  ASSERT_EQ(buffered->Write(ones.data(), 20), 20);
  ASSERT_EQ(buffered->Write(ones.data(), 5000), 5000);
  EXPECT_EQ(stdio->Tell(), 15);
  // The length counts buffered bytes: 15 + 20 + 5000 = 5035.
  EXPECT_EQ(buffered->GetLength(), 5035);
  // What does not fit empties the buffer; then over 4096 bytes go straight to the inner file.
  ASSERT_EQ(buffered->Write(ones.data(), 9000), 9000);
  // The 5020 buffered bytes go out first, bringing the inner file to 5035; then 9000 more go
  // straight through, to 14035.
  EXPECT_EQ(stdio->Tell(), 14035);
  EXPECT_EQ(buffered->GetBufferedBytes(), 0u);
  EXPECT_TRUE(buffered->Flush());
  buffered->Release();
  stdio->Release();

  std::vector<uint8_t> expected = Pattern(100);
  expected.resize(14035);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Bytes 10 to 14 were skipped and keep the pattern; every other byte was written as 1, and the
    // file grew from 100 to 14035.
    if (i < 10 || i >= 15) expected[i] = 1;
  }
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(FileTest, BufferedWriteThatTheInnerFileRefusesIsReportedShort) {
  auto* disk = new FileTestFullDisk(100);
  auto* buffered = new BufferedFile(disk);
  const std::vector<uint8_t> bytes(9000, 2);
  EXPECT_EQ(buffered->Write(bytes.data(), 200), 200);
  // Of the 200 buffered bytes, the stub takes 100; the flush reports the 100 it refused.
  EXPECT_FALSE(buffered->Flush()) << "100 bytes did not fit";
  EXPECT_EQ(disk->written(), 100);
  EXPECT_EQ(buffered->Tell(), 200) << "the refused bytes are still held";
  // A large write finds the buffer not emptied: it takes only what the buffer still holds.
  EXPECT_EQ(buffered->Write(bytes.data(), 9000), int32_t(BufferedFile::kBufferSize) - 100);
  // The held bytes still cannot be written, so the close fails too.
  EXPECT_FALSE(buffered->Close());
  buffered->Release();
  disk->Release();
}

// The buffered file against a plain byte array under random reads, writes, seeks and skips.
TEST_F(FileTest, BufferedFileMatchesAPlainModel) {
  const std::string path = MakeFile("model.bin", 30000);
  std::vector<uint8_t> model = Pattern(30000);
  auto* stdio = new StdioFile;
  ASSERT_TRUE(stdio->Open(path.c_str(), File::Open_ReadWrite));
  auto* buffered = new BufferedFile(stdio);
  // The fixed seed makes every run use the same sequence of operations.
  std::mt19937 random(1234);
  std::vector<uint8_t> bytes(10000);
  int64_t position = 0;
  for (int step = 0; step < 400; ++step) {
    const int64_t length = int64_t(model.size());
    const int op = int(random() % 5);
    // Sizes come either from 1 to 200 or from 1 to 9000, so both small buffered and large direct
    // transfers occur.
    const int32_t size = int32_t(random() % (random() % 2 ? 200 : 9000)) + 1;
    if (op == 0) {
      const int32_t read = buffered->Read(bytes.data(), size);
      // A read near the end returns only what is left before the end.
      const int64_t expected = std::min<int64_t>(size, length - position);
      ASSERT_EQ(read, expected) << "step " << step;
      for (int32_t i = 0; i < read; ++i) ASSERT_EQ(bytes[size_t(i)], model[size_t(position + i)]) << step;
      position += read;
    } else if (op == 1) {
      for (int32_t i = 0; i < size; ++i) bytes[size_t(i)] = uint8_t(random());
      ASSERT_EQ(buffered->Write(bytes.data(), size), size) << step;
      // A write past the end grows the model just as it grows the file.
      if (position + size > length) model.resize(size_t(position + size));
      std::copy(bytes.begin(), bytes.begin() + size, model.begin() + position);
      position += size;
    } else if (op == 2) {
      // Seek targets fall anywhere from 0 to the current length, the end included.
      const int64_t target = int64_t(random() % uint32_t(length + 1));
      ASSERT_EQ(buffered->LSeek(target, File::Seek_Set), target) << step;
      position = target;
    } else if (op == 3) {
      // The relative offset is chosen so that the target also falls between 0 and the length.
      const int64_t offset = int64_t(random() % uint32_t(length + 1)) - position;
      ASSERT_EQ(buffered->LSeek(offset, File::Seek_Cur), position + offset) << step;
      position += offset;
    } else {
      // The skip is cut to the bytes left, so it never goes past the end.
      const int32_t skip = int32_t(std::min<int64_t>(size, length - position));
      ASSERT_EQ(buffered->SkipBytes(skip), skip) << step;
      position += skip;
    }
    // After every operation the buffered position matches the model's position.
    ASSERT_EQ(buffered->LTell(), position) << step;
  }
  EXPECT_TRUE(buffered->Flush());
  // After the flush, the file's length and its bytes on disk both match the model.
  EXPECT_EQ(buffered->LGetLength(), int64_t(model.size()));
  buffered->Release();
  stdio->Release();
  EXPECT_EQ(ReadAll(path), model);
}

TEST_F(FileTest, CopyFromStream) {
  const std::string source = MakeFile("source.bin", 40000);
  const std::string target = PathOf("target.bin");
  SysFile* in = new SysFile(source.c_str(), File::Open_Read);
  SysFile* out = new SysFile(target.c_str(), File::Open_Write | File::Open_Truncate | File::Open_Buffered);
  // A count of 0 copies nothing and leaves the source where it is.
  EXPECT_EQ(out->CopyFromStream(in, 0), 0);
  EXPECT_EQ(out->CopyFromStream(in, 35000), 35000);
  // The target was opened buffered, so its bytes reach the disk no later than this close.
  EXPECT_TRUE(out->Close());
  in->Release();
  out->Release();
  std::vector<uint8_t> expected = Pattern(35000);
  // The first 35000 of the source's 40000 bytes were copied in order.
  EXPECT_EQ(ReadAll(target), expected);
}

}  // namespace
}  // namespace Calyxa
