// The ASCII form under an application that took a comma-decimal locale for itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

// The base fixture is expected to put a comma-decimal locale in effect for each test; mFolder
// gives the scratch folder that holds the scene file.
class CommaDecimalLocale : public ZnxCommaDecimalLocaleTest {
 protected:
  ZnxTestFolder mFolder;
};

TEST_F(CommaDecimalLocale, AsciiNumbersKeepThePointAndReadBack) {
  char probe[16];
  // Probing printf first keeps the two failures apart: once this assertion passes, any comma in
  // place of a point below comes from the stream, not from a locale that never took effect.
  std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "the locale is in effect";

  // The values include negatives and exponents, because a decimal comma would run into the comma
  // that separates values in the ASCII form.
  const float floats[] = {1.5f, -0.25f, 3.0e-5f};
  const double doubles[] = {2.25, -1234.5625, 6.02214076e23};
  const std::string path = mFolder.Sub("scene.znx");
  {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    // The third argument false selects the ASCII form; the writer closes at the end of this scope,
    // before the file is read back as text.
    ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, false, false, nullptr));
    w.BeginField("Scalars");
    w.WriteFloat(1.5f);
    w.WriteDouble(-2.75);
    w.EndField();
    w.BeginField("Floats");
    w.WriteFloatArray(3, floats);
    w.EndField();
    w.BeginField("Doubles");
    w.WriteDoubleArray(3, doubles);
    w.EndField();
    ASSERT_TRUE(w.Close());
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
  }
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // If the locale leaked in, 1.5 would print as 1,5 and could not be told from two values; the
  // other checks also pin the exponent spellings 3e-05 and e+23.
  EXPECT_NE(text.find("Scalars: 1.5,-2.75"), std::string::npos) << text;
  EXPECT_NE(text.find("1.5,-0.25,3e-05"), std::string::npos) << text;
  EXPECT_NE(text.find("2.25,-1234.5625,6.02214076e+23"), std::string::npos) << text;

  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(path.c_str())) << status.GetErrorString();
  ASSERT_TRUE(r.OpenField("Scalars"));
  EXPECT_EQ(r.GetRemainingValueCount(), 2);
  // Exact equality: the ASCII round trip must return the same values, not just close ones.
  EXPECT_EQ(r.ReadFloat(), 1.5f);
  EXPECT_EQ(r.ReadDouble(), -2.75);
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Floats"));
  int32_t count = 0;
  const float* readFloats = r.ReadFloatArray(&count);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readFloats[i], floats[i]) << i;
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Doubles"));
  const double* readDoubles = r.ReadDoubleArray(&count);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readDoubles[i], doubles[i]) << i;
  r.CloseField();
}

}  // namespace
