#include "sdk/cache/qv/qv_cache_file_iff_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_cache_file.h"
#include "sdk/cache/qv/qv_test_text.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

// What the independent reader makes of a data file ("bad: ..." on a malformed one).
std::string ReadWithPython(const std::string& path, int width) {
  std::string out;
  ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/vc_reader.py", path, std::to_string(width)}, out);
  return out;
}

std::string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct OwnedCache {
  qvCacheFile* file = qvCacheFile::Create();
  ~OwnedCache() { file->Release(); }
  qvCacheFile* operator->() const { return file; }
};

// Writes a one-file cache of two times and four channels, one of each array family, through the
// cache object's write path, and returns the data file's name.
std::string WriteOneFileCache(const ZnxTestFolder& folder, const char* format) {
  OwnedCache c;
  c->SetDirectory(QvText(folder.Sub("").c_str()));
  c->SetBaseName(QvText("take"));
  c->SetMode(qvCacheFile::kOneFile);
  qvCacheFileIffIO* io = ZnxNew<qvCacheFileIffIO>(1, QvText(format));
  c->SetIO(io);
  qvWString data;
  EXPECT_TRUE(c->DataFileName(data));
  EXPECT_TRUE(io->Open(data));
  EXPECT_TRUE(io->WriteHeader(QvText("0.1"), 0, 1));
  int32_t pts = 0, ids = 0, weights = 0, normals = 0;
  EXPECT_TRUE(c->AddChannel(QvText("pts"), QvText("Points"), qvCacheDoubleVectorArray, pts));
  EXPECT_TRUE(c->AddChannel(QvText("ids"), QvText("Ids"), qvCacheInt32Array, ids));
  EXPECT_TRUE(c->AddChannel(QvText("w"), QvText("Weights"), qvCacheFloatArray, weights));
  EXPECT_TRUE(c->AddChannel(QvText("n\xc3\xa9"), QvText("Normal"), qvCacheFloatVectorArray, normals));
  for (int32_t t : {0, 250}) {
    const double points[6] = {0.1 + t, -2.5, 1e-300, 3, 4, 5};
    const int32_t values[3] = {t, -7, 2147483647};
    const float w[1] = {0.1f};
    const float n[3] = {1, 0.5f, -0.25f};
    EXPECT_TRUE(c->BeginFrame(t));
    EXPECT_TRUE(c->WriteSamples(pts, t, points, 2));
    EXPECT_TRUE(c->WriteSamples(ids, t, values, 3));
    EXPECT_TRUE(c->WriteSamples(weights, t, w, 1));
    EXPECT_TRUE(c->WriteSamples(normals, t, n, 1));
    EXPECT_TRUE(c->EndFrame());
  }
  io->Close();
  return QvUtf8(data);
}

std::string Expected(int32_t t) {
  std::string pts = "pts 2 DVCA";
  for (double v : {0.1 + t, -2.5, 1e-300, 3.0, 4.0, 5.0}) pts += " " + Number("%.17g", v);
  return "PVCH\nTIME " + std::to_string(t) + "\n" + pts + "\nids 3 INTA " + std::to_string(t) +
         " -7 2147483647\nw 1 FBCA " + Number("%.9g", 0.1f) + "\nn\xc3\xa9 1 FVCA 1 0.5 -0.25\n";
}

}  // namespace

// Both formats' files, written through the cache object, are what an independent reader of the
// layout expects: the header group, then a group per time with its TIME and each channel's
// name, count and big-endian array.
TEST(QvCacheFileIffIO, WrittenFilesReadIndependently) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  for (auto [format, width, extension] : {std::tuple{"vcc", 4, ".vc"}, std::tuple{"vcx", 8, ".vcx"}}) {
    SCOPED_TRACE(format);
    ZnxTestFolder folder;
    const std::string path = WriteOneFileCache(folder, format);
    EXPECT_EQ(path, std::string(folder.Path()) + "/take" + extension);
    EXPECT_EQ(ReadWithPython(path, width), "CACH 0.1 0 1\n" + Expected(0) + Expected(250));
  }
}

