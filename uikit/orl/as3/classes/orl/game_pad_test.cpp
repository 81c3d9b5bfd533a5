// calyxa.orl.GamePad's codes: PAD_NONE 0, every button a distinct code in 0xFF00-0xFF1B (PAD_START
// the free 0xFF01), supportsAnalogEvents true.

#include "uikit/orl/as3/classes/orl/game_pad.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace Calyxa::Orl::AS3 {
namespace {

using GamePadTest = Testing::VMTest;

TEST_F(GamePadTest, CodesAreDistinctAndAnalogEventsSupported) {
  // Looks the class up by its qualified name; a null result ends the test.
  Class* pad = vm->GetClassTraits(vm->MakeString("calyxa.orl.GamePad"), nullptr);
  ASSERT_TRUE(pad);
  std::set<uint32_t> seen;
  for (unsigned i = 0; i < kGamePadCodeCount; ++i) {
    Value v;
    // Each constant is read by the name at the same index as in the header's table, so a name
    // missing from the member entries fails here.
    ASSERT_TRUE(pad->GetProperty(Public(kGamePadCodeNames[i]), v)) << kGamePadCodeNames[i];
    const uint32_t code = v.AsUInt();
    if (i == 0) {
      EXPECT_EQ(code, 0u);
    } else {
      EXPECT_GE(code, 0xFF00u);
      EXPECT_LE(code, 0xFF1Bu);
      // Codes are dense: button i holds 0xFF00 + (i - 1), so PAD_START at index 2 holds 0xFF01.
      EXPECT_EQ(code, 0xFF00u + (i - 1)) << kGamePadCodeNames[i];
    }
    seen.insert(code);
  }
  // An equal size proves that no two names share a code.
  EXPECT_EQ(seen.size(), size_t(kGamePadCodeCount));
  Value lt;
  pad->GetProperty(Public("PAD_LT"), lt);
  // PAD_LT, the last index 28, gives 0xFF00 + 27 = 0xFF1B = 65307.
  EXPECT_EQ(lt.AsUInt(), 65307u);
  Value result;
  pad->CallProperty(Public("supportsAnalogEvents"), result, 0, nullptr);
  EXPECT_TRUE(result.ToBoolean());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
