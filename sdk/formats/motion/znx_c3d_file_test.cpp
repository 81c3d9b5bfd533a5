// The C3D file layer against bytes built by hand and by a Python writer of the public format
// description (testdata/c3d_files.py), which also decodes what our writer writes: number
// layouts, header and parameter records, points, and the C3D motion file through the importer
// and the writer base.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_tool.h"
#include "sdk/formats/motion/znx_c3d_motion_file.h"
#include "sdk/formats/motion/znx_marker_test_scene.h"

namespace {

constexpr const char* kDecoderPython = "/usr/bin/python3";

std::string Script() { return std::string(VISTREL_TESTDATA_DIR) + "/c3d_files.py"; }

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

std::vector<uint8_t> FloatBytes(float value) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &value, 4);
  return out;
}

// A C3D file object over a file of the test's bytes.
class LayerFile : public ZnxC3dMotionFile {
 public:
  LayerFile() : ZnxC3dMotionFile(nullptr) {}
  using ZnxC3dFile::ReadHeader;
  bool OpenBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return Open(path.c_str(), "rb");
  }
};

// A header block: words little-endian (or big-endian for SGI), floats as given, and the start of
// the parameter block after it.
std::vector<uint8_t> HeaderBlock(int processor, int points, int first, int last, std::vector<uint8_t> scale,
                                 std::vector<uint8_t> rate) {
  std::vector<uint8_t> block(1024, 0);
  auto word = [&](int at, int value) {
    if (processor == 3) {
      block[at] = uint8_t(value >> 8);
      block[at + 1] = uint8_t(value);
    } else {
      block[at] = uint8_t(value);
      block[at + 1] = uint8_t(value >> 8);
    }
  };
  block[0] = 2;
  block[1] = 0x50;
  word(2, points);
  word(6, first);
  word(8, last);
  std::memcpy(&block[12], scale.data(), 4);
  word(16, 3);
  std::memcpy(&block[20], rate.data(), 4);
  // The parameter section's processor byte, read by the layer at offset 515.
  block[512] = 1;
  block[513] = 0x50;
  block[515] = uint8_t(83 + processor);
  return block;
}

class C3dLayerTest : public MotionTest {};

TEST_F(C3dLayerTest, DecFloatsAndProcessorConversions) {
  const struct {
    float value;
    std::vector<uint8_t> dec;
  } cases[] = {
      {1.0f, Bytes({0x80, 0x40, 0x00, 0x00})},
      {-0.0f, Bytes({0, 0, 0, 0})},
      {0.0f, Bytes({0, 0, 0, 0})},
      {-1.0f, Bytes({0x80, 0xC0, 0x00, 0x00})},
      // 0.14490029 is 0x3E1460BE: bytes BE 60 14 3E, DEC 14 3F BE 60.
      {0.14490029f, Bytes({0x14, 0x3F, 0xBE, 0x60})},
  };
  for (const auto& c : cases) {
    uint8_t out[4];
    ZnxC3dFile::EncodeDecFloat(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.dec) << c.value;
    uint8_t back[4];
    std::memcpy(back, out, 4);
    ZnxC3dFile::ConvertFloat(back, ZnxC3dFile::eDec, ZnxC3dFile::eIntel);
    float read;
    std::memcpy(&read, back, 4);
    EXPECT_EQ(read, c.value == 0.0f ? 0.0f : c.value) << c.value;
  }
  // SGI floats are big-endian; Intel to SGI and back is the identity.
  for (float value : {3.5f, -1234.25f, 1e-3f}) {
    std::vector<uint8_t> bytes = FloatBytes(value);
    uint8_t b[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
    ZnxC3dFile::ConvertFloat(b, ZnxC3dFile::eSgi, ZnxC3dFile::eIntel);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), bytes) << value;
    ZnxC3dFile::ConvertFloat(b, ZnxC3dFile::eIntel, ZnxC3dFile::eDec);
    ZnxC3dFile::ConvertFloat(b, ZnxC3dFile::eDec, ZnxC3dFile::eSgi);
    ZnxC3dFile::ConvertFloat(b, ZnxC3dFile::eSgi, ZnxC3dFile::eIntel);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), bytes) << value;
  }
}

