#include "sdk/foundation/znx_text_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "platform/machine_skip_test_support.h"

namespace {

// What printf writes for the format and the value (the test runs in the "C" locale).
std::string Printf(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(ZnxTextFileWriter, NumbersAsPrintfWritesThem) {
  ZnxTestFolder dir;
  const std::string path = dir.Sub("numbers.txt");
  const double values[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1e-7, 123456789.125, 1e300, -1e-300, 0.5e-6, 2.0 / 3.0,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  std::string expected;
  ZnxTextFileWriter file;
  ASSERT_TRUE(file.Open(path.c_str()));
  for (const double v : values) {
    file.Fixed(v).Char(' ').Fixed(v, 2).Char(' ').General(v, 10).Char(' ').General(v, 17).Char('\n');
    expected += Printf("%lf", v) + " " + Printf("%.2f", v) + " " + Printf("%.10g", v) + " " + Printf("%.17g", v) + "\n";
  }
  file.Int(-9223372036854775807LL - 1).Char(' ').Int(0).Char(' ').Int(42).Text("\n");
  expected += "-9223372036854775808 0 42\n";
  // More text than the buffer holds goes through in pieces.
  const std::string wide(200000, 'x');
  file.Text(wide);
  expected += wide;
  EXPECT_FALSE(file.Failed());
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.ReadFile(path), expected);
  // A precision whose text would not fit takes the shortest form that reads back the same.
  ASSERT_TRUE(file.Open(path.c_str()));
  file.Fixed(1e300, 200);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir.ReadFile(path), Printf("%.17g", 1e300));
}

TEST(ZnxTextFileWriter, AFailedWriteIsKept) {
  ZnxTextFileWriter file;
  // Nothing open: writes go nowhere, a close fails.
  file.Text("lost");
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(file.Open("/nonexistent/folder/file.txt"));
  struct stat info {};
  if (stat("/dev/full", &info) != 0) GTEST_SKIP() << kMachineSkip << "no /dev/full";
  ASSERT_TRUE(file.Open("/dev/full"));
  file.Text(std::string(100000, 'y'));
  EXPECT_TRUE(file.Failed()) << "the buffer's first write failed";
  EXPECT_FALSE(file.Close());
  // A small text fails at the close.
  ASSERT_TRUE(file.Open("/dev/full"));
  file.Text("short");
  EXPECT_FALSE(file.Failed());
  EXPECT_FALSE(file.Close());
}

}  // namespace
