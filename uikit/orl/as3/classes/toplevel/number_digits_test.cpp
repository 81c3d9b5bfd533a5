// Number's digits methods against Python's formatting of the same doubles (testdata/
// digits_model.py): toFixed, toExponential and toPrecision for every count they accept.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/number_classes.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

class NumberDigitsTest : public Testing::VMTest {
 protected:
  const MethodThunkEntry* Method(const char* name) {
    for (size_t i = 0; i < kNumberMethodCount; ++i) {
      if (std::string(kNumberMethods[i].name) == name) return &kNumberMethods[i];
    }
    ADD_FAILURE() << "Number has no " << name;
    return nullptr;
  }
  std::string Digits(const MethodThunkEntry* method, double value, uint32_t digits) {
    Value function, result;
    function.SetThunk(method);
    Value arg(digits);
    vm->ExecuteValue(function, Value(value), result, 1, &arg);
    if (vm->IsExceptionPending()) return "#" + std::to_string(TakeErrorId());
    return result.IsString() ? result.AsString().ToCStr() : "<none>";
  }
};

TEST_F(NumberDigitsTest, AgreesWithPythonsFormatting) {
  const Calyxa::Testing::ChildResult model =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/digits_model.py"});
  ASSERT_EQ(model.ExitCode, 0) << model.Output;
  const MethodThunkEntry* methods[3] = {Method("toFixed"), Method("toExponential"), Method("toPrecision")};
  ASSERT_TRUE(methods[0] && methods[1] && methods[2]);
  std::istringstream lines(model.Output);
  size_t checked = 0;
  int mismatches = 0;
  for (std::string line; std::getline(lines, line) && mismatches < 10;) {
    std::istringstream fields(line);
    std::string hex, letter, expected;
    uint32_t digits = 0;
    fields >> hex >> letter >> digits >> expected;
    const double value = std::bit_cast<double>(uint64_t(std::stoull(hex, nullptr, 16)));
    const MethodThunkEntry* method = methods[letter == "f" ? 0 : letter == "E" ? 1 : 2];
    const std::string got = Digits(method, value, digits);
    if (got != expected) {
      ++mismatches;
      ADD_FAILURE() << method->name << "(" << digits << ") of " << hex << ": " << got << ", Python " << expected;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 126000u);
}

TEST_F(NumberDigitsTest, CountsOutsideTheRangeRaise) {
  EXPECT_EQ(Digits(Method("toFixed"), 1.5, 21), "#1002");
  EXPECT_EQ(Digits(Method("toExponential"), 1.5, 21), "#1002");
  EXPECT_EQ(Digits(Method("toPrecision"), 1.5, 0), "#1002");
  EXPECT_EQ(Digits(Method("toPrecision"), 1.5, 22), "#1002");
  // A negative count wraps to a large one.
  EXPECT_EQ(Digits(Method("toFixed"), 1.5, uint32_t(-1)), "#1002");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