TEST_F(C3dLayerTest, HeaderWordsScaleAndRate) {
  const struct {
    int processor;
    std::vector<uint8_t> scale, rate;
    float wantScale, wantRate;
  } cases[] = {
      {1, FloatBytes(0.0f), FloatBytes(0.001f), 0.1449f, 30.0f},
      {1, FloatBytes(1000.0f), FloatBytes(1000.0f), 0.1449f, 30.0f},
      {1, FloatBytes(999.0f), FloatBytes(0.002f), 999.0f, 0.002f},
      {1, FloatBytes(-1.0f), FloatBytes(120.0f), -1.0f, 120.0f},
      {2, Bytes({0, 0, 0, 0}), Bytes({0xF0, 0x43, 0, 0}), 0.1449f, 120.0f},
      {3, Bytes({0xBF, 0x80, 0, 0}), Bytes({0x42, 0x70, 0, 0}), -1.0f, 60.0f},
  };
  int index = 0;
  for (const auto& c : cases) {
    LayerFile file;
    ASSERT_TRUE(file.OpenBytes(mFolder.Sub("h" + std::to_string(index++) + ".c3d"),
                               HeaderBlock(c.processor, 0x0102, 0x0203, 0x0304, c.scale, c.rate)));
    ASSERT_TRUE(file.ReadProcessorType());
    EXPECT_EQ(file.fileProcessor, c.processor);
    ASSERT_TRUE(file.ReadHeader()) << index;
    // The words are swapped in an SGI file only, so each reads as written.
    EXPECT_EQ(file.pointCount, 0x0102);
    EXPECT_EQ(file.firstFrame, 0x0203);
    EXPECT_EQ(file.lastFrame, 0x0304);
    EXPECT_EQ(file.parameterStart, 2);
    EXPECT_EQ(file.scale, c.wantScale) << index;
    EXPECT_EQ(file.frameRate, c.wantRate) << index;
  }
  // No 0x5 key nibble; last frame before the first.
  std::vector<uint8_t> noKey = HeaderBlock(1, 1, 1, 1, FloatBytes(-1), FloatBytes(30));
  noKey[1] = 0x40;
  std::vector<uint8_t> backwards = HeaderBlock(1, 1, 5, 4, FloatBytes(-1), FloatBytes(30));
  for (const auto& bytes : {noKey, backwards, std::vector<uint8_t>(600, 0)}) {
    LayerFile file;
    ASSERT_TRUE(file.OpenBytes(mFolder.Sub("bad.c3d"), bytes));
    file.ReadProcessorType();
    EXPECT_FALSE(file.ReadHeader());
  }
}

// A parameter section of the given records after a header block.
std::vector<uint8_t> SectionFile(const std::vector<uint8_t>& records) {
  std::vector<uint8_t> bytes = HeaderBlock(1, 1, 1, 1, FloatBytes(-1), FloatBytes(30));
  bytes.resize(516);
  bytes.insert(bytes.end(), records.begin(), records.end());
  bytes.resize(bytes.size() + 4, 0);
  return bytes;
}

