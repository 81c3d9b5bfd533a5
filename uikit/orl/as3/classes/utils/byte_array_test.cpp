#include "uikit/orl/as3/classes/utils/byte_array.h"

#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl::AS3 {
namespace {

class ByteArrayTest : public Testing::VMTest {
 protected:
  void TearDown() override {
    held.Reset();
    VMTest::TearDown();
  }
  ByteArrayInstance* Make() {
    vm->MakeByteArray(held);
    auto* bytes = held ? dynamic_cast<ByteArrayInstance*>(held.Get()) : nullptr;
    EXPECT_TRUE(bytes);
    return bytes;
  }
  uint32_t Read(const char* name) {
    Value out;
    EXPECT_TRUE(held->GetProperty(Public(name), out));
    uint32_t u = 0;
    EXPECT_TRUE(out.ToUInt32(u));
    return u;
  }
  GcPtr<Object> held;
};

TEST_F(ByteArrayTest, LengthGrowsWithZerosNeverShrinksTheBytesAndClampsThePosition) {
  ByteArrayInstance* bytes = Make();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->GetLength(), 0u);
  ASSERT_TRUE(bytes->SetLength(6));
  for (size_t i = 0; i < 6; ++i) bytes->GetData()[i] = uint8_t(0xA0 + i);
  bytes->SetPosition(5);

  // To 0: empty to scripts, the position follows; the bytes stay held.
  ASSERT_TRUE(bytes->SetLength(0));
  EXPECT_EQ(bytes->GetLength(), 0u);
  EXPECT_EQ(bytes->GetPosition(), 0u);
  EXPECT_EQ(bytes->GetHeldSize(), 6u);

  // Back to 8: the storage grew by two zero bytes; the held ones are as they were.
  ASSERT_TRUE(bytes->SetLength(8));
  EXPECT_EQ(bytes->GetData()[5], 0xA5);
  EXPECT_EQ(bytes->GetData()[6], 0);
  EXPECT_EQ(bytes->GetData()[7], 0);
  EXPECT_EQ(bytes->GetPosition(), 0u);
}

TEST_F(ByteArrayTest, ScriptsReadAndSetLengthAndPosition) {
  ByteArrayInstance* bytes = Make();
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(held->SetProperty(Public("length"), Value(int32_t(4))));
  ASSERT_TRUE(held->SetProperty(Public("position"), Value(10.0)));
  EXPECT_EQ(Read("length"), 4u);
  // The position is stored as given, past the end.
  EXPECT_EQ(Read("position"), 10u);
  ASSERT_TRUE(held->SetProperty(Public("length"), Value(int32_t(3))));
  EXPECT_EQ(Read("position"), 3u);
  EXPECT_EQ(bytes->GetData()[3], 0);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
