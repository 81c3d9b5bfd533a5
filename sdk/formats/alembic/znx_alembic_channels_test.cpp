// The importer as the cache object meets it: opened on an archive of the independent writer,
// its wrapped objects' answers (animated, sample count, time range) and its point-cache
// channels, by name, count, size and sample.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/znx_alembic_importer.h"
#include "sdk/formats/alembic/znx_alembic_object_wrapper.h"
#include "sdk/formats/alembic/znx_alembic_test_support.h"

namespace {

class AlembicObjectsTest : public ::testing::TestWithParam<const char*> {};

// Every wrapped object answers as numpy's model of its sampling source says.
TEST_P(AlembicObjectsTest, WrappersAnswerFromTheirSamplingSource) {
  ALEMBIC_NEED_FIXTURES();
  const std::string archive = std::string(GetParam()) + ".abc";
  const AlembicExpected e(archive);
  ZnxAlembicImporter importer;
  ASSERT_TRUE(importer.Open(AlembicFixture(archive).c_str()));
  int checked = 0;
  for (int32_t i = 0; i < importer.GetObjectCount(); ++i) {
    const ZnxAlembicObjectHandle* handle = importer.GetHandle(i);
    const std::string key = "objects|" + handle->GetObjectReader()->fullName;
    if (!e.Has(key + "|sample_count")) continue;
    ++checked;
    EXPECT_EQ(handle->IsAnimated(), e.Text(key + "|animated") == "true") << key;
    EXPECT_EQ(handle->GetSampleCount(), uint32_t(e.Number(key + "|sample_count"))) << key;
    EXPECT_NEAR(handle->GetStartTime().GetSecondDouble(), e.Number(key + "|start_seconds"), 1e-9) << key;
    EXPECT_NEAR(handle->GetEndTime().GetSecondDouble(), e.Number(key + "|end_seconds"), 1e-9) << key;
  }
  EXPECT_TRUE(checked > 0 || e.Has("expect"));
}

// Every animated property is a channel with the sizes of its type.
TEST_P(AlembicObjectsTest, ChannelsAreTheAnimatedProperties) {
  ALEMBIC_NEED_FIXTURES();
  const std::string archive = std::string(GetParam()) + ".abc";
  const AlembicExpected e(archive);
  ZnxAlembicImporter importer;
  ASSERT_TRUE(importer.Open(AlembicFixture(archive).c_str()));
  EXPECT_EQ(importer.GetChannelCount(), 0);
  for (int i = 0; e.Has("channels") && i < e.Count("channels"); ++i) {
    const std::string key = "channels|" + std::to_string(i);
    const std::string name = e.Text(key + "|name");
    int32_t index = -1;
    ASSERT_TRUE(importer.GetChannelIndex(name.c_str(), index)) << name;
    ZnxString got;
    ASSERT_TRUE(importer.GetChannelName(index, got)) << name;
    EXPECT_STREQ(got.CStr(), e.Text(key + "|property").c_str());
    EXPECT_EQ(importer.GetChannelSampleCount(index), int32_t(e.Number(key + "|samples"))) << name;
    EXPECT_EQ(importer.GetChannelElementSize(index), int32_t(e.Number(key + "|element_size"))) << name;
    EXPECT_EQ(importer.GetChannelExtent(index), int32_t(e.Number(key + "|extent"))) << name;
    EXPECT_EQ(importer.GetChannelValueCount(index), int32_t(e.Number(key + "|value_count"))) << name;
    EXPECT_EQ(importer.IsChannelFloat(index), e.Text(key + "|is_float") == "true") << name;
    // The time range is the object's.
    const std::string object = "objects|" + name.substr(0, name.rfind('['));
    ZnxTime start(-1), end(-1);
    importer.GetChannelTimeRange(index, start, end);
    EXPECT_NEAR(start.GetSecondDouble(), e.Number(object + "|start_seconds"), 1e-9) << name;
    EXPECT_NEAR(end.GetSecondDouble(), e.Number(object + "|end_seconds"), 1e-9) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AlembicObjectsTest,
                         ::testing::Values("cube", "cube_deform", "nested_sampling", "late_start", "camera_mesh",
                                           "selfbnds_animated", "custom_channel", "topology_change", "acyclic",
                                           "tiny_step", "materials", "rotate_z", "cyclic", "layout_limits", "nan_step"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

class AlembicChannelTest : public ::testing::Test {
 protected:
  void Open(const char* archive) {
    ASSERT_TRUE(mImporter.Open(AlembicFixture(archive).c_str()));
    ASSERT_TRUE(mImporter.Open(AlembicFixture(archive).c_str())) << "a second open of the same archive";
  }
  ZnxAlembicImporter mImporter;
};

TEST_F(AlembicChannelTest, PositionsOfADeformingMesh) {
  ALEMBIC_NEED_FIXTURES();
  Open("cube_deform.abc");
  const AlembicExpected e("cube_deform.abc");
  int32_t index = -1, again = -1;
  ASSERT_TRUE(mImporter.GetChannelIndex("/xf/shape[P]", index));
  ASSERT_TRUE(mImporter.GetChannelIndex("/xf/shape[P]", again));
  EXPECT_EQ(again, index);
  // .selfBnds and P: the animated properties of the mesh.
  EXPECT_EQ(mImporter.GetChannelCount(), 2);
  EXPECT_EQ(mImporter.GetChannelSampleCount(index), 48);
  EXPECT_EQ(mImporter.GetChannelElementSize(index), 12);
  EXPECT_EQ(mImporter.GetChannelExtent(index), 3);
  EXPECT_EQ(mImporter.GetChannelValueCount(index), 8);
  EXPECT_TRUE(mImporter.IsChannelFloat(index));
  // The points of the sample nearest to 0.5 s: sample 12, whose Y is scaled by 1 + 0.5 sin(pi/2).
  std::vector<float> points(24, -7.0f);
  ASSERT_TRUE(mImporter.ReadChannelSample(index, points.data(), 8, ZnxTime(ZnxTime::kOneSecond / 2)));
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(points[size_t(3 * i)], e.Number("objects|/xf/shape|control_points|" + std::to_string(i) + "|0"));
    EXPECT_FLOAT_EQ(points[size_t(3 * i + 1)],
                    float(e.Number("objects|/xf/shape|control_points|" + std::to_string(i) + "|1") * 1.5));
  }
  // A count other than the points' leaves the buffer as it was.
  std::vector<float> untouched(27, -7.0f);
  EXPECT_FALSE(mImporter.ReadChannelSample(index, untouched.data(), 9, ZnxTime(0)));
  EXPECT_EQ(untouched, std::vector<float>(27, -7.0f));
  // Asking another object's channel and then this index answers for this one.
  int32_t other = -1;
  ASSERT_TRUE(mImporter.GetChannelIndex("/xf/shape[.selfBnds]", other));
  EXPECT_NE(other, index);
  EXPECT_EQ(mImporter.GetChannelElementSize(other), 48);
  EXPECT_EQ(mImporter.GetChannelElementSize(index), 12);
  EXPECT_FALSE(mImporter.ReadChannelSample(other, points.data(), 1, ZnxTime(0))) << "bounds are no positions";
}

TEST_F(AlembicChannelTest, NamesThatNameNoChannel) {
  ALEMBIC_NEED_FIXTURES();
  Open("cube_deform.abc");
  int32_t index = -1;
  // No object current yet: every query fails.
  EXPECT_EQ(mImporter.GetChannelSampleCount(0), 0);
  EXPECT_FALSE(mImporter.ReadChannelSample(0, nullptr, 0, ZnxTime(0)));
  // An object without a property part: an index that names no channel.
  ASSERT_TRUE(mImporter.GetChannelIndex("/xf/shape", index));
  ZnxString name("unchanged");
  EXPECT_FALSE(mImporter.GetChannelName(index, name));
  EXPECT_STREQ(name.CStr(), "unchanged");
  EXPECT_EQ(mImporter.GetChannelSampleCount(index), 0);
  float buffer[24] = {};
  EXPECT_FALSE(mImporter.ReadChannelSample(index, buffer, 8, ZnxTime(0)));
  ZnxTime start(-5), end(-5);
  mImporter.GetChannelTimeRange(index, start, end);
  EXPECT_EQ(start.Get(), -5);
  // No such object: false, and no entry is added (the next name takes the next index).
  EXPECT_FALSE(mImporter.GetChannelIndex("/nothing[P]", index));
  EXPECT_FALSE(mImporter.GetChannelIndex("", index));
  EXPECT_FALSE(mImporter.GetChannelIndex(nullptr, index));
  // A ']' before the last '[': the whole name is the object path, which is none.
  EXPECT_FALSE(mImporter.GetChannelIndex("/xf/shape]P[", index));
  int32_t next = -1;
  ASSERT_TRUE(mImporter.GetChannelIndex("/xf/shape[P]", next));
  EXPECT_EQ(next, 1);
  // An index outside the table names no channel of the current object.
  EXPECT_EQ(mImporter.GetChannelSampleCount(99), 0);
  EXPECT_EQ(mImporter.GetChannelSampleCount(-1), 0);
}

TEST_F(AlembicChannelTest, OtherKindsAnswerButDoNotRead) {
  ALEMBIC_NEED_FIXTURES();
  Open("custom_channel.abc");
  int32_t index = -1;
  ASSERT_TRUE(mImporter.GetChannelIndex("/mesh[temperature]", index));
  EXPECT_EQ(mImporter.GetChannelSampleCount(index), 12);
  EXPECT_EQ(mImporter.GetChannelExtent(index), 1);
  EXPECT_EQ(mImporter.GetChannelElementSize(index), 4);
  EXPECT_EQ(mImporter.GetChannelValueCount(index), 0);
  float buffer[8] = {};
  EXPECT_FALSE(mImporter.ReadChannelSample(index, buffer, 8, ZnxTime(0)));
}

TEST_F(AlembicChannelTest, ATopologyChangeFailsTheReadOfTheOtherCount) {
  ALEMBIC_NEED_FIXTURES();
  Open("topology_change.abc");
  int32_t index = -1;
  ASSERT_TRUE(mImporter.GetChannelIndex("/mesh[P]", index));
  EXPECT_EQ(mImporter.GetChannelValueCount(index), 8);
  std::vector<float> buffer(27, 3.0f);
  const ZnxTime second(ZnxTime::kOneSecond / 24);
  EXPECT_FALSE(mImporter.ReadChannelSample(index, buffer.data(), 8, second));
  EXPECT_EQ(buffer, std::vector<float>(27, 3.0f));
  ASSERT_TRUE(mImporter.ReadChannelSample(index, buffer.data(), 9, second));
  EXPECT_FLOAT_EQ(buffer[26], 2.0f);
}

}  // namespace