TEST_F(C3dLayerTest, ParameterRecordsAndValues) {
  // A byte parameter holding 7; a locked float; a 2 x 2 int16 (file dimensions 2, 2); a record
  // whose offset leaves out its last element; a dimension product far beyond its record.
  const std::vector<uint8_t> records = Bytes({
      1, 0xFE, 'G', 3, 0, 0,                                        // group 2 "G", no description
      4, 2, 'B', 'Y', 'T', 'E', 7, 0, 1, 0, 7, 1, 'd',              // byte 7, description "d"
      0xFC, 2, 'L', 'O', 'C', 'K', 9, 0, 4, 0, 0, 0, 0x80, 0x3F, 0,  // locked float 1.0
      3, 2, 'I', 'N', 'T', 15, 0, 2, 2, 2, 2, 1, 0, 2, 0, 3, 0, 4, 0, 0,
      3, 2, 'C', 'U', 'T', 7, 0, 2, 1, 3, 5, 0,                      // offset covers one element of 3
      3, 2, 'B', 'I', 'G', 6, 0, 4, 2, 255, 255, 0,                  // 255 x 255 floats in 4 bytes
      0, 0});
  LayerFile file;
  ASSERT_TRUE(file.OpenBytes(mFolder.Sub("params.c3d"), SectionFile(records)));
  ASSERT_TRUE(file.ReadProcessorType());
  ASSERT_TRUE(file.ReadHeader());
  ASSERT_TRUE(file.GoToBlock(1));
  ASSERT_TRUE(file.Skip(4));
  std::map<std::string, ZnxC3dParameter*> read;
  std::vector<std::string> order;
  while (ZnxC3dParameter* parameter = file.ReadParameter()) {
    order.push_back(parameter->name);
    read[parameter->name] = parameter;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"G", "BYTE", "LOCK", "INT", "CUT", "BIG"}));
  EXPECT_TRUE(read["G"]->IsGroup());
  EXPECT_EQ(read["G"]->id, -2);
  EXPECT_EQ(read["BYTE"]->value->GetInt32(), 1) << "a byte parameter is 0 or 1";
  EXPECT_STREQ(read["BYTE"]->description, "d");
  EXPECT_EQ(read["LOCK"]->locked, 1);
  EXPECT_EQ(read["LOCK"]->value->GetDouble(), 1.0);
  const ZnxC3dValue* matrix = read["INT"]->value;
  ASSERT_EQ(matrix->GetDimensionCount(), 2);
  EXPECT_EQ(matrix->GetElementInt64(3), 4);
  EXPECT_EQ(read["CUT"]->value->GetElementCount(), 1);
  EXPECT_EQ(read["CUT"]->value->GetInt64(), 5);
  EXPECT_EQ(read["BIG"]->value->GetElementCount(), 0) << "no more elements than the record holds";
  for (auto& [name, parameter] : read) ZnxDelete(parameter);
}

TEST_F(C3dLayerTest, ValueTextRowsAndWrittenDimensions) {
  const int32_t row[2] = {2, 5};
  ZnxC3dValue* value = ZnxC3dValue::Create(ZnxC3dValue::kCharacter, 2, row);
  ASSERT_NE(value, nullptr);
  ZnxC3dValue* first = value->CreateRowView(0);
  ZnxC3dValue* second = value->CreateRowView(1);
  first->SetText("abc", 5);
  second->SetText("de\x90z", 5);
  EXPECT_EQ(std::string(value->GetText(), 10), "abc  de   ");
  EXPECT_EQ(value->CreateRowView(2), nullptr);
  ZnxDelete(first);
  ZnxDelete(second);
  ZnxDelete(value);

  // A value of one dimension of size 1 is written with a dimension count of 0 and reads back
  // as one element.
  const std::string path = mFolder.Sub("written.c3d");
  {
    LayerFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    file.WriteRepeated(0, 4);
    ZnxC3dParameter parameter;
    parameter.SetName("ONE");
    parameter.id = 1;
    const int32_t one = 1;
    parameter.SetValue(ZnxC3dValue::Create(ZnxC3dValue::kInt16, 1, &one));
    parameter.value->SetInt64(-7);
    ASSERT_TRUE(file.WriteParameter(parameter));
    ASSERT_TRUE(file.Close());
  }
  const std::string bytes = mFolder.ReadFile(path);
  EXPECT_EQ(bytes.substr(4), std::string("\x03\x01ONE\x07\x00\x02\x00\xF9\xFF\x00", 12));
}

