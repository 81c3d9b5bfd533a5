/*
 * Checks the generator against an independent Python model over 32 values for each of three seeds.
 * Also checks that reseeding restarts a sequence, and the ranges of the float and double forms,
 * including the process-wide generator's.
 */
#include "uikit/render/random_generator.h"

#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace Calyxa::Render {
namespace {

TEST(RandomGeneratorTest, SequencesEqualTheIndependentModel) {
  const std::string model = std::string(VISTREL_TESTDATA_DIR) + "/random_model.py";
  for (uint32_t seed : {0u, 1u, 123456789u}) {
    SCOPED_TRACE(seed);
    const Testing::ChildResult expected =
        Testing::RunChildProcess({Testing::Python3(), model, std::to_string(seed), "32"});
    // A model that cannot run fails the test here rather than skipping it.
    ASSERT_EQ(expected.ExitCode, 0) << "python3 could not run the model";
    RandomGenerator generator(seed);
    std::ostringstream ours;
    for (int i = 0; i < 32; ++i) ours << generator.NextUInt() << "\n";
    EXPECT_EQ(ours.str(), expected.Output);
  }
  // Seed 0 leaves every word 0: the first value is 0xFFFFFFFE - 362436.
  RandomGenerator zero(0);
  EXPECT_EQ(zero.NextUInt(), 4294604858u);
}

// b starts from another seed and must still reach a's first value once reseeded with 42. a must
// return to that value after having drawn twice.
TEST(RandomGeneratorTest, SeedingRestartsTheSequence) {
  RandomGenerator a(42), b(7);
  const uint32_t first = a.NextUInt();
  a.NextUInt();
  b.Seed(42);
  EXPECT_EQ(b.NextUInt(), first);
  a.Seed(42);
  EXPECT_EQ(a.NextUInt(), first);
}

TEST(RandomGeneratorTest, FloatAndDoubleRanges) {
  RandomGenerator generator(123456789);
  for (int i = 0; i < 10000; ++i) {
    const float f = generator.NextFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    const double d = generator.NextDouble();
    ASSERT_GE(d, 0.0);
    // Strictly below 1, unlike NextFloat, whose largest value, (2^24 - 1) / (2^24 - 1), reaches 1.
    ASSERT_LT(d, 1.0);
  }
  const double g = RandomGenerator::GlobalNextDouble();
  EXPECT_GE(g, 0.0);
  EXPECT_LT(g, 1.0);
}

}  // namespace
}  // namespace Calyxa::Render
