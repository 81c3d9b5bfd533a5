// The toolkit's error list, file table and byte level.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"
#include "sdk/formats/yzr/toolkit/yzr_toolkit_test_support.h"

namespace {

using YzrErrorsTest = YzrToolkitTest;
using YzrStreamTest = YzrToolkitTest;

// Sends the toolkit's error dump to an anonymous temporary file, rewinds it and reads it back one
// character at a time, so a test can inspect exactly what the dump printed; the file goes away
// when it is closed.
std::string DumpedErrors() {
  FILE* stream = std::tmpfile();
  YzrDumpErrors(stream);
  std::rewind(stream);
  std::string text;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) text.push_back(char(c));
  std::fclose(stream);
  return text;
}

TEST_F(YzrErrorsTest, ListHoldsNineteenThenOverflowsIntoItsLastEntry) {
  ZnxStatus sink;
  // With the sink attached, each push also reports to this status object, which the checks after
  // the overflow read back.
  YzrSetStatusSink(&sink);
  // The codes cycle through 1 to 18: i = 0..17 gives 1..18, and i = 18 wraps to 1 + 0 = 1. That is
  // why entry 18 holds code 1 and the dump starts with code 1's text.
  for (int32_t i = 0; i < 19; ++i) YzrPushError(1 + i % 18);
  const YzrErrorEntry* list = YzrGetErrorList();
  EXPECT_EQ(list[18].code, 1 + 18 % 18);
  // After 19 pushes, entries 19 and 20 are still empty, so the list has room for at least 21
  // entries.
  EXPECT_EQ(list[19].code, 0);
  EXPECT_EQ(list[20].code, 0);
  // The twentieth push lands in entry 20, not entry 19, which stays 0.
  YzrPushError(ERR_TOO_MANY_FILES);
  EXPECT_EQ(list[20].code, ERR_TOO_MANY_FILES);
  // A further push finds entry 20 already used and replaces it with the N_ERRORS marker instead of
  // the pushed code.
  YzrPushError(ERR_NO_MEM);
  EXPECT_EQ(list[20].code, N_ERRORS);
  EXPECT_STREQ(list[20].text, "YZR-N_ERRORS: More errors were reported then could be recorded.");
  // The sink holds the newest push; the dump lists the 19 recorded errors newest first.
  EXPECT_EQ(sink.GetCode(), 1);
  // The sink's code is 1 while its text comes from the newest push, ERR_NO_MEM, so the code and
  // the text come from different places.
  EXPECT_STREQ(sink.GetErrorString(), "YZR-ERR_NO_MEM: Not enough memory to complete operation");
  const std::string dump = DumpedErrors();
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 19);
  // rfind with a start position of 0 only matches at the very beginning, so this checks that the
  // dump's first line starts with code 1's text.
  EXPECT_EQ(dump.rfind(YzrErrorText(1), 0), 0u);  // push 18 was code 1
  // Detaches the stack-held sink before it goes out of scope.
  YzrSetStatusSink(nullptr);

  // Clearing keeps the overflow entry, so the next overflow is N_ERRORS at once.
  YzrClearErrors();
  EXPECT_FALSE(YzrErrorsPending());
  EXPECT_EQ(list[20].code, N_ERRORS);
  // Code 0 is the "no errors" code: pushing it records nothing and leaves entry 0 empty.
  YzrPushError(0);
  EXPECT_FALSE(YzrErrorsPending());
  EXPECT_EQ(list[0].code, 0);
}

TEST_F(YzrErrorsTest, TextsOfKnownAndUnknownCodes) {
  EXPECT_STREQ(YzrErrorText(11), "YZR-ERR_OPENING_FILE: Could not open requested file");
  EXPECT_STREQ(YzrErrorText(0), "YZR-NO_FTK_ERRORS: No errors are pending");
  // Each of 20, 21, 23 and -1 falls outside the known codes and gets the shared fallback text.
  for (int32_t code : {20, 21, 23, -1}) EXPECT_STREQ(YzrErrorText(code), "Unknown error code was encountered");
}