TEST_F(C3dLayerTest, PointLayoutsAndValidity) {
  std::vector<uint8_t> bytes = HeaderBlock(1, 2, 1, 1, FloatBytes(0.5f), FloatBytes(30));
  // Integer points: (2, -4, 6) x 0.5, flag byte 0x80 on the second.
  for (int flag : {0x05, 0x85}) {
    for (int v : {2, -4, 6}) {
      bytes.push_back(uint8_t(v));
      bytes.push_back(uint8_t(v >> 8));
    }
    bytes.push_back(3);
    bytes.push_back(uint8_t(flag));
  }
  LayerFile file;
  ASSERT_TRUE(file.OpenBytes(mFolder.Sub("points.c3d"), bytes));
  ASSERT_TRUE(file.ReadProcessorType() && file.ReadHeader());
  file.unitFactor = 0.1;
  ASSERT_TRUE(file.GoToBlock(2));
  ZnxC3dPoint a, b;
  ASSERT_TRUE(file.ReadPoint(a) && file.ReadPoint(b));
  EXPECT_DOUBLE_EQ(a.y, -4 * 0.5 * 0.1);
  EXPECT_EQ(a.valid, 1);
  EXPECT_EQ(a.cameraMask, 5);
  EXPECT_DOUBLE_EQ(a.residual, 0.3);
  EXPECT_EQ(b.valid, 0);

  // Floating points: a fourth value of 40000 has bit 15 set, -1 too, 0.5 not.
  std::vector<uint8_t> floats = HeaderBlock(1, 3, 1, 1, FloatBytes(-1.0f), FloatBytes(30));
  for (float w : {40000.0f, -1.0f, 0.5f}) {
    for (float v : {1.0f, 2.0f, 3.0f, w}) {
      const std::vector<uint8_t> f = FloatBytes(v);
      floats.insert(floats.end(), f.begin(), f.end());
    }
  }
  LayerFile floating;
  ASSERT_TRUE(floating.OpenBytes(mFolder.Sub("floats.c3d"), floats));
  ASSERT_TRUE(floating.ReadProcessorType() && floating.ReadHeader() && floating.GoToBlock(2));
  int32_t valid[3];
  for (int32_t& v : valid) {
    ZnxC3dPoint p;
    ASSERT_TRUE(floating.ReadPoint(p));
    v = p.valid;
  }
  EXPECT_EQ(std::vector<int32_t>(valid, valid + 3), (std::vector<int32_t>{0, 0, 1}));
  ZnxC3dPoint past;
  EXPECT_FALSE(floating.ReadPoint(past));
}

// ---- the motion file through the importer and the writer base ------------------------------

