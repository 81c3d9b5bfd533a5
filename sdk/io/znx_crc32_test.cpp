/*
 * Checks the CRC-32 against the nine-digit check string, against a few table entries, and against
 * the residue that data followed by its own check value leaves.
 */
#include "sdk/io/znx_crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ZnxCrc32, CheckValueOfTheDigitsIsTheNonReflectedOne) {
  const char* digits = "123456789";
  uint32_t crc = ZnxCrc32Update(kZnxCrc32Start, digits, std::strlen(digits));
  EXPECT_EQ(~crc, 0xFC891918u);
}

TEST(ZnxCrc32, TableEntriesShiftTheByteThroughThePolynomial) {
  EXPECT_EQ(ZnxCrc32TableEntry(0), 0u);
  // Entry 1 is the polynomial itself: the set bit reaches the top after 7 shifts and folds once on
  // the 8th.
  EXPECT_EQ(ZnxCrc32TableEntry(1), 0x04C11DB7u);
  EXPECT_EQ(ZnxCrc32TableEntry(0x80), 0x690CE0EEu);
  EXPECT_EQ(ZnxCrc32TableEntry(0xFF), 0xB1F740B4u);
}

TEST(ZnxCrc32, DataFollowedByItsComplementLeavesTheResidue) {
  const char* text = "The quick brown fox jumps over the lazy dog";
  size_t n = std::strlen(text);
  uint32_t check = ~ZnxCrc32Update(kZnxCrc32Start, text, n);
  // The complement goes most significant byte first, the order that leaves the fixed residue.
  uint8_t tail[4] = {static_cast<uint8_t>(check >> 24), static_cast<uint8_t>(check >> 16),
                     static_cast<uint8_t>(check >> 8), static_cast<uint8_t>(check)};
  // The data is run again from the start value and then continued over the 4 tail bytes.
  uint32_t crc = ZnxCrc32Update(ZnxCrc32Update(kZnxCrc32Start, text, n), tail, 4);
  EXPECT_EQ(crc, kZnxCrc32Residue);
}

}  // namespace