// Fills every one of the 252 slots in order, checks that the 253rd registration is refused without
// changing the count, then frees slot 7 and checks that the refused file takes it.
TEST_F(YzrErrorsTest, FileTableReusesFreedSlotsAndRefusesTheTwoHundredFiftyThird) {
  std::vector<YzrFile*> files(253);
  for (YzrFile*& f : files) YzrNewFile(&f);
  // Slots are handed out in registration order while the table is empty: file i gets slot i, for 0
  // to 251.
  for (int32_t i = 0; i < 252; ++i) {
    YzrRegisterFile(files[size_t(i)]);
    ASSERT_EQ(files[size_t(i)]->slot, i);
  }
  YzrRegisterFile(files[252]);
  EXPECT_EQ(YzrLastError(), ERR_TOO_MANY_FILES);
  EXPECT_EQ(files[252]->slot, kYzrNoSlot);
  EXPECT_EQ(YzrGetFileTableCount(), 252);
  // Clears the ERR_TOO_MANY_FILES left by the refused registration.
  YzrClearErrors();
  YzrUnregisterFile(files[7]);
  EXPECT_EQ(files[7]->slot, kYzrNoSlot);
  EXPECT_FALSE(YzrIsFileSlotOpen(7));
  // Slot 7 is the only free slot, so the waiting file takes it and the count goes back to 252.
  YzrRegisterFile(files[252]);
  EXPECT_EQ(files[252]->slot, 7);
  EXPECT_EQ(YzrGetFileTableCount(), 252);
  EXPECT_FALSE(YzrIsFileSlotOpen(255));
  // Slot 252 is past the table's last index, 251, so no file is returned.
  EXPECT_EQ(YzrGetFileBySlot(252), nullptr);
  YzrSetCurrentFile(files[3]);
  // Selecting slot 253, which is out of range, leaves the current file unchanged.
  YzrSelectFile(253);
  EXPECT_EQ(YzrGetCurrentFile(), files[3]);
  // Unregisters each record before freeing it, including files[252], which now holds slot 7, and
  // then releases the table itself.
  for (YzrFile* f : files) {
    YzrUnregisterFile(f);
    ZnxFree(f);
  }
  YzrReleaseFileTable();
}

TEST_F(YzrErrorsTest, CurrentFileNameIsBoundedAt513Characters) {
  YzrFile* file = nullptr;
  YzrNewFile(&file);
  YzrSetCurrentFile(file);
  // A 513-character name is accepted in full; one more character is refused with
  // ERR_STRING_TOO_LONG, and the name reads back empty.
  YzrSetCurrentFileName(std::string(513, 'a').c_str());
  EXPECT_EQ(std::string(YzrGetCurrentFileName()).size(), 513u);
  YzrSetCurrentFileName(std::string(514, 'a').c_str());
  EXPECT_EQ(YzrLastError(), ERR_STRING_TOO_LONG);
  EXPECT_STREQ(YzrGetCurrentFileName(), "");
  YzrSetCurrentFile(nullptr);
  // The test frees the name buffer itself, along with the record.
  ZnxFree(file->name);
  ZnxFree(file);
}

// A current file over a real file of the test's folder, for the byte-level operations.
class ScratchFile {
 public:
  // Builds a bare record, opens the path through a new ZnxFile in the given mode and makes the
  // record current, so the YzrRead*, YzrWrite*, YzrSeek and YzrTell calls act on this file.
  ScratchFile(const std::string& path, int32_t mode) {
    YzrNewFile(&mRecord);
    mRecord->file = ZnxNew<ZnxFile>();
    mRecord->file->Open(path.c_str(), mode, true);
    YzrSetCurrentFile(mRecord);
  }
  // Clears the current file before freeing the record, so the toolkit is not left pointing at
  // freed memory.
  ~ScratchFile() {
    YzrSetCurrentFile(nullptr);
    ZnxDelete(mRecord->file);
    ZnxFree(mRecord);
  }

 private:
  YzrFile* mRecord = nullptr;
};

// Returns the whole file as raw bytes, or an empty string if it cannot be opened.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  for (int c = f ? std::fgetc(f) : EOF; c != EOF; c = std::fgetc(f)) bytes.push_back(char(c));
  if (f) std::fclose(f);
  return bytes;
}