class C3dMotionTest : public MarkerSceneTest {
 protected:
  void SetUp() override {
    MarkerSceneTest::SetUp();
    mHavePython = access(kDecoderPython, X_OK) == 0;
    if (mHavePython) {
      std::string out;
      ASSERT_TRUE(ZnxRunTool({kDecoderPython, Script(), "write", mFolder.Path()}, out)) << out;
    }
  }
  void FreshScene() {
    mScene->Destroy();
    mScene = ZnxScene::Create(mManager, "read");
  }
  // The Python reading of a file: its lines, each cut into words.
  std::vector<std::vector<std::string>> Decode(const std::string& path) {
    std::string out;
    EXPECT_TRUE(ZnxRunTool({kDecoderPython, Script(), "read", path}, out)) << out;
    return MotionTestLines(out);
  }
  static const std::vector<std::string>* Line(const std::vector<std::vector<std::string>>& lines,
                                              const std::string& first, const std::string& second = "") {
    for (const auto& line : lines) {
      if (line[0] == first && (second.empty() || (line.size() > 1 && line[1] == second))) return &line;
    }
    return nullptr;
  }
  ZnxVector4 Key(const char* node, const char* take, int32_t frame) const {
    ZnxVector4 v;
    for (int32_t c = 0; c < 3; ++c) {
      ZnxAnimCurve* curve = Curve(node, false, c, take);
      v[c] = curve && curve->KeyGetCount() > frame ? curve->KeyGetValue(frame) : NAN;
    }
    return v;
  }
  float Hidden(const char* node, const char* take, int32_t frame) const {
    ZnxNode* n = Node(node);
    ZnxAnimCurveNode* curveNode =
        n && n->GetMarker() ? n->GetMarker()->GetOcclusionProperty().GetCurveNodeForStack(Stack(take), false) : nullptr;
    ZnxAnimCurve* curve = curveNode ? curveNode->GetCurve(0) : nullptr;
    return curve && curve->KeyGetCount() > frame ? curve->KeyGetValue(frame) : NAN;
  }
  // Markers m000, m001 ... at one frame, in a fresh scene.
  void SetUpManyMarkers(int32_t count) {
    MakeTake();
    for (int32_t i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "m%03d", i);
      AddMarker(mReference, name, {{double(i), 0, 0, 0}});
    }
  }
  // The file point (x, y, z) of the Python fixtures' sample frames.
  static ZnxVector4 Sample(int32_t point, int32_t frame, double step = 1.0) {
    return ZnxVector4(10.0 * point + frame * step, -5.0 * point + 0.5 * frame, 3.0 + point - 0.25 * frame, 0.0);
  }

  bool mHavePython = false;
};

TEST_F(C3dMotionTest, FilesInTheThreeLayoutsImport) {
  if (!mHavePython) GTEST_SKIP() << "python3 is not installed";
  // Intel, metres, floats: x 100 cm with SDK (x, y, z) = (-X, Z, Y).
  ASSERT_TRUE(ImportFile(mFolder.Sub("intel_metres.c3d"))) << mStatus;
  ASSERT_NE(Node("C3D:optical"), nullptr);
  for (int32_t f = 0; f < 3; ++f) {
    const ZnxVector4 file = Sample(0, f, 0.5), key = Key("A", "intel_metres", f);
    EXPECT_NEAR(key[0], -file[0] * 100.0, 1e-3) << f;
    EXPECT_NEAR(key[1], file[2] * 100.0, 1e-3) << f;
    EXPECT_NEAR(key[2], file[1] * 100.0, 1e-3) << f;
  }
  EXPECT_EQ(mSettings->GetDoubleProp(kFrameRate, 0), 100.0);
  // The first frame is 1: the take starts one period in (divided in single precision).
  ZnxTime first;
  first.SetSecondDouble(1.0f / 100.0f);
  EXPECT_EQ(Curve("A", false, 0, "intel_metres")->KeyGetTime(0).Get(), first.Get());
  // B is invalid in frame 2: hidden, at its frame 1 position.
  EXPECT_EQ(Hidden("B", "intel_metres", 2), 1.0f);
  EXPECT_NEAR(Key("B", "intel_metres", 2)[0], -Sample(1, 1, 0.5)[0] * 100.0, 1e-3);

  // DEC floats in millimetres; the point marked invalid in frame 2 is hidden.
  FreshScene();
  ASSERT_TRUE(ImportFile(mFolder.Sub("dec_float.c3d"))) << mStatus;
  EXPECT_NEAR(Key("T10", "dec_float", 3)[0], -Sample(2, 3)[0] * 0.1, 1e-5);
  EXPECT_NEAR(Key("LFHD", "dec_float", 1)[1], Sample(0, 1)[2] * 0.1, 1e-5);
  EXPECT_EQ(Hidden("RFHD", "dec_float", 2), 1.0f);
  EXPECT_EQ(Hidden("RFHD", "dec_float", 1), 0.0f);

  // SGI words, the integer layout at scale 0.1, analog words after each frame, and X_SCREEN
  // "-X": the map (-1, 3, 2) gives (X, Z, Y).
  FreshScene();
  ASSERT_TRUE(ImportFile(mFolder.Sub("sgi_integer.c3d"))) << mStatus;
  // Within one step of the integers (0.1 mm).
  for (int32_t f = 0; f < 3; ++f) {
    const ZnxVector4 file = Sample(0, f), key = Key("Hip", "sgi_integer", f);
    EXPECT_NEAR(key[0], file[0] * 0.1, 0.01) << f;
    EXPECT_NEAR(key[1], file[2] * 0.1, 0.01) << f;
    EXPECT_NEAR(key[2], file[1] * 0.1, 0.01) << f;
  }
  EXPECT_EQ(Hidden("Knee", "sgi_integer", 2), 1.0f);
}

