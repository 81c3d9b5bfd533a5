#include "uikit/orl/as3/classes/toplevel/toplevel_functions.h"

#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class TopLevelFunctionsTest : public Testing::VMTest {
 protected:
  // The writes one call of the function made to the trace output.
  std::vector<std::string> Call(const char* name, std::vector<Value> args) {
    output.lines.clear();
    for (size_t i = 0; i < kTopLevelFunctionCount; ++i) {
      if (std::string(kTopLevelFunctions[i].name) != name) continue;
      Value function, result;
      function.SetThunk(&kTopLevelFunctions[i]);
      vm->ExecuteValue(function, Value(), result, unsigned(args.size()), args.data());
    }
    std::vector<std::string> writes;
    for (const auto& line : output.lines) {
      EXPECT_EQ(line.kind, VMOutput::Kind_Trace);
      writes.push_back(line.text);
    }
    return writes;
  }
};

TEST_F(TopLevelFunctionsTest, TraceAndPrintWriteOneLineInPieces) {
  using Writes = std::vector<std::string>;
  EXPECT_EQ(Call("trace", {StrValue("a"), StrValue("b")}), (Writes{"a b\n"}));
  EXPECT_EQ(Call("print", {Value(int32_t(1)), Value(), Value::GetNull(), Value(0.5)}), (Writes{"1 undefined null 0.5\n"}));
  EXPECT_EQ(Call("trace", {}), (Writes{"\n"}));
  const std::string long4999(4999, 'x');
  const Writes pieces = Call("trace", {StrValue(long4999.c_str())});
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 1999u);
  EXPECT_EQ(pieces[1].size(), 1999u);
  EXPECT_EQ(pieces[2], std::string(1001, 'x') + "\n");
  // A two-byte character across the cut goes whole into the next piece.
  const std::string accented = std::string(1998, 'y') + "\xC3\xA9" + "z";
  const Writes cut = Call("trace", {StrValue(accented.c_str())});
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], std::string(1998, 'y'));
  EXPECT_EQ(cut[1], "\xC3\xA9z\n");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
