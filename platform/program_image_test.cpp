#include "platform/program_image.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const char kConstant[] = "a constant table's text";
char gWritable[] = "a writable copy";

// Literals and constant tables are the program's constants; writable statics, the stack and
// the heap are not, since what they hold can change or go.
TEST(ProgramImageTest, ConstantsAreTheProgramsReadOnlyData) {
  EXPECT_TRUE(platform::IsInProgramConstants("a literal"));
  EXPECT_TRUE(platform::IsInProgramConstants(kConstant));
  EXPECT_FALSE(platform::IsInProgramConstants(gWritable));
  char onStack[16] = "on the stack";
  EXPECT_FALSE(platform::IsInProgramConstants(onStack));
  std::unique_ptr<char[]> onHeap(new char[16]);
  EXPECT_FALSE(platform::IsInProgramConstants(onHeap.get()));
  EXPECT_FALSE(platform::IsInProgramConstants(nullptr));
}

}  // namespace