// Analog channels in millivolts (an ANALOG group's UNITS "mV", as files with EMG have) leave the
// points in the POINT group's unit: millimetres (0.1 cm) and metres (100 cm), with the ANALOG
// group ahead of the POINT group in the second file.
TEST_F(C3dMotionTest, OnlyThePointGroupsUnitsMeasureMarkers) {
  if (!mHavePython) GTEST_SKIP() << "python3 is not installed";
  const struct {
    const char* take;
    double centimetresPerUnit;
  } cases[] = {{"emg_millimetres", 0.1}, {"emg_metres", 100.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.take);
    FreshScene();
    ASSERT_TRUE(ImportFile(mFolder.Sub(std::string(c.take) + ".c3d"))) << mStatus;
    for (int32_t f = 0; f < 2; ++f) {
      const ZnxVector4 file = Sample(1, f), key = Key("B", c.take, f);
      EXPECT_NEAR(key[0], -file[0] * c.centimetresPerUnit, 1e-4) << f;
      EXPECT_NEAR(key[1], file[2] * c.centimetresPerUnit, 1e-4) << f;
      EXPECT_NEAR(key[2], file[1] * c.centimetresPerUnit, 1e-4) << f;
    }
  }
}

TEST_F(C3dMotionTest, LabelsPrefixesAndTimeCode) {
  if (!mHavePython) GTEST_SKIP() << "python3 is not installed";
  ASSERT_TRUE(ImportFile(mFolder.Sub("actor.c3d"))) << mStatus;
  EXPECT_NE(Node("LFHD"), nullptr);
  EXPECT_NE(Node("y_RFHD"), nullptr) << "the first prefix goes, later colons become _";
  FreshScene();
  // USES_PREFIXES with the actor-prefix option (which the reader sets) keeps the prefix.
  ASSERT_TRUE(ImportFile(mFolder.Sub("prefixes.c3d"))) << mStatus;
  EXPECT_NE(Node("Bob_LFHD"), nullptr);
  FreshScene();
  ASSERT_TRUE(ImportFile(mFolder.Sub("unlabelled.c3d"))) << mStatus;
  EXPECT_NE(Node("M37"), nullptr);
  EXPECT_NE(Node("0038"), nullptr);
  EXPECT_NE(Node("0039"), nullptr);
  FreshScene();
  ASSERT_TRUE(ImportFile(mFolder.Sub("locked_long_name.c3d"))) << mStatus;
  EXPECT_NE(Node("first"), nullptr);
  EXPECT_NE(Node("late"), nullptr) << "records after a locked group and a long name stay in step";
  FreshScene();
  // First frame 31 at 30 per second, then the time code 0:00:02 frame 15 of the default mode.
  ASSERT_TRUE(ImportFile(mFolder.Sub("timecode.c3d"))) << mStatus;
  ZnxTime code;
  code.SetTime(0, 0, 2, 15, 0, 0);
  ZnxTime first;
  first.SetSecondDouble(float(31) / 30.0f);
  EXPECT_EQ(mSettings->GetTimeProp(kStart, ZnxTime(0)).Get(), first.Get() + code.Get());
  FreshScene();
  ASSERT_TRUE(ImportFile(mFolder.Sub("timecode_short.c3d"))) << mStatus;
  EXPECT_EQ(mSettings->GetTimeProp(kStart, ZnxTime(0)).Get(), first.Get());
}

