/*
 * Exercises a field stream that writes records to memory, files or a host stream and reads them
 * back, in binary or ASCII form and with wide or narrow record headers. The tests cover end
 * offsets patched into record headers, error reporting on misuse, array limits, strided and
 * compressed arrays, ASCII formatting and parsing, section reopening, file naming with side-data
 * folders, the array compressor on its own, encryption, and refusal of versions that do not match
 * the header width. MemoryWriter and EndOffsetOfRecordNamed are shared helpers. Each writer is
 * closed through Finish before its bytes are inspected or reopened with a reading stream.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_array_compressor.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"

namespace {

// Reads the whole file as bytes. A path that cannot be opened yields an empty string, so the
// side-data checks treat "missing" and "emptied" the same way.
std::string ReadWrittenFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A stream writing into memory; Finish hands back the bytes.
struct MemoryWriter {
  // Declared before stream because the stream's constructor takes its address; the members are
  // initialised in this order.
  ZnxStatus status;
  ZnxFieldStream stream;
  // Each header width gets its own file version, 7500 when wide and 7400 when narrow. The last
  // test shows a narrow stream refusing 7500. CreateMemory takes over the one-byte block, which is
  // why Finish later frees whatever block Close hands back.
  explicit MemoryWriter(bool binary, bool wide = true, bool v7 = true) : stream(&status, wide) {
    stream.SetVersion7Mode(v7);
    ZnxFileHeaderInfo info;
    info.mFileVersion = wide ? 7500 : 7400;
    EXPECT_TRUE(stream.CreateMemory(ZnxMalloc(1), 0, nullptr, binary, false, &info));
  }
  // Closes the stream if a test never called Finish, so the handed-back block is still freed.
  ~MemoryWriter() {
    if (!mFinished) Finish();
  }
  // Sets the flag first so the destructor does not close a second time. The bytes are copied out
  // before the block is freed, so the returned string owns its data.
  std::string Finish() {
    mFinished = true;
    void* block = nullptr;
    int64_t size = 0;
    stream.Close(&block, &size);
    std::string bytes(static_cast<const char*>(block), static_cast<size_t>(size));
    ZnxFree(block);
    return bytes;
  }
  bool mFinished = false;
};

// Finds a record by its name, which is stored after a one-byte length (for "Beta" that is byte 4
// followed by "Beta"). It then steps back over the header: 24 bytes when wide, 12 when narrow. For
// example, a name found at 40 in a wide stream gives a start of 16. The first 8 or 4 header bytes
// are the record's end offset. Copying 4 bytes into the zeroed uint64 reads the narrow value on a
// little-endian host.
uint64_t EndOffsetOfRecordNamed(const std::string& bytes, const std::string& name, bool wide, size_t* start) {
  size_t at = bytes.find(std::string(1, static_cast<char>(name.size())) + name);
  EXPECT_NE(at, std::string::npos);
  *start = at - (wide ? 24 : 12);
  uint64_t end = 0;
  std::memcpy(&end, bytes.data() + *start, wide ? 8 : 4);
  return end;
}

// Each record's patched end offset must equal the start of the record that follows it, in both
// header widths.
TEST(ZnxFieldStreamWriteTest, RecordsArePatchedWithTheirEnds) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    MemoryWriter w(true, wide);
    w.stream.WriteIntField("Alpha", 1);
    w.stream.WriteIntField("Beta", 2);
    w.stream.BeginField("Holder");
    w.stream.BeginBlock();
    w.stream.EndBlock();
    w.stream.EndField();
    w.stream.WriteIntField("Last", 3);
    std::string bytes = w.Finish();
    size_t alpha, beta, holder, last;
    uint64_t alphaEnd = EndOffsetOfRecordNamed(bytes, "Alpha", wide, &alpha);
    EndOffsetOfRecordNamed(bytes, "Beta", wide, &beta);
    // Only Alpha's end is checked against Beta's start; Beta's own end is not used.
    EXPECT_EQ(alphaEnd, beta);
    uint64_t holderEnd = EndOffsetOfRecordNamed(bytes, "Holder", wide, &holder);
    EndOffsetOfRecordNamed(bytes, "Last", wide, &last);
    // An empty block is just its null record, right after the property list.
    size_t nullSize = wide ? 25 : 13;
    EXPECT_EQ(holderEnd, last);
    // Holder's record is a header plus length byte (nullSize bytes), then the 6-byte name, then
    // the empty block's null record. Wide: holder + 25 + 6 + 25 = holder + 56 = last.
    EXPECT_EQ(holder + nullSize + 6 + nullSize, last);
    // The null record closing the block is all zero bytes, directly before Last.
    EXPECT_EQ(bytes.substr(last - nullSize, nullSize), std::string(nullSize, '\0'));
  }
}

TEST(ZnxFieldStreamWriteTest, MisuseIsReportedAndStopsOutput) {
  {
    MemoryWriter w(true);
    w.stream.WriteDouble(2.5);  // no field open: reported, the value still lands
    EXPECT_EQ(w.status.GetCode(), ZnxStatus::InvalidParameter);
    EXPECT_STREQ(w.status.GetErrorString(), "Write field error : Field not opened");
    w.stream.WriteIntField("After", 1);  // the first error ends the output
    std::string bytes = w.Finish();
    double value = 2.5;
    // In binary form a double is stored as the type code 'D' followed by its 8 raw bytes.
    EXPECT_NE(bytes.find(std::string("D") + std::string(reinterpret_cast<char*>(&value), 8)), std::string::npos);
    EXPECT_EQ(bytes.find("After"), std::string::npos);
  }
  {
    MemoryWriter w(true);
    w.stream.BeginField("A");
    // Opening a second field while the first is still open is an error; no EndField comes between
    // the two calls.
    w.stream.BeginField("B");
    EXPECT_STREQ(w.status.GetErrorString(), "Begin Field error: last field not closed");
  }
  {
    MemoryWriter w(true);
    w.stream.WriteStringField("Text", nullptr);
    EXPECT_STREQ(w.status.GetErrorString(), "Write field error : NULL value");
  }
  {
    MemoryWriter w(true);
    // 256 characters is more than the one-byte name length read by EndOffsetOfRecordNamed can
    // hold, and the write is refused.
    w.stream.WriteIntField(std::string(256, 'n').c_str(), 1);
    EXPECT_EQ(w.status.GetCode(), ZnxStatus::InvalidParameter);
  }
  {
    MemoryWriter w(true);
    // Nests until the stream reports a depth error. Because the loop stops at the first error, the
    // test does not depend on the exact depth limit, only on it being under 250.
    for (int i = 0; i < 250 && !w.status.Error(); ++i) {
      w.stream.BeginField("N");
      w.stream.BeginBlock();
    }
    EXPECT_TRUE(w.status.Error());
  }
}

TEST(ZnxFieldStreamWriteTest, ArrayChecks) {
  const double values[4] = {1, 2, 3, 4};
  struct Case {
    const char* label;
    bool v7;
    bool openField;
    int64_t count;
    const double* data;
    int32_t components;
    const char* message;
  };
  // The limit is on count times components: 1073741825 × 1 and 536870913 × 2 = 1073741826 both
  // pass 2^30 values.
  const Case cases[] = {
      {"no field", true, false, 1, values, 1, "Write field error : Field not opened"},
      {"negative count", true, true, -1, values, 1, "Write Array Count : negative count"},
      {"null data", true, true, 2, nullptr, 1, "Write Field Error : NULL pointer received"},
      {"before 7.0", false, true, 2, values, 1,
       "Write field error : Arrays are not supported in ZNX files versions prior to 7.0"},
      {"no components", true, true, 2, values, 0, "Write Array Error : Size must be at least one"},
      {"too many entries", true, true, 1073741825, values, 1,
       "Write Array Error : Attempt to write too many entries in the array"},
      {"too many with components", true, true, 536870913, values, 2,
       "Write Array Error : Attempt to write too many entries in the array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh writer per case keeps errors from carrying over. The v7 flag is false only for the
    // "before 7.0" case.
    MemoryWriter w(true, true, c.v7);
    if (c.openField) w.stream.BeginField("A");
    w.stream.WriteDoubleArray(c.count, c.data, c.components);
    EXPECT_EQ(w.status.GetCode(), ZnxStatus::InvalidParameter);
    EXPECT_STREQ(w.status.GetErrorString(), c.message);
  }
}

TEST(ZnxFieldStreamWriteTest, StridedArraysAndCompressionThreshold) {
  // 12 floats out of every 16: only the 48 bytes of each element are stored.
  std::vector<float> interleaved(3 * 16);
  for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<float>(i);
  MemoryWriter w(true);
  // Compression is on for all three fields, so each field's encoding flag shows whether its size
  // cleared the threshold.
  w.stream.SetCompression(true);
  w.stream.BeginField("Strided");
  // Three elements of 12 floats each, taken every 64 bytes (16 floats), so the last 4 floats of
  // each element are skipped.
  w.stream.WriteFloatArray(3, interleaved.data(), 12, 64);
  w.stream.EndField();
  std::vector<double> small(100, 1.0), large(128, 1.0);
  w.stream.BeginField("Small");
  w.stream.WriteDoubleArray(100, small.data());
  w.stream.EndField();
  w.stream.BeginField("Large");
  w.stream.WriteDoubleArray(128, large.data());
  w.stream.EndField();
  std::string bytes = w.Finish();
  auto header = [&](const char* name) {
    // Skips the name and the one byte after it. The three uint32 values that follow are the value
    // count, the encoding flag and the stored byte length.
    size_t at = bytes.find(name) + std::strlen(name) + 1;
    uint32_t h[3];
    std::memcpy(h, bytes.data() + at, 12);
    return std::vector<uint32_t>(h, h + 3);
  };
  // 3 × 12 = 36 values, not compressed, 36 × 4 = 144 bytes.
  EXPECT_EQ(header("Strided"), (std::vector<uint32_t>{36, 0, 144}));
  EXPECT_EQ(header("Small")[1], 0u);  // 800 bytes is below the worth-compressing size
  // 128 doubles are 1024 bytes, which is worth compressing. Because every value is the same, the
  // stored length falls below 1024.
  EXPECT_EQ(header("Large")[1], 1u);
  EXPECT_LT(header("Large")[2], 1024u);

  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size())));
  ASSERT_TRUE(r.OpenField("Strided"));
  int32_t n = 0;
  const float* f = r.ReadFloatArray(&n);
  ASSERT_EQ(n, 36);
  // Read-back value 12 is the first float of the second element, at source index 16. Value 35 is
  // the last float of the third element, at index 32 + 11 = 43.
  EXPECT_EQ(f[12], 16.0f);
  EXPECT_EQ(f[35], 43.0f);
}

// One field may hold several arrays; each reads back whole, in both forms.
TEST(ZnxFieldStreamWriteTest, AFieldWithSeveralArraysKeepsEveryOne) {
  // Each array type is written once into a single field, in both ASCII and binary form.
  const int32_t ints[] = {7, -8, 9};
  const double doubles[] = {0.5, -1.25};
  const float floats[] = {1.0f, 2.5f, -3.0f, 4.0f};
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ascii");
    MemoryWriter w(binary);
    w.stream.BeginField("Mixed");
    w.stream.WriteIntArray(3, ints);
    w.stream.WriteDoubleArray(2, doubles);
    w.stream.WriteFloatArray(4, floats);
    w.stream.EndField();
    w.stream.WriteIntField("After", 5);
    const std::string bytes = w.Finish();

    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size()))) << status.GetErrorString();
    ASSERT_TRUE(r.OpenField("Mixed"));
    // Each array counts as one value, so three arrays leave three values to read.
    EXPECT_EQ(r.GetRemainingValueCount(), 3);
    int32_t n = 0;
    const int32_t* i = r.ReadIntArray(&n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int32_t>(i, i + n), std::vector<int32_t>(ints, ints + 3));
    const double* d = r.ReadDoubleArray(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::vector<double>(d, d + n), std::vector<double>(doubles, doubles + 2));
    const float* f = r.ReadFloatArray(&n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<float>(f, f + n), std::vector<float>(floats, floats + 4));
    r.CloseField();
    // The next field still reads correctly, so the three arrays were consumed in full and the
    // reader lands past the field.
    EXPECT_EQ(r.ReadIntField("After"), 5);
  }
}

TEST(ZnxFieldStreamWriteTest, AsciiNumbersAndLineWrapping) {
  const std::pair<float, const char*> floats[] = {
      {1.5f, "1.5"}, {2.0f, "2"}, {0.0000001f, "0"}, {-0.25f, "-0.25"}, {100.0f, "100"}};
  // Trailing zeros and the point are dropped ("2", "100"), and a value as small as 1e-7 prints as
  // "0".
  for (const auto& [value, text] : floats) EXPECT_STREQ(ZnxFieldRecord::FormatFloat(value).CStr(), text);

  for (bool v7 : {false, true}) {
    // Created in version 7 mode and then switched before any field is written, so the loop tries
    // both line widths.
    MemoryWriter w(false, true, true);
    w.stream.SetVersion7Mode(v7);
    w.stream.BeginField("L1");
    w.stream.BeginBlock();
    w.stream.BeginField("L2");
    w.stream.BeginBlock();
    w.stream.BeginField("Values");
    // Eighty values plus separators are longer than either width, so at least one wrap happens.
    for (int i = 0; i < 80; ++i) w.stream.WriteDouble(1234.5);
    w.stream.EndField();
    w.stream.EndBlock();
    w.stream.EndField();
    w.stream.EndBlock();
    w.stream.EndField();
    std::string text = w.Finish();
    std::istringstream lines(text.substr(text.find("\t\tValues: ")));
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    // Lines wrap at about 256 characters in version 7 mode and 120 otherwise. Breaks fall between
    // values, hence the 10-character tolerance either way.
    size_t width = v7 ? 256 : 120;
    EXPECT_GT(first.size(), width - 10);
    EXPECT_LT(first.size(), width + 10);
    // Depth 2: the line goes on after 2 * 2 + 4 blanks, with the next value's separator.
    EXPECT_EQ(second.substr(0, 10), "        ,1");
  }
}

TEST(ZnxFieldStreamWriteTest, RawLimitsFollowTheForm) {
  std::string raw(3000, 'r');
  struct Case {
    bool binary;
    bool v7;
    int64_t length;
    bool accepted;
  };
  // The pairs mark where ASCII raw data stops being accepted: 762 before version 7 and 2688 in
  // version 7. Binary takes all 3000 bytes.
  const Case cases[] = {{false, false, 762, true}, {false, false, 763, false}, {false, true, 2688, true},
                        {false, true, 2689, false}, {true, false, 3000, true}};
  for (const Case& c : cases) {
    MemoryWriter w(c.binary, true, c.v7);
    w.stream.WriteRawField("Raw", raw.data(), c.length);
    // Streamed with the length so a failing case shows which size broke.
    EXPECT_EQ(!w.status.Error(), c.accepted) << c.length;
    if (!c.accepted) {
      EXPECT_STREQ(w.status.GetErrorString(), "Raw data size too large for current file mode");
    }
  }
}

TEST(ZnxFieldStreamWriteTest, AsciiReadingRules) {
  struct Case {
    const char* label;
    const char* body;
    const char* name;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"blank before the colon belongs to the name", "a : 1\n", "a ", {"1"}},
      {"plain name", "a: 1\n", "a", {"1"}},
      {"empty quotes are one value", "a: \"\"\n", "a", {""}},
      {"escapes are decoded in values", "a: \"x&quot;y&lf;z\"\n", "a", {"x\"y\nz"}},
      {"quoted name", "\"b c: d\": 5\n", "b c: d", {"5"}},
      {"empty tokens are no values", "a: 1,,2\n", "a", {"1", "2"}},
      {"a semicolon inside a line is text", "a: x;y\n", "a", {"x;y"}},
      {"comment lines are skipped", "; a: 9\na: 1\n  ; more\n", "a", {"1"}},
      {"braces in quotes are text", "a: \"{\", \"}\"\n", "a", {"{", "}"}},
      {"values continue on the next line", "a: 1,2,\n    3\n", "a", {"1", "2", "3"}},
      {"windows line ends", "a: 1,2\r\n", "a", {"1", "2"}},
  };
  ZnxTestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case rewrites the same file with a 6.1 header line in front of its body.
    std::string path = folder.WriteFile("rules.znx", std::string("; ZNX 6.1.0 project file\n") + c.body);
    ZnxStatus status;
    // A narrow stream, matching the 6.1 file that each case writes.
    ZnxFieldStream r(&status, false);
    ASSERT_TRUE(r.OpenFile(path.c_str())) << status.GetErrorString();
    ASSERT_TRUE(r.OpenField(c.name));
    std::vector<std::string> values;
    while (r.GetRemainingValueCount() > 0) values.push_back(r.ReadString());
    EXPECT_EQ(values, c.values);
  }
}

// Opening an ASCII file reads its top level once for the header extension and keeps it for the
// first section: the section must still start at its first field, however the file began and
// whether the section was opened with the file or afterwards, again after it was closed, and in
// a stream that read another file before.
TEST(ZnxFieldStreamWriteTest, AsciiFilesOpenTheirFirstSectionAtTheTop) {
  struct Case {
    const char* label;
    std::string text;
    int32_t version;
    const char* creator;
  };
  const std::string extension =
      "ZNXHeaderExtension:  {\n\tZNXHeaderVersion: 1003\n\tZNXVersion: 7100\n"
      "\tCreator: \"maker\"\n}\n";
  // Each case's last field holds its own number, so a section kept from the file before shows.
  const auto rest = [](int32_t n) { return "b:  {\n\tc: 2\n}\nd: " + std::to_string(n) + "\n"; };
  // Version 7100 and creator "maker" are reported only when the header extension comes first.
  // Otherwise the info stays at 0 and empty.
  const Case cases[] = {
      {"header extension first", "; ZNX 7.1.0 project file\n" + extension + "a: 1\n" + rest(0), 7100, "maker"},
      {"no header extension", "; ZNX 6.1.0 project file\na: 1\n" + rest(1), 0, ""},
      {"a header extension after a field is a field",
       "; ZNX 6.1.0 project file\na: 1\n" + extension + rest(2), 0, ""},
  };
  ZnxTestFolder folder;
  ZnxStatus status;
  // One stream is reused for every file and both opening modes, so any state left by the previous
  // file would change what is read.
  ZnxFieldStream r(&status, false);
  r.SetVersion7Mode(true);
  for (int32_t n = 0; n < 3; ++n) {
    const Case& c = cases[n];
    const std::string path = folder.WriteFile("top" + std::to_string(n) + ".znx", c.text);
    for (const bool withFile : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (withFile ? ", opened with the file" : ", opened after"));
      ZnxFileHeaderInfo info;
      // The fourth argument opens the first section together with the file. When it is false,
      // OpenSection(0) does it below.
      ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, withFile, &info)) << status.GetErrorString();
      EXPECT_EQ(info.mFileVersion, c.version);
      EXPECT_STREQ(info.mCreator.CStr(), c.creator);
      if (!withFile) {
        ASSERT_TRUE(r.OpenSection(0));
      }
      // The second pass runs after CloseSection and OpenSection, checking that a reopened section
      // starts again at "a".
      for (int32_t pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(r.ReadIntField("a", -1), 1);
        ASSERT_TRUE(r.OpenField("b"));
        ASSERT_TRUE(r.EnterBlock());
        EXPECT_EQ(r.ReadIntField("c", -1), 2);
        r.LeaveBlock();
        r.CloseField();
        // d holds the case number, which proves the section came from this file and not the one
        // read before.
        EXPECT_EQ(r.ReadIntField("d", -1), n);
        ASSERT_TRUE(r.CloseSection());
        ASSERT_TRUE(r.OpenSection(0));
      }
    }
  }
  r.Close();
}

// Covers the ".znx" suffix CreateFile adds to names and which side-data folders it clears.
TEST(ZnxFieldStreamWriteTest, CreateFileNamesAndSideDataFolders) {
  ZnxTestFolder folder;
  ZnxStatus status;
  ZnxFieldStream w(&status, true);
  ASSERT_TRUE(w.CreateFile(folder.Sub("scene.txt").c_str(), nullptr, 7500, true, false));
  w.Close();
  // A name without the suffix gets ".znx" appended: scene.txt becomes scene.txt.znx.
  EXPECT_EQ(access(folder.Sub("scene.txt.znx").c_str(), F_OK), 0);

  // The side-data folder of the file itself goes; a folder named after an inner ".znx" stays.
  folder.WriteFile("own.znd/data.bin", "x");
  folder.WriteFile("b.znd.txt.znx/keep.bin", "k");
  folder.WriteFile("b.znx.txt.znd/gone.bin", "g");
  // own.znx has the side folder own.znd, whose file is emptied or removed.
  ASSERT_TRUE(w.CreateFile(folder.Sub("own.znx").c_str(), nullptr, 7500, true, false));
  w.Close();
  // This creates b.znx.txt.znx, whose side folder is b.znx.txt.znd. b.znd.txt.znx is a different
  // folder and is kept.
  ASSERT_TRUE(w.CreateFile(folder.Sub("b.znx.txt").c_str(), nullptr, 7500, true, false));
  w.Close();
  EXPECT_TRUE(ReadWrittenFile(folder.Sub("own.znd/data.bin")).empty());
  EXPECT_EQ(ReadWrittenFile(folder.Sub("b.znd.txt.znx/keep.bin")), "k");
  EXPECT_TRUE(ReadWrittenFile(folder.Sub("b.znx.txt.znd/gone.bin")).empty());
}

TEST(ZnxArrayCompressorTest, CompressesAndInflatesExactly) {
  ZnxArrayCompressor c;
  // A level of 12 is out of range and ends up as 3, while 9 is kept.
  c.SetLevel(12);
  EXPECT_EQ(c.GetLevel(), 3);
  c.SetLevel(9);
  EXPECT_EQ(c.GetLevel(), 9);
  // 100 × 8 = 800 bytes is below the threshold and 128 × 8 = 1024 is above it, matching the Small
  // and Large fields earlier.
  EXPECT_FALSE(ZnxArrayCompressor::IsWorthCompressing(100, 1, 8));
  EXPECT_TRUE(ZnxArrayCompressor::IsWorthCompressing(128, 1, 8));

  // Every second double of an interleaved array, gathered in batches.
  std::vector<double> interleaved(2 * 5000);
  for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<double>(i);
  struct Collect : ZnxByteSink {
    std::string bytes;
    int64_t limit = INT64_MAX;
    // Accepts at most limit bytes in total and returns how many it took, so a short return signals
    // a full sink.
    int64_t Write(const void* p, int64_t n) override {
      int64_t take = std::min<int64_t>(n, limit - static_cast<int64_t>(bytes.size()));
      bytes.append(static_cast<const char*>(p), static_cast<size_t>(take));
      return take;
    }
  } packed;
  // 5000 doubles of 8 bytes, taken 16 bytes apart, gathers every second value. The return value is
  // the number of packed bytes written.
  int64_t written = ZnxArrayCompressor().Compress(&packed, interleaved.data(), 5000, 1, 16, 8);
  ASSERT_GT(written, 0);
  EXPECT_EQ(written, static_cast<int64_t>(packed.bytes.size()));
  std::vector<double> out(5000);
  ZnxBufferSink sink(out.data(), 5000 * 8);
  EXPECT_EQ(ZnxArrayCompressor().Decompress(&sink, packed.bytes.data(), written), written);
  EXPECT_EQ(sink.GetFill(), 5000 * 8);
  // Element 4999 came from source index 2 × 4999 = 9998.
  EXPECT_EQ(out[4999], 9998.0);

  // A sink that stops taking bytes makes the result negative.
  Collect stingy;
  stingy.limit = 10;
  // With only 10 bytes accepted, the packed output cannot be written and Compress returns a
  // negative number.
  EXPECT_LT(ZnxArrayCompressor().Compress(&stingy, interleaved.data(), 10000, 1, 0, 8), 0);
  // A buffer too small for the inflated bytes refuses the rest.
  ZnxBufferSink small(out.data(), 100);
  // 100 bytes hold only 12 doubles, so decompression stops, the sink reports overflow, and the
  // result is not positive.
  EXPECT_LE(ZnxArrayCompressor().Decompress(&small, packed.bytes.data(), written), 0);
  EXPECT_TRUE(small.Overflowed());
  // Null data writes nothing and returns 0.
  EXPECT_EQ(ZnxArrayCompressor().Compress(&packed, nullptr, 5, 1, 0, 8), 0);
}

TEST(ZnxArrayCompressorTest, InflatesExactlyIntoTheCallersBufferWithOneKeptState) {
  // 300,000 bytes: more than one 64 KiB step, so the inflate state is refilled several times.
  std::vector<uint32_t> values(75000);
  // Varied values, so the data does not shrink to almost nothing when compressed.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint32_t>(i * 2654435761u >> 7);
  const int64_t size = static_cast<int64_t>(values.size() * 4);
  struct Collect : ZnxByteSink {
    std::string bytes;
    int64_t Write(const void* p, int64_t n) override {
      bytes.append(static_cast<const char*>(p), static_cast<size_t>(n));
      return n;
    }
  } packed;
  ASSERT_GT(ZnxArrayCompressor().Compress(&packed, values.data(), 75000, 1, 0, 4), 0);
  const std::string& z = packed.bytes;
  std::string corrupt = z;
  // Flips bits in one byte in the middle of the packed stream.
  corrupt[z.size() / 2] = static_cast<char>(corrupt[z.size() / 2] ^ 0x55);

  struct Case {
    const char* what;
    std::string stored;
    int64_t size;
    bool ok;
  };
  const Case cases[] = {
      {"exact", z, size, true},
      {"the stream holds more than the array", z, size - 1, false},
      {"the stream holds less than the array", z, size + 1, false},
      {"bytes after the stream's end", z + "x", size, false},
      {"stream cut short", z.substr(0, z.size() - 5), size, false},
      {"damaged", corrupt, size, false},
      {"exact again after failures", z, size, true},
  };
  // One compressor for all cases: each call starts from a reset state.
  ZnxArrayCompressor inflater;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sixteen 0xEE guard bytes sit past the requested size to catch any write beyond it.
    std::vector<uint8_t> out(static_cast<size_t>(c.size) + 16, 0xEE);
    // Succeeds only when the stream inflates to exactly size bytes and ends exactly at the end of
    // the stored bytes.
    EXPECT_EQ(inflater.InflateExactly(out.data(), c.size, c.stored.data(), static_cast<int64_t>(c.stored.size())),
              c.ok);
    if (c.ok) {
      EXPECT_EQ(std::memcmp(out.data(), values.data(), static_cast<size_t>(size)), 0);
    }
    // Nothing is written past the size given.
    for (size_t k = static_cast<size_t>(c.size); k < out.size(); ++k) ASSERT_EQ(out[k], 0xEE);
  }
  uint8_t one = 0;
  // A zero-byte target and a null source are both refused.
  EXPECT_FALSE(inflater.InflateExactly(&one, 0, z.data(), static_cast<int64_t>(z.size())));
  EXPECT_FALSE(inflater.InflateExactly(&one, 1, nullptr, 10));
}

}  // namespace

#include "sdk/io/znx_test_user_stream.h"

namespace {

TEST(ZnxFieldStreamWriteTest, HostStreamsAndEncryptedMemory) {
  ZnxTestUserStream host;
  {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    // The two true arguments are the same positions that differ between MemoryWriter's
    // CreateMemory and the encrypted CreateMemory below. The reader then reports the stream as
    // encrypted.
    ASSERT_TRUE(w.CreateStreamWithHeader(&host, nullptr, nullptr, true, true, nullptr)) << status.GetErrorString();
    w.WriteStringField("Where", "host");
    ASSERT_TRUE(w.Close());
  }
  ASSERT_FALSE(host.mBytes.empty());
  // Rewinds the host stream so the reader starts at the header that was written.
  host.mPosition = 0;
  {
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenStream(&host, nullptr)) << status.GetErrorString();
    EXPECT_TRUE(r.IsEncrypted());
    EXPECT_STREQ(r.ReadStringField("Where"), "host");
  }
  // An encrypted file written to memory keeps its last block when the memory is handed back.
  std::string bytes;
  {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    ZnxFileHeaderInfo info;
    // The encrypted-memory case passes true as the second-to-last argument, where MemoryWriter
    // passes false. The stream fills info with the version it chose, 7500 here.
    ASSERT_TRUE(w.CreateMemory(ZnxMalloc(1), 0, nullptr, true, true, &info));
    EXPECT_EQ(info.mFileVersion, 7500);
    w.WriteStringField("Where", "memory");
    void* block = nullptr;
    int64_t size = 0;
    // Close hands back the block and its size, and the test owns the block from then on, hence the
    // copy and the ZnxFree.
    ASSERT_TRUE(w.Close(&block, &size));
    bytes.assign(static_cast<const char*>(block), static_cast<size_t>(size));
    ZnxFree(block);
  }
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size()))) << status.GetErrorString();
  EXPECT_STREQ(r.ReadStringField("Where"), "memory");
}

}  // namespace

TEST(ZnxFieldStreamWriteTest, AVersionOfTheOtherRecordWidthIsRefused) {
  // A narrow stream asked for 6000 would write the normalised 7500 with 32-bit record
  // headers: a file that no reader opens. The request fails before anything is created.
  ZnxTestFolder folder;
  struct Case {
    bool mWide;
    int32_t mVersion;
    const char* mMessage;
  };
  // The message names the version after normalisation: narrow 6000 and 7600 both become 7500, and
  // wide 7000 becomes 7100.
  const Case cases[] = {{false, 6000, "File version 7500 needs 64-bit record headers"},
                        {false, 7600, "File version 7500 needs 64-bit record headers"},
                        {true, 6100, "File version 6100 needs 32-bit record headers"},
                        {true, 7000, "File version 7100 needs 32-bit record headers"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mVersion);
    ZnxStatus status;
    ZnxFieldStream w(&status, c.mWide);
    const std::string path = folder.Sub("refused.znx");
    EXPECT_FALSE(w.CreateFile(path.c_str(), nullptr, c.mVersion, true, false));
    EXPECT_STREQ(status.GetErrorString(), c.mMessage);
    // The refusal happens before the file is created, so nothing exists at the path.
    EXPECT_FALSE(std::ifstream(path).good());
    ZnxFileHeaderInfo info;
    info.mFileVersion = c.mVersion;
    void* block = ZnxMalloc(1);
    // The memory form is refused the same way, and the block still belongs to the caller.
    ASSERT_FALSE(w.CreateMemory(block, 0, nullptr, true, false, &info));
    ZnxFree(block);  // refused before the stream took the buffer over
  }
  ZnxStatus status;
  ZnxFieldStream narrow(&status, false);
  // A narrow stream with a version before 7 is accepted and closes normally.
  EXPECT_TRUE(narrow.CreateFile(folder.Sub("fits.znx").c_str(), nullptr, 6100, true, false))
      << status.GetErrorString();
  EXPECT_TRUE(narrow.Close());
}
