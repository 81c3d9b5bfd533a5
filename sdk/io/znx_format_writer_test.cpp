#include "sdk/io/znx_format_writer.h"

#include <gtest/gtest.h>

namespace {

class ProbeWriter : public ZnxFormatWriter {
 public:
  ProbeWriter() : ZnxFormatWriter(nullptr, 4, nullptr) {}
  using ZnxFormatWriter::FileCreate;
  bool FileCreate(const char*) override { return true; }
  bool FileClose() override { return true; }
  bool IsFileOpen() override { return false; }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument*) override { return true; }
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}
};

TEST(ZnxFormatWriter, StartsWithTheDefaultsAndKeepsWhatIsSet) {
  ProbeWriter writer;
  EXPECT_STREQ(writer.GetVersionName(), "");
  EXPECT_EQ(writer.GetPivotConversionRate(), 0.0);
  EXPECT_EQ(writer.GetExportValue(), 0);
  EXPECT_EQ(writer.GetIOSettings(), nullptr);
  EXPECT_EQ(writer.GetId(), 4);
  EXPECT_FALSE(writer.FileCreate(static_cast<ZnxUserStream*>(nullptr), nullptr));
  EXPECT_FALSE(writer.SupportsStreams());
  EXPECT_TRUE(writer.SetVersionName("ZNX201600"));
  EXPECT_STREQ(writer.GetVersionName(), "ZNX201600");
  EXPECT_TRUE(writer.SetVersionName(nullptr));
  EXPECT_STREQ(writer.GetVersionName(), "");
}

}  // namespace