TEST_F(C3dMotionTest, DamagedFilesFailAndAddNothing) {
  if (!mHavePython) GTEST_SKIP() << "python3 is not installed";
  const std::string whole = mFolder.ReadFile(mFolder.Sub("dec_float.c3d"));
  // Cut in the frames, in the parameters, in the header; no points at all.
  std::string noPoints = whole;
  noPoints[2] = noPoints[3] = 0;
  for (const std::string& bytes : {whole.substr(0, whole.size() - 10), whole.substr(0, 530), whole.substr(0, 100), noPoints}) {
    FreshScene();
    EXPECT_FALSE(Import("damaged.c3d", bytes)) << bytes.size();
    EXPECT_EQ(mStatus, "File is corrupted (or invalid)");
    EXPECT_EQ(Node("C3D:optical"), nullptr);
  }
}

TEST_F(C3dMotionTest, WrittenFileDecodesAsTheFormatSays) {
  if (!mHavePython) GTEST_SKIP() << "python3 is not installed";
  // Three markers over ten frames, the float layout (the C3D writer's choice), marker B hidden
  // in frame 4.
  const char* names[3] = {"A", "Bee", "C"};
  for (int32_t m = 0; m < 3; ++m) {
    std::vector<ZnxVector4> frames;
    for (int32_t f = 0; f < 10; ++f) {
      frames.push_back(ZnxVector4(1.0 + m + 0.5 * f, -2.0 * m + 0.25 * f, 3.0 - f, (m == 1 && f == 4) ? 1.0 : 0.0));
    }
    AddMarker(mReference, names[m], frames);
  }
  ExportRange(10);
  mSettings->SetBoolProp(ZnxMotionOptions::kExportC3DRealFormat, true);
  const std::string path = mFolder.Sub("written.c3d");
  ASSERT_TRUE(WriteWith<ZnxC3dMotionFile>(path, "wb")) << mStatus;
  const auto lines = Decode(path);
  ASSERT_NE(Line(lines, "word1"), nullptr);
  EXPECT_EQ((*Line(lines, "word1"))[1], "0x5002");
  EXPECT_EQ((*Line(lines, "processor"))[1], "2") << "byte 515 is 0x55";
  EXPECT_EQ(mFolder.ReadFile(path)[515], '\x55');
  EXPECT_EQ((*Line(lines, "points"))[1], "3");
  EXPECT_EQ((*Line(lines, "scale"))[1], "-1");
  EXPECT_EQ((*Line(lines, "key"))[1], "12345");
  const auto* group = Line(lines, "group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ((*group)[1], "POINT");
  EXPECT_EQ(group->back(), "first");
  const auto* labels = Line(lines, "parameter", "LABELS");
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ((*labels)[4], "4,3") << "rows of the longest name and its end";
  const auto* dataStart = Line(lines, "parameter", "DATA_START");
  ASSERT_NE(dataStart, nullptr);
  const int32_t block = std::stoi((*dataStart)[6]);
  EXPECT_EQ(std::stoi((*Line(lines, "data_start"))[1]), block);
  EXPECT_EQ(std::stoi((*Line(lines, "first_data_byte"))[1]), (block - 1) * 512);
  EXPECT_EQ(std::stoi((*Line(lines, "section_blocks"))[1]), block - 2);
  int32_t frames = 0;
  for (const auto& line : lines) {
    if (line[0] != "frame") continue;
    const int32_t f = std::stoi(line[1]);
    for (int32_t m = 0; m < 3; ++m) {
      const double x = 1.0 + m + 0.5 * f, y = -2.0 * m + 0.25 * f, z = 3.0 - f;
      // Millimetres, (-x, z, y) of the scene.
      EXPECT_NEAR(std::stod(line[2 + 4 * m]), -x * 10, 1e-4);
      EXPECT_NEAR(std::stod(line[3 + 4 * m]), z * 10, 1e-4);
      EXPECT_NEAR(std::stod(line[4 + 4 * m]), y * 10, 1e-4);
      EXPECT_EQ(line[5 + 4 * m], (m == 1 && f == 4) ? "0" : "1");
    }
    ++frames;
  }
  EXPECT_EQ(frames, 10);

  // Read back: the same positions, B hidden in frame 4.
  FreshScene();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  EXPECT_NEAR(Key("Bee", "written", 7)[1], -2.0 + 0.25 * 7, 1e-5);
  EXPECT_NEAR(Key("C", "written", 9)[2], 3.0 - 9, 1e-5);
  EXPECT_EQ(Hidden("Bee", "written", 4), 1.0f);
}

TEST_F(C3dMotionTest, IntegerLayoutStartFramesAndManyLabels) {
  // A hidden sample at exactly 0.5 is written valid, 0.6 invalid.
  AddMarker(mReference, "A", {{12.345, -6.789, 0.01, 0.5}, {100, 200, -300, 0.6}});
  ExportRange(2);
  mSettings->SetBoolProp(ZnxMotionOptions::kExportC3DRealFormat, false);
  const std::string path = mFolder.Sub("integer.c3d");
  ASSERT_TRUE(WriteWith<ZnxC3dMotionFile>(path, "wb")) << mStatus;
  FreshScene();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  const float step = 0.014490029f;
  EXPECT_NEAR(Key("A", "integer", 0)[0], 12.345, step);
  EXPECT_NEAR(Key("A", "integer", 0)[1], -6.789, step);
  EXPECT_NEAR(Key("A", "integer", 0)[2], 0.01, step);
  EXPECT_EQ(Hidden("A", "integer", 0), 0.0f);
  EXPECT_EQ(Hidden("A", "integer", 1), 1.0f);

  // The first frame is start x rate to the nearest integer, halves up.
  for (const auto& [seconds, first] : std::vector<std::pair<double, int32_t>>{{2.5, 75}, {2.51, 75}, {2.517, 76}}) {
    ZnxTime start;
    start.SetSecondDouble(seconds);
    mSettings->SetTimeProp(ZnxMotionOptions::kExportStart, start);
    ASSERT_TRUE(WriteWith<ZnxC3dMotionFile>(path, "wb")) << mStatus;
    const std::string bytes = mFolder.ReadFile(path);
    EXPECT_EQ(uint8_t(bytes[6]) | uint8_t(bytes[7]) << 8, first) << seconds;
  }

  // 300 markers: LABELS and LABELS2 (DESCRIPTIONS likewise), every name back.
  mScene->Destroy();
  mScene = ZnxScene::Create(mManager, "many");
  SetUpManyMarkers(300);
  ExportRange(1);
  const std::string many = mFolder.Sub("many.c3d");
  ASSERT_TRUE(WriteWith<ZnxC3dMotionFile>(many, "wb")) << mStatus;
  if (mHavePython) {
    const auto lines = Decode(many);
    EXPECT_EQ((*Line(lines, "parameter", "LABELS"))[4], "5,255");
    EXPECT_EQ((*Line(lines, "parameter", "LABELS2"))[4], "5,45");
    EXPECT_EQ((*Line(lines, "parameter", "DESCRIPTIONS"))[4], "32,255");
    EXPECT_EQ((*Line(lines, "parameter", "DESCRIPTIONS2"))[4], "32,45");
  }
  FreshScene();
  ASSERT_TRUE(ImportFile(many)) << mStatus;
  EXPECT_EQ(Node("C3D:optical")->GetChildCount(), 300);
  EXPECT_NE(Node("m000"), nullptr);
  EXPECT_NE(Node("m299"), nullptr);
}

}  // namespace
