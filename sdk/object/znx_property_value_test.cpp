/*
 * Checks each type code's fresh storage against a separately allocated default value, and checks
 * how copies behave. The string and blob cases change or destroy an original and then read its
 * clone. A matrix is also passed through Create and Get and compared with the one it came from.
 */
#include "sdk/object/znx_property_value.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_type_values.h"

namespace {

// A holder keeps its storage in its own block: every code must still start from its default,
// aligned for its type, and copies must not share what the value owns.
TEST(ZnxPropertyValueTest, EveryCodeStartsFromItsDefaultAndClonesOwnTheirValue) {
  // The loop starts one code below kZnxFirstValueType; whatever ZnxTypeValueSize reports for that
  // code, HasStorage and the storage pointer must agree with it.
  for (int32_t code = kZnxFirstValueType - 1; code <= kZnxLastValueType; ++code) {
    SCOPED_TRACE(code);
    ZnxPropertyValue* holder = ZnxPropertyValue::Create(nullptr, code);
    // AddRef takes the count from 0 to 1, so the Release at the end drops it to 0 and frees the
    // holder.
    holder->AddRef();
    const bool carries = ZnxTypeValueSize(code) > 0;
    EXPECT_EQ(holder->HasStorage(), carries);
    EXPECT_EQ(holder->GetStorage() != nullptr, carries);
    if (carries) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(holder->GetStorage()) % alignof(std::max_align_t),
                0u);
    }
    // References are skipped, because Create never converts into their storage.
    if (carries && code != eZnxReference) {
      void* fresh = ZnxTypeAllocateValue(code);
      EXPECT_TRUE(ZnxTypeValuesEqual(holder->GetStorage(), fresh, code));
      ZnxPropertyValue* clone = holder->Clone();
      EXPECT_TRUE(ZnxTypeValuesEqual(clone->GetStorage(), fresh, code));
      // Clones start at count 0 and are freed with Destroy directly.
      clone->Destroy();
      ZnxTypeFreeValue(code, fresh);
    }
    holder->Release();
  }

  // Values that own memory of their own.
  ZnxString text("first");
  ZnxPropertyValue* words = ZnxPropertyValue::Create(&text, eZnxString);
  ZnxPropertyValue* wordsCopy = words->Clone();
  const ZnxString other("second, and longer");
  // The longer text written to the original must not reach the clone's copy.
  EXPECT_TRUE(words->Set(&other, eZnxString));
  ZnxString read;
  EXPECT_TRUE(wordsCopy->Get(&read, eZnxString));
  EXPECT_EQ(read, "first");
  EXPECT_TRUE(words->Get(&read, eZnxString));
  EXPECT_EQ(read, "second, and longer");
  // After Clear the storage is null, so Get fails and the later Destroy frees nothing twice.
  words->Clear();
  EXPECT_FALSE(words->Get(&read, eZnxString));
  words->Destroy();
  wordsCopy->Destroy();

  const unsigned char bytes[] = {1, 2, 3};
  ZnxBlob blob(bytes, 3);
  ZnxPropertyValue* data = ZnxPropertyValue::Create(&blob, eZnxBlob);
  ZnxPropertyValue* dataCopy = data->Clone();
  // The original goes before the clone is read, so the clone must hold its own three bytes.
  data->Destroy();
  ZnxBlob readBlob;
  EXPECT_TRUE(dataCopy->Get(&readBlob, eZnxBlob));
  EXPECT_EQ(readBlob.GetSize(), 3);
  dataCopy->Destroy();

  ZnxMatrix identity;
  ZnxPropertyValue* matrix = ZnxPropertyValue::Create(&identity, eZnxDouble4x4);
  ZnxMatrix readMatrix;
  EXPECT_TRUE(matrix->Get(&readMatrix, eZnxDouble4x4));
  EXPECT_TRUE(ZnxTypeValuesEqual(&readMatrix, &identity, eZnxDouble4x4));
  matrix->Destroy();
}

}  // namespace