// Reading back: frames found forward and after one rewind, channels by name, counts checked
// against the asked ones, and nothing changed by a refused read.
TEST(QvCacheFileIffIO, ReadsWhatItWrote) {
  for (const char* format : {"vcc", "vcx", "any"}) {
    SCOPED_TRACE(format);
    ZnxTestFolder folder;
    const std::string path = WriteOneFileCache(folder, format[2] == 'x' ? "vcx" : "vcc");
    qvCacheFileIffIO io(0, QvText(format));
    ASSERT_TRUE(io.Open(QvText(path.c_str())));
    EXPECT_EQ(QvUtf8(io.GetVersion()), "0.1");
    EXPECT_EQ(io.GetStartTime(), 0);
    EXPECT_EQ(io.GetEndTime(), 1);
    int32_t found = -1;
    ASSERT_TRUE(io.FindFrame(250, found));
    EXPECT_EQ(found, 250);
    ASSERT_TRUE(io.FindChannel(QvText("ids")));
    ASSERT_EQ(io.ReadElementCount(), 3);
    int32_t ids[3] = {};
    ASSERT_TRUE(io.ReadInt32Array(ids, 3));
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{250, -7, 2147483647}));
    // A name the group lacks ends the search at the group's end.
    EXPECT_FALSE(io.FindChannel(QvText("missing")));
    io.LeaveFrame();
    // An earlier time: found after one rewind.
    ASSERT_TRUE(io.FindFrame(0, found));
    EXPECT_EQ(found, 0);
    ASSERT_TRUE(io.FindChannel(QvText("pts")));
    ASSERT_EQ(io.ReadElementCount(), 2);
    double wrong[1] = {42};
    EXPECT_FALSE(io.ReadDoubleVectorArray(wrong, 1));
    EXPECT_EQ(wrong[0], 42);
    io.LeaveFrame();
    // A time between two stored ones is not there.
    EXPECT_FALSE(io.FindFrame(125, found));
    // Listing the file's contents frame by frame.
    ASSERT_TRUE(io.Rewind());
    std::vector<std::string> listed;
    while (io.EnterFrame()) {
      int32_t t = -1;
      EXPECT_TRUE(io.ReadTime(t));
      qvWString name;
      while (io.ReadChannelName(name)) {
        const int32_t count = io.ReadElementCount();
        std::vector<double> values(static_cast<size_t>(count) * 3);
        if (name == QvText("pts")) {
          EXPECT_TRUE(io.ReadDoubleVectorArray(values.data(), count));
        } else if (name == QvText("w")) {
          std::vector<float> w(1);
          EXPECT_TRUE(io.ReadFloatArray(w.data(), count));
          EXPECT_EQ(w[0], 0.1f);
        } else if (name == QvText("ids")) {
          std::vector<int32_t> ids(3);
          EXPECT_TRUE(io.ReadInt32Array(ids.data(), count));
        } else {
          std::vector<float> n(3);
          EXPECT_TRUE(io.ReadFloatVectorArray(n.data(), count));
          EXPECT_EQ(n, (std::vector<float>{1, 0.5f, -0.25f}));
        }
        listed.push_back(std::to_string(t) + " " + QvUtf8(name) + " " + std::to_string(count));
      }
      io.LeaveFrame();
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"0 pts 2", "0 ids 3", "0 w 1", "0 n\xc3\xa9 1", "250 pts 2",
                                                "250 ids 3", "250 w 1", "250 n\xc3\xa9 1"}));
    io.Close();
    EXPECT_FALSE(io.IsOpen());
  }
}

// The header rules: the first group must be a CACH one, and the extension follows the format.
// Files that cannot be opened, and empty names, give false.
TEST(QvCacheFileIffIO, HeadersAndExtensions) {
  EXPECT_EQ(QvUtf8(qvCacheFileIffIO(0, QvText("vcc")).GetExtension()), "vc");
  EXPECT_EQ(QvUtf8(qvCacheFileIffIO(0, QvText("other")).GetExtension()), "vc");
  EXPECT_EQ(QvUtf8(qvCacheFileIffIO(0, QvText("vcx")).GetExtension()), "vcx");

  ZnxTestFolder folder;
  const std::string path = folder.Sub("frames.vc");
  {
    qvCacheFileIffIO io(1, QvText("vcc"));
    ASSERT_TRUE(io.Open(QvText(path.c_str())));
    io.BeginFrame();
    EXPECT_TRUE(io.WriteTime(5));
    io.EndFrame();
  }
  qvCacheFileIffIO reader(0, QvText("vcc"));
  EXPECT_FALSE(reader.Open(QvText(path.c_str())));
  // An unknown format writing a new file takes the 64-bit build.
  const std::string wide = folder.Sub("wide.vc");
  {
    qvCacheFileIffIO io(1, QvText("other"));
    ASSERT_TRUE(io.Open(QvText(wide.c_str())));
    EXPECT_TRUE(io.WriteHeader(QvText("0.1"), 0, 1));
  }
  std::ifstream in(wide, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 4), "FOR8");
  // A missing file and a file of another kind open nothing.
  qvCacheFileIffIO none(0, QvText("vcc"));
  EXPECT_FALSE(none.Open(QvText(folder.Sub("absent.vc").c_str())));
  EXPECT_FALSE(none.IsOpen());
  // Nor does an empty name; a back end without an open file reads and writes nothing.
  EXPECT_FALSE(none.Open(QvText("")));
  int32_t time = 0;
  EXPECT_FALSE(none.ReadTime(time));
  EXPECT_FALSE(none.WriteTime(1));
  EXPECT_FALSE(none.FindFrame(0, time));
  EXPECT_FALSE(none.FindChannel(QvText("pts")));
  EXPECT_EQ(none.ReadElementCount(), 0);
  EXPECT_FALSE(none.ReadHeader());
  EXPECT_FALSE(none.EnterFrame());
  EXPECT_FALSE(none.Rewind());
  double value = 0;
  EXPECT_FALSE(none.WriteDoubleArray(&value, 1));
  EXPECT_FALSE(none.ReadDoubleArray(&value, 1));
  none.BeginFrame();
  none.EndFrame();
  none.LeaveFrame();
}