TEST_F(YzrStreamTest, WritesHeadersKeysAndFixesLengths) {
  const std::string path = mFolder + "/bytes.bin";
  {
    // The enclosing scope destroys this writer before the file is read back, so the reading below
    // sees the finished bytes.
    ScratchFile file(path, ZnxFile::kWriteRead);
    // The header is the 2-byte id followed by the 4-byte little-endian length. 74565 is 0x12345,
    // so the bytes are 4D 4D 45 23 01 00, as checked after the scope.
    YzrWriteChunkHeader(0x4D4D, 74565);
    YzrKeyHeader key{7, 0x0009, 0.5f, 0.25f, 0.75f, 2.0f, 3.0f};
    // Flags 0x0009 select two of the optional floats, so this key takes 14 bytes (frame 4 + flags
    // 2 + 2 × 4). The key after it, with flags 0, takes 6.
    YzrWriteKeyHeader(key);
    YzrWriteKeyHeader(YzrKeyHeader{8, 0, 1, 1, 1, 1, 1});
    YzrWriteFixedString("abc", 64);
    EXPECT_EQ(YzrTell(), 6u + 14u + 6u + 64u);
    // Pads from offset 90 to 160 with 70 filler bytes.
    std::vector<uint8_t> filler(160 - YzrTell(), 0xEE);
    YzrWriteBytes(uint32_t(filler.size()), filler.data());
    // Rewrites the length field of the chunk at offset 100, at bytes 102 to 105, as 160 − 100 = 60
    // (3C 00 00 00), and returns to offset 160.
    YzrFixChunkLength(100, 160);
    EXPECT_EQ(YzrTell(), 160u);
    EXPECT_FALSE(YzrErrorsPending());
  }
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 160u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x4D\x4D\x45\x23\x01\x00", 6));
  EXPECT_EQ(bytes.substr(102, 4), std::string("\x3C\x00\x00\x00", 4));

  ScratchFile file(path, ZnxFile::kRead);
  YzrSeek(6);
  YzrKeyHeader key{};
  // Only the floats the flags selected are read back, tension and easeTo. The other fields come
  // back 0, and the position moves 14 bytes, from 6 to 20.
  YzrReadKeyHeader(&key);
  EXPECT_EQ(key.frame, 7u);
  EXPECT_EQ(key.tension, 0.5f);
  EXPECT_EQ(key.easeTo, 2.0f);
  EXPECT_EQ(key.continuity, 0.0f);
  EXPECT_EQ(key.bias, 0.0f);
  EXPECT_EQ(key.easeFrom, 0.0f);
  EXPECT_EQ(YzrTell(), 20u);
  YzrReadKeyHeader(&key);
  EXPECT_EQ(YzrTell(), 26u);
  char field[64];
  YzrReadFixedStringInto(field, 64);
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(YzrTell(), 90u);
  YzrSeek(160);
  // Reading at the end of the 160-byte file returns 0 and records ERR_READING_FILE.
  EXPECT_EQ(YzrReadWord(), 0);
  EXPECT_EQ(YzrLastError(), ERR_READING_FILE);
}

TEST_F(YzrStreamTest, StringsAreBoundedByTheirCallersSpace) {
  // Two NUL-ended names follow each other: 63 'n' characters, then 64 'm' characters.
  const std::string path = Write("names.bin", std::string(63, 'n') + '\0' + std::string(64, 'm') + '\0');
  ScratchFile file(path, ZnxFile::kRead);
  char* name = nullptr;
  // A limit of 63 admits the 63-character name. The 64-character name that follows is refused,
  // leaving the pointer null with ERR_READING_FILE.
  YzrReadString(&name, 63);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), std::string(63, 'n'));
  ZnxFree(name);
  name = nullptr;
  YzrReadString(&name, 63);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(YzrLastError(), ERR_READING_FILE);
  YzrClearErrors();
  // A bound of 30 still accepts a length of 31 and returns it, while 32 gives 0 and
  // ERR_STRING_TOO_LONG.
  EXPECT_EQ(YzrCheckedStrLen(std::string(31, 'x').c_str(), 30), 31u);
  EXPECT_EQ(YzrCheckedStrLen(std::string(32, 'x').c_str(), 30), 0u);
  EXPECT_EQ(YzrLastError(), ERR_STRING_TOO_LONG);
  EXPECT_EQ(YzrCheckedStrLen(nullptr, 30), 0u);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_ARG);
}

TEST_F(YzrStreamTest, SkipToChildrenOfAFaceArrayPassesItsFaces) {
  using namespace yzr_test;
  // Three faces make the FACE_ARRAY's own data 2 + 3 × 8 = 26 bytes, and the smoothing-group chunk
  // follows them as a child.
  const std::string bytes = FaceArray({{0, 1, 2}, {1, 2, 3}, {2, 3, 0}}, {SmoothGroup({1, 1, 1})}).Bytes();
  const std::string path = Write("faces.bin", bytes);
  ScratchFile file(path, ZnxFile::kRead);
  YzrChunk chunk{0x4120, uint32_t(bytes.size()), 0, nullptr, nullptr, nullptr, kYzrNoSlot, kYzrNoSlot};
  YzrSeek(6);
  // Starting just after the 6-byte header, skipping past the face count and the faces lands on the
  // first child at 6 + 26 = 32.
  YzrSkipToChildren(&chunk);
  EXPECT_EQ(YzrTell(), 6u + 26u);
  EXPECT_FALSE(YzrErrorsPending());
  // A face count the chunk cannot hold is damage, not a seek past its end.
  const std::string damaged = YzrTestChunk(0x4120).U16(500).Bytes();
  // The second ScratchFile becomes the current file, so the seek and the skip below read the
  // damaged bytes.
  ScratchFile other(Write("damaged.bin", damaged), ZnxFile::kRead);
  chunk.length = uint32_t(damaged.size());
  YzrSeek(6);
  YzrSkipToChildren(&chunk);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_CHUNK);
}

}  // namespace
