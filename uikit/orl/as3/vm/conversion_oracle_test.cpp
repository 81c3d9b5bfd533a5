// The conversions against independent oracles: node (the ECMAScript rules the VM's conversions
// follow) and a Python transcription of the number-to-text steps. Each runs whenever its
// interpreter is installed; the cases where the VM differs from ECMAScript on purpose are never
// sent to node (they are rows of the conversion tables).

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace Calyxa::Orl::AS3 {
namespace {

// A program counts as installed when "<program> --version" exits with 0. When it does not, the
// calling test skips instead of failing.
bool Installed(const char* program) {
  return Calyxa::Testing::RunChildProcess({program, "--version"}).ExitCode == 0;
}

// Writes the 64 raw bits as 16 lowercase hex digits so every double travels exactly, including -0,
// infinities and NaN payloads; e.g. 1.0 gives "3ff0000000000000".
std::string Hex(double d) {
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof(bits));
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

double FromBits(uint64_t bits) {
  double d = 0;
  std::memcpy(&d, &bits, sizeof(d));
  return d;
}

// A file in the temporary folder for the length of one check.
class TempFile {
 public:
  // mkstemp creates a unique file, and the descriptor is closed at once; the file is then reopened
  // by path and written one entry per line. Answer line i therefore matches input line i.
  explicit TempFile(const std::vector<std::string>& lines) {
    char name[] = "/tmp/as3_oracle_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << '\n';
  }
  // The file is removed when the object goes out of scope, after the child process has finished
  // reading it.
  ~TempFile() { std::remove(path.c_str()); }
  std::string path;
};

std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  // getline drops the final newline without producing an empty last entry, so the count equals the
  // number of lines printed.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Script(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/" + name; }

// ASCII text as a JSON string.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

using ConversionOracleTest = Testing::VMTest;

TEST_F(ConversionOracleTest, Int32AndUInt32AgreeWithNode) {
  if (!Installed("node")) GTEST_SKIP() << "node is not installed";
  // The fixed seed makes the same 100000 values on every run, so a failure can be reproduced.
  std::mt19937_64 random(20240611);
  // Zeros of both signs, halves whose truncation direction matters, infinities and NaN.
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, INFINITY, -INFINITY, NAN};
  // Around 2^31, 2^32 and 2^53, with both signs: the offsets cover halves and whole steps on
  // either side of each wrap point.
  for (double anchor : {2147483648.0, 4294967296.0, 9007199254740992.0}) {
    for (double sign : {1.0, -1.0}) {
      for (double offset : {-2.5, -1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5, 2.5}) values.push_back(sign * (anchor + offset));
      // The neighbouring doubles just inside and just outside each anchor.
      values.push_back(std::nextafter(sign * anchor, 0.0));
      values.push_back(std::nextafter(sign * anchor, sign * INFINITY));
    }
  }
  std::uniform_real_distribution<double> halves(-1e7, 1e7);
  while (values.size() < 100000) {
    const uint64_t bits = random();
    // The value's position picks among four shapes in turn: raw bit patterns (which include NaNs,
    // infinities and subnormals), x.5 values within ±1e7, wide magnitudes, and 64-bit integers
    // divided by 1 to 1000.
    switch (values.size() % 4) {
      case 0:
        values.push_back(FromBits(bits));
        break;
      case 1:
        values.push_back(std::floor(halves(random)) + 0.5);
        break;
      case 2:  // magnitudes from 1 to 2^64, where the wrap-around happens
        // bits >> 11 keeps 53 bits, and dividing by 2^53 gives a fraction in [0, 1). Adding 1 and
        // scaling by 2^0 to 2^63 spreads the magnitudes, and the lowest bit picks the sign.
        values.push_back(std::ldexp(double(bits >> 11) / 9007199254740992.0 + 1.0, int(random() % 64)) *
                         ((bits & 1) ? -1.0 : 1.0));
        break;
      default:
        values.push_back(double(int64_t(bits)) / double(1 + (random() % 1000)));
        break;
    }
  }
  std::vector<std::string> lines;
  for (double d : values) lines.push_back(Hex(d));
  TempFile file(lines);
  // Each answer line is expected as "<int32> <uint32>" for the matching input line; ours is
  // formatted the same way before the texts are compared.
  const auto result = Calyxa::Testing::RunChildProcess({"node", Script("conversions.js"), "int32", file.path});
  ASSERT_EQ(result.ExitCode, 0);
  const std::vector<std::string> answers = OutputLines(result.Output);
  // The counts must match before answers[i] is indexed.
  ASSERT_EQ(answers.size(), values.size());
  size_t failures = 0;
  // Stops after 10 mismatches so that a broken conversion does not flood the output; a failed
  // conversion call aborts the test at once.
  for (size_t i = 0; i < values.size() && failures < 10; ++i) {
    int32_t i32 = 0;
    uint32_t u32 = 0;
    ASSERT_TRUE(Value(values[i]).ToInt32(i32));
    ASSERT_TRUE(Value(values[i]).ToUInt32(u32));
    const std::string ours = std::to_string(i32) + " " + std::to_string(u32);
    if (ours != answers[i]) {
      ++failures;
      ADD_FAILURE() << Hex(values[i]) << " (" << values[i] << "): " << ours << " against node's " << answers[i];
    }
  }
}

// Texts whose ECMAScript reading the VM shares: signed decimals with points and exponents,
// unsigned hexadecimal, "Infinity" forms, ASCII blanks around and junk after. Never a signed
// hexadecimal, a binary or octal prefix, or a negative zero without a blank after it.
std::vector<std::string> NumberTexts() {
  std::mt19937 random(1337);
  // The fixed seed makes the same 20000 texts on every run.
  auto pick = [&random](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  // The empty string appears three times out of nine, so most texts have no leading or trailing
  // blanks.
  const std::vector<std::string> blanks = {"", "", "", " ", "\t", "\n", "\r\n", "\v\f", "  "};
  // No "b", "o" or "x": after a zero they would make a prefix that ECMAScript reads.
  const std::vector<std::string> junk = {"", "", "", "", "px", "#", "a", "e", "e+", ",5", "_1", " 1", "..", "!"};
  const std::vector<std::string> infinities = {"Infinity", "+Infinity", "-Infinity", "infinity", "INFINITY", "Inf",
                                               "Infinit", "+infinity"};
  static const char* const kSigns[] = {"", "+", "-"};
  // Fixed edge texts: empty and blank-only input, lone signs and points, exponents without digits,
  // bare or invalid hexadecimal prefixes, leading zeros, and a long integer beyond double
  // precision.
  std::vector<std::string> texts = {"", " ", "0", "+0", ".", "+.", "e5", ".e5", "1.", ".5", "1.e5", "00012", "0x", "0X",
                                    "0x0", "0xG", "1e", "1e+", "1e-", "+", "-", "0.0000001", "123456789012345678901234567890"};
  while (texts.size() < 20000) {
    std::string text = pick(blanks);
    // One text in ten is an infinity spelling, one in ten is hexadecimal, and the rest are signed
    // decimals.
    const unsigned shape = random() % 10;
    if (shape == 0) {
      text += pick(infinities);
    } else if (shape == 1) {
      text += random() % 2 ? "0x" : "0X";
      const unsigned n = 1 + random() % 20;
      // The hexadecimal texts have 1 to 20 digits of mixed case and no sign.
      for (unsigned i = 0; i < n; ++i) text += "0123456789abcdefABCDEF"[random() % 22];
    } else {
      const int sign = int(random() % 3);  // none, '+', '-'
      std::string mantissa;
      const unsigned before = random() % 6;
      const unsigned after = random() % 6;
      for (unsigned i = 0; i < before; ++i) mantissa += char('0' + random() % 10);
      if (after || random() % 2) mantissa += '.';
      for (unsigned i = 0; i < after; ++i) mantissa += char('0' + random() % 10);
      // A mantissa with no digits is replaced with "1", so every decimal has at least one digit,
      // e.g. "1e5" instead of ".e5".
      if (mantissa.empty() || mantissa == ".") mantissa = "1";
      std::string exponent;
      if (random() % 3 == 0) {
        exponent = random() % 2 ? "e" : "E";
        exponent += kSigns[random() % 3];
        // Exponents run from 0 to 309, so some texts overflow to Infinity and some positive ones
        // underflow toward zero.
        exponent += std::to_string(random() % 310);
      }
      // True when the mantissa has no nonzero digit, e.g. "00.0".
      const bool zero = mantissa.find_first_of("123456789") == std::string::npos;
      // A negative zero reading is +0 here without a blank after it: never a negative zero, nor
      // an exponent that could underflow to one.
      if (sign == 2 && (zero || (!exponent.empty() && exponent.find('-') != std::string::npos))) continue;
      text += kSigns[sign] + mantissa + exponent;
    }
    // Junk follows the number and blanks follow the junk, so trailing junk can be separated from
    // the number by blanks or sit right against it.
    text += pick(junk);
    text += pick(blanks);
    texts.push_back(text);
  }
  return texts;
}

TEST_F(ConversionOracleTest, ToNumberAgreesWithNode) {
  if (!Installed("node")) GTEST_SKIP() << "node is not installed";
  const std::vector<std::string> texts = NumberTexts();
  std::vector<std::string> lines;
  // Texts are sent JSON-encoded, so texts holding "\n" or "\r\n" still fit on one line of the
  // file.
  for (const std::string& text : texts) lines.push_back(Json(text));
  TempFile file(lines);
  const auto result = Calyxa::Testing::RunChildProcess({"node", Script("conversions.js"), "number", file.path});
  ASSERT_EQ(result.ExitCode, 0);
  const std::vector<std::string> answers = OutputLines(result.Output);
  ASSERT_EQ(answers.size(), texts.size());
  size_t failures = 0;
  for (size_t i = 0; i < texts.size() && failures < 10; ++i) {
    double d = 0;
    ASSERT_TRUE(StrValue(texts[i].c_str()).ToNumber(d));
    // Any NaN is compared as "nan" because NaN bits may differ; every other result is compared by
    // exact bits, which tells -0 from +0.
    const std::string ours = std::isnan(d) ? "nan" : Hex(d);
    if (ours != answers[i]) {
      ++failures;
      ADD_FAILURE() << Json(texts[i]) << ": " << ours << " against node's " << answers[i];
    }
  }
}

TEST_F(ConversionOracleTest, EqualityAndOrderAgreeWithNode) {
  if (!Installed("node")) GTEST_SKIP() << "node is not installed";
  // 15 values compared pairwise in both orders gives 225 answer lines, row-major: a first, then b.
  const std::vector<Value> values = {Value(),        Value::GetNull(), Value(true),    Value(false),     Value(0.0),
                                     Value(-0.0),    Value(int32_t(1)), Value(NAN),    Value(INFINITY),  StrValue(""),
                                     StrValue("0"),  StrValue("1"),    StrValue("1.0"), StrValue(" 1 "), StrValue("abc")};
  // No file is passed, so the answers' order is tied to the order of this list.
  const auto result = Calyxa::Testing::RunChildProcess({"node", Script("conversions.js"), "compare"});
  ASSERT_EQ(result.ExitCode, 0);
  const std::vector<std::string> answers = OutputLines(result.Output);
  ASSERT_EQ(answers.size(), values.size() * values.size());
  size_t row = 0;
  for (size_t a = 0; a < values.size(); ++a) {
    for (size_t b = 0; b < values.size(); ++b, ++row) {
      bool equal = false;
      int less = 0;
      ASSERT_TRUE(Value::AbstractEquals(values[a], values[b], equal));
      ASSERT_TRUE(Value::Compare(values[a], values[b], less));
      // less prints 1 only for Compare_Less; every other result of Compare prints 0.
      const std::string ours = std::string(equal ? "1" : "0") + " " + (less == Value::Compare_Less ? "1" : "0");
      EXPECT_EQ(ours, answers[row]) << "values " << a << " and " << b;
    }
  }
}

TEST_F(ConversionOracleTest, NumberToStringAgreesWithTheStepsInPython) {
  if (!Installed(Calyxa::Testing::Python3())) GTEST_SKIP() << "python3 is not installed";
  std::mt19937_64 random(99);
  std::vector<double> values;
  // Exponents -330 to 310 give 641 powers, each with its two neighbours and its negation. pow(10,
  // -330) underflows to 0, whose upward neighbour is the smallest subnormal, and the top exponents
  // overflow to infinity.
  for (int e = -330; e <= 310; ++e) {
    const double p = std::pow(10.0, e);
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0));
    values.push_back(std::nextafter(p, INFINITY));
    values.push_back(-p);
  }
  // The mask keeps only the fraction bits with a zero exponent field, which gives subnormals (or
  // zero).
  for (int i = 0; i < 500; ++i) values.push_back(FromBits(random() & 0x000FFFFFFFFFFFFFull));  // subnormals
  std::uniform_real_distribution<double> wide(1e16, 1e21);
  // Large values up to 1e21.
  for (int i = 0; i < 1500; ++i) values.push_back(wide(random));
  std::uniform_real_distribution<double> decimals(0, 1000);
  for (int i = 0; i < 1500; ++i) {
    // Short decimals sums: where rounding remnants show.
    const double a = std::round(decimals(random) * 100) / 100;
    const double b = std::round(decimals(random) * 10) / 10;
    values.push_back(a + b);
    values.push_back(a * 3);
  }
  while (values.size() < 10000) values.push_back(FromBits(random()));
  std::vector<std::string> lines;
  for (double d : values) lines.push_back(Hex(d));
  TempFile file(lines);
  const auto result = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), Script("number_to_string.py"), file.path});
  ASSERT_EQ(result.ExitCode, 0);
  const std::vector<std::string> answers = OutputLines(result.Output);
  ASSERT_EQ(answers.size(), values.size());
  size_t failures = 0;
  for (size_t i = 0; i < values.size() && failures < 10; ++i) {
    char buffer[40];
    // The text is written into a 40-byte buffer and compared with the Python answer as a C string.
    NumberToString(buffer, sizeof(buffer), values[i]);
    if (answers[i] != buffer) {
      ++failures;
      ADD_FAILURE() << Hex(values[i]) << ": " << buffer << " against " << answers[i];
    }
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
