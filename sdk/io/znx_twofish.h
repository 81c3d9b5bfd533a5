#pragma once
// The Twofish block cipher with a 128-bit key and 16 rounds, one 16-byte block at a time (ECB).
// Native files use it only to obfuscate their content: the key travels in the same file, so
// this is no protection of secrets.

#include <cstdint>

class ZnxTwofish {
 public:
  static constexpr int32_t kBlockSize = 16;
  static constexpr int32_t kKeySize = 16;

  // The key schedule is made from the 16 key bytes in stored order.
  explicit ZnxTwofish(const uint8_t key[kKeySize]);
  ~ZnxTwofish();
  ZnxTwofish(const ZnxTwofish&) = delete;
  ZnxTwofish& operator=(const ZnxTwofish&) = delete;

  // Input and output may be the same block.
  void EncryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const;
  void DecryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const;

  // The two fixed byte permutations of the cipher, exposed for their known-answer tests.
  static uint8_t Q0(uint8_t x);
  static uint8_t Q1(uint8_t x);

 private:
  uint32_t G(uint32_t x) const;

  uint32_t mSubKeys[40];
  // Key-dependent S-boxes already multiplied by the MDS matrix: one table per input byte.
  uint32_t mBoxes[4][256];
};
